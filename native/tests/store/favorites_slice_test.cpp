/*
 * Tests how the favourites slice saves, renames, tags, imports and restores bookmarked requests.
 * The tests send actions through `reduce` and then read the result from `state()` or `toJson()`,
 * while restoring goes through `restoreFrom`. Two things must hold across the actions: names are
 * unique apart from letter case, and the `favorites` id list agrees with the `isFavorite` flags on
 * the entries. Time comes from a clock handed to the slice, so a test decides what `lastUsed` and
 * `createdAt` will be.
 */
#include "store/favorites_slice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::store {
namespace {

// The id is built from the url, so "/a" gives "spec-/a" and two requests with different urls
// differ in both members.
Json request(const std::string& url) {
  return Json{{"id", "spec-" + url}, {"method", "GET"}, {"url", url}};
}

// The 36-character lower-case form of a version-4 UUID.
bool isUuid(const std::string& id) {
  // The length is tested first, so `id[14]` is not read from a shorter string. Index 14 is the
  // first character of the third group, where a UUID carries its version.
  if (id.size() != 36 || id[14] != '4') return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = id[i];
    // One comparison catches both mistakes: a dash where a digit belongs, and another character at
    // 8, 13, 18 or 23.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Each test gets a new slice with an empty list and the clock at 1000.
class FavoritesTest : public ::testing::Test {
 protected:
  std::int64_t now = 1000;
  // The lambda reads `now` through `this` at each call, so assigning `now` in the middle of a test
  // changes the time seen by the actions after it.
  FavoritesSlice slice{[this] { return now; }};

  // Returns the id of the last entry, which is the saved one only if the save appended. A save
  // under a taken name updates an entry that may stand elsewhere in the list, so its return value
  // should not be relied on.
  std::string save(const std::string& name, bool favorite = false, const std::string& url = "/a",
                   Json extra = Json::object()) {
    Json payload{{"name", name}, {"request", request(url)}, {"isFavorite", favorite}};
    // Copied after the basic members, so `extra` can replace them as well as add to them.
    for (const auto& [k, v] : extra.items()) payload[k] = v;
    slice.reduce({"favorites/saveRequest", payload});
    return slice.state().savedRequests.back().id;
  }
  // Gives the first entry, even when the list holds more. `at` throws on an empty list, which
  // fails the test instead of reading out of range.
  const model::BookmarkedRequest& only() const { return slice.state().savedRequests.at(0); }
};

TEST_F(FavoritesTest, SaveAppendsAWholeEntryAndListsFavourites) {
  EXPECT_EQ(slice.toJson(), Json::parse(R"({"savedRequests": [], "favorites": []})"));
  const std::string id =
      save("Get user", true, "/users/1",
           Json{{"description", "one user"}, {"tags", {"users"}}, {"sourceRequestId", "sr1"}});
  EXPECT_TRUE(isUuid(id)) << id;
  Json entry = slice.toJson()["savedRequests"][0];
  std::vector<std::string> keys;
  for (const auto& item : entry.items()) keys.push_back(item.key());
  // Vectors compare in order, so this fixes the sequence of the written members as well as their
  // presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "description", "isFavorite", "lastUsed",
                                            "createdAt", "tags", "request", "sourceRequestId"}));
  EXPECT_EQ(entry["lastUsed"], 1000);
  EXPECT_EQ(entry["createdAt"], 1000);
  EXPECT_EQ(entry["request"]["url"], "/users/1");
  EXPECT_EQ(slice.state().favorites, std::vector<std::string>{id});

  save("Plain");
  EXPECT_EQ(slice.state().favorites.size(), 1U) << "not a favourite: not listed";
  // A description that was not given is left out of the JSON, not written as null.
  EXPECT_FALSE(slice.toJson()["savedRequests"][1].contains("description"));
}

