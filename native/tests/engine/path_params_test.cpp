/*
 * Checks how {name} placeholders in a URL are listed, matched against key/value rows and replaced
 * by encoded values. The first test fixes which names count, the second which of them stay
 * unfilled for given rows, and the third the final URL. Each case passes in its own URL, and the
 * expected results are literal.
 */
#include "engine/path_params.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorlent::engine {
namespace {

model::KeyValueRow row(std::string key, std::optional<std::string> value, bool enabled = true) {
  model::KeyValueRow out;
  out.key = std::move(key);
  out.value = std::move(value);
  out.enabled = enabled;
  return out;
}

TEST(EnginePathParams, NamesComeFromThePathOnly) {
  const struct {
    const char* url;
    std::vector<std::string> names;
  } cases[] = {
      {"{{base}}/users/{id}/posts?sort={order}", {"id"}},
      {"{{base}}/items/{itemId}", {"itemId"}},
      {"/a/{id}/b/{id}", {"id", "id"}},
      {"/a/{}/{{x}}/{ b }", {" b "}},
      {"/a/{x{y}", {"y"}},
      {"/a/{{x}/{y}", {"x", "y"}},  // not a variable reference without its closing pair
      {"/a/{open", {}},
      {"https://h/{v}#{frag}", {"v", "frag"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(pathParamNames(c.url), c.names);
  }
}

TEST(EnginePathParams, MissingWhenNoEnabledRowHoldsAValue) {
  // The first row with a key decides: "dup" is missing because its first row is empty, although a
  // later one has text. "none" is expected twice since repeats in the URL are kept, and q is
  // absent because it sits in the query.
  const std::vector<model::KeyValueRow> rows = {
      row("id", "1"),   row("off", "1", false),
      row("empty", ""), row("flag", std::nullopt),
      row("dup", ""),   row("dup", "later rows are not consulted"),
  };
  EXPECT_EQ(findMissingPathParams("/{id}/{off}/{empty}/{flag}/{dup}/{none}/{none}?x={q}", rows),
            (std::vector<std::string>{"off", "empty", "flag", "dup", "none", "none"}));
  EXPECT_TRUE(findMissingPathParams("/{id}/{id}", rows).empty());
}

TEST(EnginePathParams, ValuesAreEncodedAsOneComponent) {
  const struct {
    const char* url;
    std::vector<model::KeyValueRow> rows;
    const char* expected;
  } cases[] = {
      {"/u/{id}", {row("id", "a b/c")}, "/u/a%20b%2Fc"},
      {"/u/{id}/x/{id}", {row("id", "7")}, "/u/7/x/7"},
      {"/u/{id}?q={id}", {row("id", "7")}, "/u/7?q=7"},
      {"/u/{id}", {row("id", "7", false)}, "/u/{id}"},
      {"/u/{id}", {row("id", "")}, "/u/{id}"},
      {"/u/{id}", {row("id", "?a=1&b#c")}, "/u/%3Fa%3D1%26b%23c"},
      {"/u/{id}", {row("id", "caf\xC3\xA9~*'()")}, "/u/caf%C3%A9~*'()"},
      // Rows apply in order; an encoded value has no braces left to match later rows.
      {"/{a}/{b}", {row("a", "{b}"), row("b", "2")}, "/%7Bb%7D/2"},
  };
  // A disabled or empty row must leave the placeholder standing, not turn /u/{id} into /u/.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(applyPathParams(c.url, c.rows), c.expected);
  }
}

}  // namespace
}  // namespace vorlent::engine
