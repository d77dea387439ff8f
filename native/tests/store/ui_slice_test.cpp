/*
 * Pins down how the UI slice turns actions and stored JSON into state, with one JSON constant as
 * the reference for its initial values. A table drives the setters, each case on a fresh slice,
 * and checks the return value of reduce() together with the state afterwards. The reset and
 * restore tests apply several steps to one slice, so their checks depend on the order of those
 * steps. The last test puts the slice in a store with eight others and checks their keys, their
 * persistence flags and how an action reaches its slice.
 */
#include "store/ui_slice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "store/cookie_jar_slice.h"
#include "store/favorites_slice.h"
#include "store/history_slice.h"
#include "store/openapi_slice.h"
#include "store/recents_slice.h"
#include "store/response_body_cache_slice.h"
#include "store/store.h"
#include "store/workspace_intent_slice.h"
#include "store/workspace_sync_slice.h"

namespace vorlent::store {
namespace {

// The order and number format of this text matter, because the first test compares it as dumped
// text. New members of the state belong here in the position where toJson() writes them.
const Json kInitialUi = Json::parse(R"({
  "theme": "light", "sidebarCollapsed": false, "sidebarWidth": 300,
  "activeSidebarPanel": "collections", "editorFontSize": 14, "responseView": "pretty",
  "requestPanelHeight": 300, "showLineNumbers": true, "showMinimap": false, "wordWrap": true,
  "globalRequestSettings": {"timeout_ms": 0, "followRedirects": false, "maxRedirects": 10,
                            "autoEncodeUrl": false, "validateSsl": true},
  "onboarding": {"hasSeenWelcome": false, "hasSeenTour": false, "hasLoadedExamples": false}
})");

TEST(UiSlice, InitialStateHasEveryMemberInOrder) {
  UiSlice slice;
  // Comparing text is stricter than comparing values: 300 and 300.0 are equal as JSON numbers but
  // differ when dumped.
  EXPECT_EQ(slice.toJson().dump(), kInitialUi.dump());
}

struct SetCase {
  const char* type;
  Json payload;
  // A JSON pointer to the member to look at, such as "/sidebarCollapsed". It may name a whole
  // object, as "/onboarding" does.
  const char* pointer;
  Json expected;  // the member afterwards; the initial value when the action must be ignored
  // What reduce() must return. A false here also makes the test compare the complete state with
  // the initial one.
  bool changes;
};

TEST(UiSlice, SettersTakeValidPayloadsAndIgnoreOthers) {
  // The two ways to write the request settings differ. Setting {"timeout_ms": 5000} replaces the
  // object, so the other four members are gone afterwards, while updating with maxRedirects 3 and
  // validateSsl false changes those two and keeps the rest. Toggles carry no payload and flip the
  // initial value, so showLineNumbers goes from true to false. A value of the wrong type, such as
  // "true" for a flag, is ignored rather than converted.
  const std::vector<SetCase> cases = {
      {"ui/setTheme", "dark", "/theme", "dark", true},
      {"ui/setTheme", "system", "/theme", "system", true},
      {"ui/setTheme", "blue", "/theme", "light", false},
      {"ui/setTheme", nullptr, "/theme", "light", false},
      {"ui/setSidebarCollapsed", true, "/sidebarCollapsed", true, true},
      {"ui/setSidebarCollapsed", "yes", "/sidebarCollapsed", false, false},
      {"ui/setSidebarWidth", 412, "/sidebarWidth", 412, true},
      {"ui/setSidebarWidth", 312.5, "/sidebarWidth", 312.5, true},
      {"ui/setSidebarWidth", "wide", "/sidebarWidth", 300, false},
      {"ui/setActiveSidebarPanel", "openapi", "/activeSidebarPanel", "openapi", true},
      {"ui/setActiveSidebarPanel", "settings", "/activeSidebarPanel", "collections", false},
      {"ui/setEditorFontSize", 16, "/editorFontSize", 16, true},
      {"ui/setResponseView", "raw", "/responseView", "raw", true},
      {"ui/setRequestPanelHeight", 420, "/requestPanelHeight", 420, true},
      {"ui/toggleSidebar", nullptr, "/sidebarCollapsed", true, true},
      {"ui/toggleLineNumbers", nullptr, "/showLineNumbers", false, true},
      {"ui/toggleMinimap", nullptr, "/showMinimap", true, true},
      {"ui/toggleWordWrap", nullptr, "/wordWrap", false, true},
      {"ui/setGlobalRequestSettings", Json{{"timeout_ms", 5000}}, "/globalRequestSettings",
       Json{{"timeout_ms", 5000}}, true},
      {"ui/setGlobalRequestSettings", Json{{"timeout_ms", "soon"}}, "/globalRequestSettings",
       kInitialUi["globalRequestSettings"], false},
      {"ui/updateGlobalRequestSettings", Json{{"validateSsl", false}, {"maxRedirects", 3}},
       "/globalRequestSettings",
       Json::parse(R"({"timeout_ms": 0, "followRedirects": false, "maxRedirects": 3,
                       "autoEncodeUrl": false, "validateSsl": false})"),
       true},
      {"ui/updateGlobalRequestSettings", Json::array(), "/globalRequestSettings",
       kInitialUi["globalRequestSettings"], false},
      {"ui/setHasSeenWelcome", true, "/onboarding",
       Json::parse(R"({"hasSeenWelcome": true, "hasSeenTour": false, "hasLoadedExamples": false})"),
       true},
      {"ui/setHasLoadedExamples", "true", "/onboarding", kInitialUi["onboarding"], false},
  };
  for (const auto& c : cases) {
    // A new slice per case keeps the rows independent, so they can be added, removed or reordered
    // freely.
    UiSlice slice;
    const bool changed = slice.reduce({c.type, c.payload});
    const Json after = slice.toJson();
    EXPECT_EQ(changed, c.changes) << c.type << " " << c.payload.dump();
    // at() throws when the pointer leads nowhere, so a member that vanished ends the test instead
    // of comparing as null.
    EXPECT_EQ(after.at(Json::json_pointer(c.pointer)), c.expected)
        << c.type << " " << c.payload.dump();
    if (!c.changes) {
      // The member named by the row could be right while another one moved, so an ignored action
      // is checked against everything.
      EXPECT_EQ(after, kInitialUi) << c.type << " " << c.payload.dump();
    }
  }
}