TEST_F(FavoritesTest, SavingUnderATakenNameUpdatesThatEntry) {
  struct Case {
    std::string second;
    bool sameEntry;
  };
  // Only letter case is ignored. The last name has two spaces, which makes it a different name and
  // gives a second entry.
  const std::vector<Case> cases = {
      {"get user", true},   {"Get user", true},   {"GET USER", true},
      {"get users", false}, {"get  user", false},
  };
  for (const auto& c : cases) {
    FavoritesSlice fresh{[] { return 5; }};
    fresh.reduce({"favorites/saveRequest", Json{{"name", "get user"},
                                                {"request", request("/old")},
                                                {"isFavorite", true},
                                                {"description", "old"},
                                                {"tags", {"a"}},
                                                {"sourceRequestId", "sr"}}});
    const std::string firstId = fresh.state().savedRequests[0].id;
    // `isFavorite`, `description` and `sourceRequestId` are left out on purpose. The checks below
    // show that the first two fall back to false and absent, while the source id of the first save
    // survives.
    fresh.reduce({"favorites/saveRequest",
                  Json{{"name", c.second}, {"request", request("/new")}, {"tags", {"b"}}}});
    if (!c.sameEntry) {
      EXPECT_EQ(fresh.state().savedRequests.size(), 2U) << c.second;
      continue;
    }
    ASSERT_EQ(fresh.state().savedRequests.size(), 1U) << c.second;
    const auto& entry = fresh.state().savedRequests[0];
    EXPECT_EQ(entry.id, firstId);
    EXPECT_EQ(entry.name, "get user") << "the stored spelling stays";
    EXPECT_EQ(entry.request.url, "/new");
    EXPECT_FALSE(entry.description.has_value()) << "description replaced by the absent one";
    EXPECT_FALSE(entry.isFavorite);
    EXPECT_EQ(entry.tags, std::vector<std::string>{"b"});
    EXPECT_EQ(entry.sourceRequestId, "sr");
    EXPECT_TRUE(fresh.state().favorites.empty()) << "unfavourited by the save";
  }
}

// Ü and ü are different two-byte sequences in UTF-8. Folding only A to Z would keep the two names
// apart and leave two entries.
TEST_F(FavoritesTest, NamesCompareWithoutLetterCaseBeyondAscii) {
  save("Über API");
  save("ÜBER api");
  EXPECT_EQ(slice.state().savedRequests.size(), 1U);
}

TEST_F(FavoritesTest, UpdateRefusesANameTakenByAnotherEntry) {
  const std::string a = save("Alpha");
  const std::string b = save("Beta");
  // Moved on so that a refused update which still touched the entry would show 2000 instead of
  // 1000 in `lastUsed`.
  now = 2000;
  EXPECT_FALSE(slice.reduce({"favorites/updateSavedRequest", Json{{"id", b}, {"name", "ALPHA"}}}));
  EXPECT_EQ(slice.state().savedRequests[1].name, "Beta");
  EXPECT_EQ(slice.state().savedRequests[1].lastUsed, 1000);

  EXPECT_TRUE(slice.reduce(
      {"favorites/updateSavedRequest", Json{{"id", a}, {"name", "ALPHA"}, {"description", "d"}}}))
      << "renaming an entry to its own name in other letters is fine";
  EXPECT_EQ(slice.state().savedRequests[0].name, "ALPHA");
  EXPECT_EQ(slice.state().savedRequests[0].description, "d");
  EXPECT_EQ(slice.state().savedRequests[0].lastUsed, 2000);

  // An unknown id and a `tags` member that is not a list are both refused through the return
  // value.
  EXPECT_FALSE(slice.reduce({"favorites/updateSavedRequest", Json{{"id", "nope"}, {"name", "x"}}}));
  EXPECT_FALSE(slice.reduce({"favorites/updateSavedRequest", Json{{"id", a}, {"tags", "t"}}}));
}

TEST_F(FavoritesTest, FavouriteFlagAndListStayInStep) {
  const std::string a = save("A");
  const std::string b = save("B", true);
  slice.reduce({"favorites/toggleFavorite", a});
  // The list follows the order in which entries became favourites, not the order of saving: B was
  // saved as one, A was toggled later.
  EXPECT_EQ(slice.state().favorites, (std::vector<std::string>{b, a}));
  slice.reduce({"favorites/toggleFavorite", b});
  EXPECT_EQ(slice.state().favorites, (std::vector<std::string>{a}));
  EXPECT_FALSE(slice.state().savedRequests[1].isFavorite);

  // Deleting must take the id out of `favorites` too, or the list would name an entry that no
  // longer exists.
  slice.reduce({"favorites/deleteSavedRequest", a});
  EXPECT_EQ(slice.state().savedRequests.size(), 1U);
  EXPECT_TRUE(slice.state().favorites.empty());
  EXPECT_FALSE(slice.reduce({"favorites/toggleFavorite", "missing"}));
}

