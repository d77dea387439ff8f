#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/id.h"

namespace vorlent::model {
namespace {

TEST(ModelId, NewIdsAreLowerCaseVersion4Uuids) {
  const std::regex format("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  // Enough draws that a version or variant bit left random would show.
  for (int i = 0; i < 2000; ++i) {
    const std::string id = newId();
    ASSERT_TRUE(std::regex_match(id, format)) << id;
    seen.insert(id);
  }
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
      for (int i = 0; i < perThread; ++i) drawn[static_cast<std::size_t>(t)].push_back(newId());
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::set<std::string> seen;
  for (const auto& ids : drawn) seen.insert(ids.begin(), ids.end());
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * perThread));
}

}  // namespace
}  // namespace vorlent::model