// Each reset has its own reach. The theme is set to dark first and serves as the witness: it must
// survive the reset of the request settings and fall back to light only with the reset of all UI
// settings.
TEST(UiSlice, ResetsRestoreInitialValues) {
  UiSlice slice;
  slice.reduce({"ui/setTheme", "dark"});
  slice.reduce({"ui/updateGlobalRequestSettings", Json{{"followRedirects", true}}});
  slice.reduce({"ui/setHasSeenTour", true});

  slice.reduce({"ui/resetGlobalRequestSettings"});
  EXPECT_EQ(slice.toJson()["globalRequestSettings"], kInitialUi["globalRequestSettings"]);
  EXPECT_EQ(slice.toJson()["theme"], "dark");

  slice.reduce({"ui/resetOnboarding"});
  EXPECT_EQ(slice.toJson()["onboarding"], kInitialUi["onboarding"]);

  // Gives the full reset a second member to restore besides the theme, which is still dark at this
  // point.
  slice.reduce({"ui/setSidebarWidth", 500});
  slice.reduce({"ui/resetUiSettings"});
  EXPECT_EQ(slice.toJson(), kInitialUi);
}

// An onboarding object that is absent stays absent on restore, and the first flag set afterwards
// creates it. The other two flags then start at their initial false.
TEST(UiSlice, OnboardingFlagOnStoredStateWithoutOnboardingCreatesIt) {
  UiSlice slice;
  ASSERT_TRUE(slice.restoreFrom(Json{{"theme", "dark"}}));
  EXPECT_FALSE(slice.toJson().contains("onboarding")) << "a stored state is taken as it is";

  slice.reduce({"ui/setHasSeenTour", true});
  EXPECT_EQ(slice.toJson()["onboarding"],
            Json::parse(R"({"hasSeenWelcome": false, "hasSeenTour": true,
                            "hasLoadedExamples": false})"));
  EXPECT_EQ(slice.toJson()["theme"], "dark");
}

