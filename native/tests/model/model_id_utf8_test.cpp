/*
 * Draws many ids, first in one loop and then on four threads at once, and checks their form and
 * that none repeats. A separate table checks the byte length reported for text, including text
 * that is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/id.h"
#include "model/utf8.h"

namespace vorlent::model {
namespace {

TEST(ModelId, NewIdsAreLowerCaseVersion4Uuids) {
  // The third group must start with 4, the UUID version, and the fourth with 8, 9, a or b, which
  // are the digits whose top two bits are 10, the variant.
  const std::regex format("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  // Enough draws that a version or variant bit left random would show.
  for (int i = 0; i < 2000; ++i) {
    const std::string id = newId();
    ASSERT_TRUE(std::regex_match(id, format)) << id;
    seen.insert(id);
  }
  // The set drops repeats, so a full count means that all ids differ.
  EXPECT_EQ(seen.size(), 2000U);

  Result<std::string> tried = tryNewId();
  ASSERT_TRUE(tried.ok());
  EXPECT_EQ(tried->size(), 36U);
}

// Random bytes are drawn in batches per thread: threads drawing at once must never be handed
// the same bytes.
TEST(ModelId, IdsDrawnOnSeveralThreadsAtOnceNeverRepeat) {
  constexpr int threads = 4;
  constexpr int perThread = 1000;
  std::vector<std::vector<std::string>> drawn(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&drawn, t] {
      // Each worker appends only to its own inner vector, and the outer one was sized beforehand,
      // so no lock is needed.
      for (int i = 0; i < perThread; ++i) drawn[static_cast<std::size_t>(t)].push_back(newId());
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::set<std::string> seen;
  for (const auto& ids : drawn) seen.insert(ids.begin(), ids.end());
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * perThread));
}

// Malformed bytes count as the replacement character U+FFFD, which takes three bytes. So a
// followed by \xff gives 1 + 3 = 4. A sequence cut short counts as one replacement, while the
// encoded surrogate counts one for each of its three bytes, giving 9.
TEST(ModelUtf8, ByteLengthCountsAsTheEncodedText) {
  const struct {
    const char* name;
    std::string text;
    std::size_t bytes;
  } cases[] = {
      {"empty", "", 0},
      {"ascii", "hello", 5},
      {"two-byte", "caf\xc3\xa9", 5},
      {"three-byte", "\xe2\x82\xac", 3},
      {"emoji counts four", "\xf0\x9f\x9a\x80", 4},
      {"mixed", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 10},
      {"nul byte", std::string("a\0b", 3), 3},
      {"stray continuation byte", "\x80", 3},
      {"byte never in UTF-8", "a\xff", 4},
      {"truncated sequence at the end", "\xe2\x82", 3},
      {"truncated sequence then ascii", "\xe2\x82z", 4},
      {"overlong encoding is two replacements", "\xc0\xaf", 6},
      {"encoded surrogate is three replacements", "\xed\xa0\x80", 9},
      {"above U+10FFFF", "\xf4\x90\x80\x80", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8ByteLength(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace vorlent::model
