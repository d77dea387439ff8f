/*
 * Checks the naming, starring and display rules behind the request library. The collection tests
 * cover picking a free name, suggesting a name from a URL, and deciding which saved requests count
 * as starred through their bookmarks. The view tests build an environment state and compare the
 * JSON made from it, above all that masked values stay out.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/collection_flows.h"
#include "engine/library_views.h"
#include "engine/request_view.h"

namespace vorlent::engine {
namespace {

using Json = model::ordered_json;

// The plain name is tried first, then 1, 2 and so on until one is free. Siblings are compared
// without regard to case, a gap is filled (with "New Request 2" taken, 1 is still chosen), and
// "New Request (1)" does not occupy number 1.
TEST(CollectionFlows, NewNamesCountPastTakenSiblings) {
  struct Case {
    std::vector<std::string> siblings;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{}, "New Request"},
      {{"Other"}, "New Request"},
      {{"New Request", "New Request 1"}, "New Request 2"},
      {{"new request"}, "New Request 1"},
      {{"New Request", "New Request 2"}, "New Request 1"},
      {{"New Request (1)", "New Request"}, "New Request 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numberedNewName("New Request", c.siblings), c.expected) << c.siblings.size();
  }
}

TEST(CollectionFlows, SaveDialogSuggestsANameFromTheUrl) {
  struct Case {
    const char* method;
    const char* url;
    const char* expected;
  };
  // The name is the method plus the last non-empty path segment, or the host in lower case without
  // its port when the path has none. A URL that starts with a template yields neither, so
  // "Request" stands in.
  const std::vector<Case> cases = {
      {"GET", "", "New Request"},
      {"GET", "https://api.test/users/42", "GET 42"},
      {"GET", "api.test/users/42?x=1", "GET 42"},
      {"POST", "https://api.test/users/", "POST users"},
      {"GET", "https://API.test", "GET api.test"},
      {"DELETE", "http://api.test:8080/", "DELETE api.test"},
      {"GET", "{{baseUrl}}/users", "GET Request"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(suggestedSaveName(c.method, c.url), c.expected) << c.url;
    model::RequestSpec request;
    request.method = c.method;
    request.url = c.url;
    // The view must offer the same suggestion as the direct call.
    EXPECT_EQ(requestView(request).at("suggestedSaveName"), c.expected) << c.url;
  }
}

model::BookmarkedRequest bookmark(const char* id, const char* name, const char* url, bool favorite,
                                  std::optional<std::string> source) {
  model::BookmarkedRequest entry;
  entry.id = id;
  entry.name = name;
  entry.request.url = url;
  entry.isFavorite = favorite;
  entry.sourceRequestId = std::move(source);
  return entry;
}

TEST(CollectionFlows, StarredRequestsFollowTheBookmarksMatchingRule) {
  model::Collection collection;
  collection.id = "c";
  model::SavedRequest byId{"r1", "Users", {}, {}};
  byId.request.url = "https://api.test/users";
  model::SavedRequest byName{"r2", "Legacy", {}, {}};
  byName.request.url = "https://api.test/legacy";
  model::SavedRequest other{"r3", "Other", {}, {}};
  other.request.url = "https://api.test/other";
  // Two of the requests sit in a folder, so finding r2 requires the search to go below the top
  // level.
  model::Folder folder{"f", "F", std::nullopt, {byName, other}, {}};
  collection.items = {byId, folder};

  // A source id decides alone when present: b1 finds r1 despite another name and URL, while b3
  // points to r9 and so does not match r3 by name and URL.
  const std::vector<model::BookmarkedRequest> bookmarks = {
      bookmark("b1", "Renamed", "https://elsewhere.test", true, "r1"),
      // Older than source ids: matched by name and URL.
      bookmark("b2", "Legacy", "https://api.test/legacy", true, std::nullopt),
      // Same name and URL, but made from another request.
      bookmark("b3", "Other", "https://api.test/other", true, "r9"),
  };
  EXPECT_EQ(starredRequestIds({collection}, bookmarks), (std::vector<std::string>{"r1", "r2"}));

  // Only b1 loses its star, so r1 must leave the list and r2 must stay.
  auto unstarred = bookmarks;
  unstarred[0].isFavorite = false;
  EXPECT_EQ(starredRequestIds({collection}, unstarred), (std::vector<std::string>{"r2"}));
  // The bookmark still stands for the request, so the star turns it on again.
  ASSERT_NE(bookmarkFor(byId, unstarred), nullptr);
  EXPECT_EQ(bookmarkFor(byId, unstarred)->id, "b1");
  EXPECT_EQ(bookmarkFor(other, unstarred), nullptr);
}

TEST(LibraryViews, VariableRowsNeverCarryASecretValue) {
  store::EnvironmentState state;
  model::Environment environment;
  environment.id = "e1";
  environment.name = "Dev";
  // A value counts as a placeholder only when the template is all of it, apart from surrounding
  // blanks: " {{api_key}} " does, "plain {{x}} text" does not.
  environment.variables = model::Variables{
      {"base_url", std::string("https://api.test")}, {"api_token", std::string("abc123secret")},
      {"api_key", std::string(" {{api_key}} ")},     {"host", std::string("{{other}}")},
      {"note", std::string("plain {{x}} text")},
  };
  state.environments = {environment};
  const Json view = environmentView(state);
  EXPECT_EQ(view.at("environmentId"), "e1") << "the first environment when none is active";
  EXPECT_EQ(view.at("name"), "Dev");
  // The comparison is exact, so a masked or placeholder row must have no "value" member at all.
  const Json expected = Json::parse(R"([
    {"name": "base_url", "secret": false, "display": "value", "value": "https://api.test", "link": true},
    {"name": "api_token", "secret": true, "display": "masked"},
    {"name": "api_key", "secret": true, "display": "placeholder",
     "tooltip": "This variable has a placeholder value. Click Edit to set the actual secret value."},
    {"name": "host", "secret": false, "display": "placeholder",
     "tooltip": "This variable has a placeholder value. Click Edit to set the actual value."},
    {"name": "note", "secret": false, "display": "value", "value": "plain {{x}} text", "link": false}
  ])");
  EXPECT_EQ(view.at("rows"), expected);
  // Searches the whole serialized view, so the value may not turn up in any other field either.
  EXPECT_EQ(view.dump().find("abc123secret"), std::string::npos);
}

TEST(LibraryViews, TheActiveEnvironmentIsShownAndNoneWithoutEnvironments) {
  store::EnvironmentState state;
  EXPECT_EQ(environmentView(state),
            Json::parse(R"({"environmentId": null, "name": "", "rows": []})"));
  model::Environment first{"a", "A", {}, {}};
  model::Environment second{"b", "B", {}, {}};
  model::Variables typed;
  model::setTypedVariable(typed, "plain_name", "", "secret", "user");
  second.variables = typed;
  state.environments = {first, second};
  // Picks the second environment, because the first would also be shown by the fallback.
  state.activeEnvironmentId = "b";
  const Json view = environmentView(state);
  EXPECT_EQ(view.at("environmentId"), "b");
  // A secret-typed variable is masked whatever its name says.
  EXPECT_EQ(view.at("rows").at(0).at("display"), "masked");
  // The flag stays false although the display is masked, so "secret" alone does not tell whether a
  // row is masked.
  EXPECT_EQ(view.at("rows").at(0).at("secret"), false);
}

}  // namespace
}  // namespace vorlent::engine