// Restoring repairs member by member instead of refusing the record. The theme "purple" becomes
// "light" and the wordWrap text "no" becomes true, while the usable width of 280 is kept. The same
// goes one level down: settings that hold only a timeout of 30000 keep it and gain the other four
// initial values, such as maxRedirects 10.
TEST(UiSlice, RestoreFillsMissingOrUnusableMembersWithInitialValues) {
  UiSlice slice;
  const Json stored = Json::parse(R"({
    "theme": "purple", "sidebarWidth": 280, "wordWrap": "no",
    "globalRequestSettings": {"timeout_ms": 30000},
    "onboarding": {"hasSeenWelcome": true}
  })");
  ASSERT_TRUE(slice.restoreFrom(stored));
  const Json state = slice.toJson();
  EXPECT_EQ(state["theme"], "light");
  EXPECT_EQ(state["sidebarWidth"], 280);
  EXPECT_EQ(state["wordWrap"], true);
  EXPECT_EQ(state["globalRequestSettings"],
            Json::parse(R"({"timeout_ms": 30000, "followRedirects": false, "maxRedirects": 10,
                            "autoEncodeUrl": false, "validateSsl": true})"));
  EXPECT_EQ(state["onboarding"], Json::parse(R"({"hasSeenWelcome": true, "hasSeenTour": false,
                            "hasLoadedExamples": false})"));
  // Only the outermost shape can make a restore fail: a record that is not an object has no
  // members to pick from.
  EXPECT_FALSE(slice.restoreFrom(Json::array()));
}

// Keys and persistence of every slice in this group, as the store and the persisted record
// know them.
TEST(InterfaceSlices, KeysAndPersistence) {
  std::vector<std::unique_ptr<SliceBase>> slices;
  slices.push_back(std::make_unique<UiSlice>());
  slices.push_back(std::make_unique<HistorySlice>());
  slices.push_back(std::make_unique<ResponseBodyCacheSlice>());
  slices.push_back(std::make_unique<FavoritesSlice>());
  slices.push_back(std::make_unique<CookieJarSlice>());
  slices.push_back(std::make_unique<RecentsSlice>());
  slices.push_back(std::make_unique<WorkspaceSyncSlice>());
  slices.push_back(std::make_unique<WorkspaceIntentSlice>());
  slices.push_back(std::make_unique<OpenApiSlice>());
  // Listed in the order the slices were pushed above, because the loop below pairs the two by
  // index. The two entries marked false are the ones left out of the stored state.
  const std::vector<std::pair<std::string, bool>> expected = {{"ui", true},
                                                              {"history", true},
                                                              {"responseBodyCache", false},
                                                              {"favorites", true},
                                                              {"cookieJar", true},
                                                              {"recents", true},
                                                              {"workspaceSync", true},
                                                              {"workspaceIntent", false},
                                                              {"openapi", true}};
  Store store(std::move(slices));
  // Fatal on purpose, since the loop indexes the store's slices with the length of the expected
  // list.
  ASSERT_EQ(store.slices().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(store.slices()[i]->key(), expected[i].first);
    EXPECT_EQ(store.slices()[i]->persisted(), expected[i].second) << expected[i].first;
  }
  // The part before the slash equals a slice key, and the action must reach that slice among the
  // nine. The result is read twice, as snapshot JSON and as typed state, so both views have to
  // agree.
  store.dispatch({"ui/setTheme", "dark"});
  EXPECT_EQ(store.snapshot()["ui"]["theme"], "dark");
  EXPECT_EQ(store.get<UiSlice>().state().theme, "dark");
}

}  // namespace
}  // namespace vorlent::store