TEST_F(FavoritesTest, TagsUsageAndRenameFromTheSourceRequest) {
  const std::string a = save("A", false, "/a", Json{{"sourceRequestId", "sr1"}});
  // B is saved second, so `only()` goes on meaning A in the checks below.
  save("B", false, "/b", Json{{"sourceRequestId", "sr2"}});

  EXPECT_TRUE(slice.reduce({"favorites/addTagToRequest", Json{{"id", a}, {"tag", "x"}}}));
  // The tag is already there, so nothing changes and the action reports false.
  EXPECT_FALSE(slice.reduce({"favorites/addTagToRequest", Json{{"id", a}, {"tag", "x"}}}));
  EXPECT_EQ(only().tags, std::vector<std::string>{"x"});
  EXPECT_TRUE(slice.reduce({"favorites/removeTagFromRequest", Json{{"id", a}, {"tag", "x"}}}));
  EXPECT_TRUE(only().tags.empty());

  now = 3000;
  slice.reduce({"favorites/markRequestUsed", a});
  EXPECT_EQ(only().lastUsed, 3000);

  // The entry is found by its source request, not by its own id. Only A carries "sr1".
  slice.reduce(
      {"favorites/syncSavedRequestName",
       Json{{"sourceRequestId", "sr1"}, {"name", "A renamed"}, {"request", request("/a2")}}});
  EXPECT_EQ(only().name, "A renamed");
  EXPECT_EQ(only().request.url, "/a2");
  EXPECT_FALSE(slice.reduce(
      {"favorites/syncSavedRequestName", Json{{"sourceRequestId", "sr1"}, {"name", "b"}}}))
      << "B already answers to that name";
}

TEST_F(FavoritesTest, ImportKeepsTheLaterVersionAndRebuildsFavourites) {
  const std::string a = save("A");  // lastUsed 1000
  save("B");
  // Four entries for four outcomes: the first is later than the stored A (1500 against 1000) and
  // replaces it, "n1" is new, "n2" has B's name in lower case, and "n3" has a text where a time
  // belongs. Two stored entries plus one new one make three.
  const Json incoming = Json::parse(R"([
    {"id": "A-ID", "name": "A newer", "isFavorite": true, "lastUsed": 1500, "createdAt": 1,
     "tags": [], "request": {"id": "q", "method": "POST", "url": "/a"}},
    {"id": "n1", "name": "New one", "isFavorite": true, "lastUsed": 1, "createdAt": 1,
     "request": {"id": "q2", "url": "/n"}},
    {"id": "n2", "name": "b", "lastUsed": 1, "createdAt": 1, "request": {"id": "q3"}},
    {"id": "n3", "name": "Broken", "lastUsed": "yesterday", "createdAt": 1, "request": {}}
  ])");
  Json payload = incoming;
  // The id of A is generated at run time, so it can't be written into the literal above.
  payload[0]["id"] = a;
  EXPECT_TRUE(slice.reduce({"favorites/importSavedRequests", payload}));
  ASSERT_EQ(slice.state().savedRequests.size(), 3U) << "B's name and a broken entry skipped";
  EXPECT_EQ(slice.state().savedRequests[0].name, "A newer");
  EXPECT_EQ(slice.state().savedRequests[2].id, "n1");
  EXPECT_EQ(slice.state().favorites, (std::vector<std::string>{a, "n1"}));

  payload[0]["name"] = "A older";
  // A tie keeps the stored entry, so importing the same data twice changes nothing.
  payload[0]["lastUsed"] = 1500;  // not later than what is there
  slice.reduce({"favorites/importSavedRequests", Json::array({payload[0]})});
  EXPECT_EQ(slice.state().savedRequests[0].name, "A newer");
}

TEST_F(FavoritesTest, RestoreMakesOlderEntriesWhole) {
  // The first entry lacks its times and the `favorites` list is missing. The second has a number
  // for a name and is dropped without failing the whole restore.
  ASSERT_TRUE(slice.restoreFrom(Json::parse(R"({"savedRequests": [
      {"id": "x", "name": "Old", "isFavorite": true, "request": {"id": "q", "url": "/o"}},
      {"name": 5}
  ]})")));
  ASSERT_EQ(slice.state().savedRequests.size(), 1U);
  EXPECT_EQ(only().lastUsed, 0);
  EXPECT_EQ(slice.state().favorites, std::vector<std::string>{"x"})
      << "a missing list is rebuilt from the flags";
}

}  // namespace
}  // namespace vorlent::store
