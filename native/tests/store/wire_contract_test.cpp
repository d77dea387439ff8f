/*
 * Holds the host and the wire schema to each other in both directions. Incoming actions are
 * checked for their type and payload, including the exact wording of a refusal, and the declared
 * action types must equal those the reducers handle. Outgoing JSON is checked for stored records,
 * each slice, the full snapshot and the mirror's changes. Fixture records pass through a cleaning
 * step first, and a scripted session fills the slices with data, so that the schema is compared
 * with real content and not just with empty initial state.
 */
#include "store/wire_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/derived_views.h"
#include "store/app_store.h"
#include "store/request_slice.h"
#include "store/ui_mirror.h"

namespace vorlent::store {
namespace {

namespace fs = std::filesystem;

// Holds one folder per kind of record, and the folder names are what record() and the table of
// kinds below refer to. The root comes from a macro set by the build.
const fs::path kRecords = fs::path(VORLENT_TEST_DATA_DIR) / "model" / "round_trip";

// A path that cannot be opened yields empty text, which Json::parse refuses by throwing, so a
// mistyped fixture name fails the test instead of giving an empty record.
Json readJson(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

// The fixtures also carry members from other versions, which the host keeps but no schema can
// list; without them, a member the schema does not list can only be one the host wrote itself.
void dropForeignMembers(Json& json) {
  // These names are erased at each depth and in whatever object they occur. Adding a name
  // therefore also takes it out of the schema comparison for the fixtures.
  static const std::set<std::string> foreign = {"clientVersion", "color", "createdBy",
                                                "docs",          "note",  "timings"};
  // Erasing by key throws on anything but an object, and the recursion also arrives here with
  // arrays and plain values.
  if (json.is_object()) {
    for (const auto& name : foreign) json.erase(name);
    // A node with an `items` list is a folder; a `request` beside it is kept, not read.
    if (json.contains("items")) json.erase("request");
  }
  // The check is what ends the recursion. Iterating over a plain value such as a string yields
  // that same value once, so without it the function would call itself on the same string forever.
  // Members erased above are already gone and are not descended into.
  if (json.is_structured()) {
    for (auto& member : json) dropForeignMembers(member);
  }
}

Json record(const fs::path& path) {
  Json json = readJson(path);
  dropForeignMembers(json);
  return json;
}

// Takes the folder and the file name without its extension: record("collection", "nested_tree")
// reads collection/nested_tree.json.
Json record(const std::string& kind, const std::string& name) {
  return record(kRecords / kind / (name + ".json"));
}

const WireContract& contract() {
  const auto& embedded = WireContract::embedded();
  return embedded;
}

TEST(WireContract, TheEmbeddedSchemaLoads) {
  const auto loaded = WireContract::load(embeddedWireSchema());
  // Must be fatal, because the next line reaches through the result, which holds a contract only
  // when loading succeeded.
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_FALSE(loaded->actionTypes().empty());
}

// The page's action union is generated from the same files, so this also holds the page to
// sending only what some reducer applies.
TEST(WireContract, DeclaresExactlyTheActionTypesTheReducersApply) {
  const AppStore app = createAppStore([] { return 1'700'000'000'000; });
  std::set<std::string> handled;
  for (const auto& slice : app.store->slices()) {
    for (auto& type : slice->actionTypes()) handled.insert(std::move(type));
  }
  const auto declaredList = contract().actionTypes();
  // Copied into a set because std::set_difference needs both ranges sorted the same way, and the
  // declared list makes no such promise here.
  const std::set<std::string> declared(declaredList.begin(), declaredList.end());
  std::vector<std::string> undeclared;
  std::vector<std::string> unhandled;
  // Run once in each direction, since one difference finds only half of the mismatches. With
  // handled {a, b} and declared {b, c}, the first call gives a as undeclared and the second gives
  // c as unhandled.
  std::set_difference(handled.begin(), handled.end(), declared.begin(), declared.end(),
                      std::back_inserter(undeclared));
  std::set_difference(declared.begin(), declared.end(), handled.begin(), handled.end(),
                      std::back_inserter(unhandled));
  EXPECT_TRUE(undeclared.empty()) << "handled but not declared: "
                                  << testing::PrintToString(undeclared);
  EXPECT_TRUE(unhandled.empty()) << "declared but not handled: "
                                 << testing::PrintToString(unhandled);
}

// The refusals are compared word for word, so rewording one in the contract means changing it here
// too. A fault in the payload itself is reported as "payload", and one further in by its JSON
// pointer: a header whose value is 1 gives "/header/value must be a string or null". An action
// built without a payload counts as null, which is why request/resetRequest passes alone but not
// with an empty object.
TEST(WireContract, RefusesAnActionWithItsReason) {
  const struct {
    Action action;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {{"request/setUrl", "https://a.test"}, nullptr},
      {{"request/setUrll", "https://a.test"}, "unknown action `request/setUrll`"},
      {{"page/barrier"}, "unknown action `page/barrier`"},
      {{"request/setUrl", 5}, "invalid payload for `request/setUrl`: payload must be a string"},
      {{"request/resetRequest"}, nullptr},
      {{"request/resetRequest", Json::object()},
       "invalid payload for `request/resetRequest`: payload must be null"},
      {{"request/updateHeader", Json::parse(R"({"index": 0, "header": {"key": "A", "value": 1}})")},
       "invalid payload for `request/updateHeader`: /header/value must be a string or null"},
      {{"request/updateHeader",
        Json::parse(R"({"index": -1, "header": {"key": "A", "value": "1"}})")},
       "invalid payload for `request/updateHeader`: /index must be at least 0"},
      {{"request/updateHeader", Json::parse(R"({"header": {"key": "A", "value": "1"}})")},
       "invalid payload for `request/updateHeader`: /index is missing"},
      {{"ui/setTheme", "sepia"},
       R"(invalid payload for `ui/setTheme`: payload must be one of "light", "dark", "system")"},
      {{"collection/setActiveItem", nullptr}, nullptr},
      {{"environment/addVariable",
        Json::parse(R"({"environmentId": "e", "key": "k", "value": 3})")},
       "invalid payload for `environment/addVariable`: /value must be a string or an object"},
      {{"request/setRequest",
        Json::parse(R"({"url": "https://a.test", "settings": null, "body": {"raw": "x"}})")},
       nullptr},
  };
  // A row without a refusal must pass, and its message is printed if it does not. The other rows
  // must fail with exactly the text given.
  for (const auto& c : cases) {
    const Status status = contract().checkAction(c.action);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(status.ok()) << c.action.type << ": " << status.message();
    } else {
      // The word "accepted" stands in for the message when the contract lets the action through,
      // so that the failure output says what happened.
      EXPECT_EQ(status.ok() ? "accepted" : status.message(), c.refusal) << c.action.type;
    }
  }
}

TEST(WireContract, RecordsAsTheProgramWritesThemMatchTheirSchemaExactly) {
  const struct {
    const char* folder;
    const char* definition;
  } kinds[] = {
      {"bookmarked_request", "BookmarkedRequest"},
      {"collection", "Collection"},
      {"environment", "Environment"},
      {"history_entry", "HistoryEntry"},
      {"request_spec", "RequestSpec"},
      {"response_record", "ResponseRecord"},
  };
  for (const auto& kind : kinds) {
    int seen = 0;
    // Reads whatever files the folder holds, so a new fixture is covered without touching this
    // test. A folder that does not exist makes the iterator throw.
    for (const auto& file : fs::directory_iterator(kRecords / kind.folder)) {
      ++seen;
      const Status status =
          contract().checkDefinition("records.json", kind.definition, record(file.path()));
      EXPECT_TRUE(status.ok()) << file.path() << ": " << status.message();
    }
    // An empty folder would otherwise pass, since the loop would have checked nothing.
    EXPECT_GT(seen, 0) << kind.folder;
  }
}

// Realistic intents for every slice, each one a payload the page may send and each one
// changing its slice, so every slice's JSON is checked with data in it.
std::vector<Action> realisticSession() {
  // Collection and request are reused in several actions below, so the ids those actions mention
  // come from the fixture itself and stay right when it is edited.
  const Json collection = record("collection", "nested_tree");
  const Json request = record("request_spec", "editor_state");
  Json sent = record("history_entry", "sent");
  sent["skipBodyStrip"] = true;
  // Taken from the entry so that the tags and the cached body below refer to the history entry
  // that was added. The conversion throws if the fixture has no text id.
  const std::string entryId = sent["id"];
  const Json plan = Json::parse(R"({
    "planId": "plan-1700000000000", "intent": "export", "targetPath": "/home/ana/ws",
    "workspaceRoot": "/home/ana/ws",
    "operations": [{"type": "create", "path": "collections/payments.json", "itemType": "collection",
                    "itemName": "Payments API"}],
    "options": {"autosync": true, "startFreshInApp": false, "overwritePolicy": "ask"},
    "warnings": [{"level": "info", "message": "Secrets stay in the keyring", "details": "2 variables"}],
    "summary": {"collectionsToCreate": 1, "collectionsToUpdate": 0, "collectionsToDelete": 0,
                "environmentsToCreate": 1, "environmentsToUpdate": 0, "environmentsToDelete": 0,
                "requestCount": 3, "folderCount": 1, "conflicts": 0},
    "createdAt": 1700000000000, "checksum": "1a2b3c"})");
  // The order matters, because later actions name things that earlier ones bring in. The
  // environment "env-preview" is added before it is made active and given a secret, the collection
  // is imported before one of its items is selected, the history entry is added before it is
  // tagged, and "spec-1" is imported before it becomes active. The caller also requires each
  // action to change its slice, so repeating a setter with the same value would fail there.
  return {
      {"request/loadRequestFromCollection",
       Json{{"request", request},
            {"sourceInfo",
             {{"collectionId", collection["id"]}, {"requestId", "r1"}, {"requestName", "Login"}}}}},
      {"request/setAuth",
       Json::parse(R"({"type": "basic", "basicAuth": {"username": "ana", "password": "pw"}})")},
      {"request/updateSettings", Json::parse(R"({"timeout_ms": 500, "followRedirects": false})")},
      {"environment/importEnvironments",
       Json::array({record("environment", "typed"), record("environment", "mixed")})},
      {"environment/addEnvironment",
       Json::parse(
           R"({"name": "Preview", "id": "env-preview", "variables": {"baseUrl": "https://preview.test"}})")},
      {"environment/setActiveEnvironment", "env-preview"},
      {"collection/importCollection", collection},
      {"collection/setActiveItem", collection["items"][0]["items"][0]["id"]},
      {"collection/toggleFavorite", collection["id"]},
      {"ui/setTheme", "dark"},
      {"ui/setSidebarWidth", 287.5},
      {"ui/updateGlobalRequestSettings", Json::parse(R"({"timeout_ms": 30000})")},
      {"history/addHistoryEntry", sent},
      {"history/addHistoryEntry", record("history_entry", "failed")},
      {"history/addEntryTags", Json{{"id", entryId}, {"tags", {"smoke", "auth"}}}},
      {"responseBodyCache/cacheBody", Json{{"entryId", entryId}, {"body", R"({"token":"abc"})"}}},
      {"favorites/saveRequest", Json{{"name", "Login"},
                                     {"request", request},
                                     {"tags", {"auth"}},
                                     {"isFavorite", true},
                                     {"description", "Signs Ana in"},
                                     {"sourceRequestId", "r1"}}},
      {"cookieJar/addCookiesFromHeader", Json{{"cookieString",
                                               "sid=abc; Path=/; HttpOnly; Secure; SameSite=Lax; "
                                               "Expires=Wed, 21 Oct 2037 07:28:00 GMT"},
                                              {"domain", "api.example.test"}}},
      {"recents/addRecentItem",
       Json::parse(
           R"({"id": "r1", "type": "request", "name": "Login", "subtitle": "Payments API"})")},
      {"workspaceSync/linkWorkspace", Json{{"path", "/home/ana/ws"}}},
      {"workspaceSync/setApplyResult", Json::parse(R"({
         "added": [{"id": "c1", "type": "collection", "name": "Payments API", "path": "collections/payments.json",
                    "lastSeen": 1700000000000}],
         "updated": [], "removedFromFolder": [], "localOnly": [], "errors": []})")},
      {"workspaceSync/setAutosaveError", Json{{"message", "No space left on device"}}},
      {"workspaceIntent/openModal"},
      {"workspaceIntent/selectIntent", "export"},
      {"workspaceIntent/selectFolder", "/home/ana/ws"},
      {"workspaceIntent/planReady", plan},
      {"secretRuntime/setSecretValue",
       Json{{"environmentId", "env-preview"}, {"key", "token"}, {"value", "s3cr3t"}}},
      {"openapi/importSpec", Json::parse(R"({
         "id": "spec-1", "displayName": "Petstore", "version": "1.0.0",
         "source": {"type": "file", "ref": "/home/ana/petstore.yaml", "originalName": "petstore.yaml"},
         "importedAt": "2026-01-02T03:04:05Z", "indexVersion": 1,
         "engine": {"producer": "native", "largeSpecMode": false}, "indexPath": "spec-index/spec-1.json",
         "counts": {"ready": 18, "warning": 2, "blocked": 0, "total": 20}, "operationCount": 20, "tagCount": 3})")},
      {"openapi/setActiveSpec", "spec-1"},
      {"openapi/setFilters", Json::parse(R"({"methods": ["GET", "POST"], "tag": "pets"})")},
  };
}

TEST(WireContract, EverySliceTheStoreProducesMatchesItsSchemaExactly) {
  // The lambda returns the same number on each call, so what the store derives from it does not
  // vary between runs.
  AppStore app = createAppStore([] { return 1'700'000'000'000; });
  UiMirror mirror(*app.store);
  // The snapshot the page reads carries the views derived beside the slices, as the bridge
  // derives them.
  engine::deriveViews(mirror, *app.store);

  // Checks the same state at two levels: each slice against its own schema, then the assembled
  // snapshot as the reply to store_snapshot, which also covers what surrounds the slices. The
  // label tells in the output which of the two rounds failed.
  const auto checkAll = [&](const char* when) {
    for (const auto& slice : app.store->slices()) {
      const Status status = contract().checkSlice(slice->key(), slice->toJson());
      EXPECT_TRUE(status.ok()) << when << ": " << status.message();
    }
    const Status snapshot = contract().checkCommandReply("store_snapshot", mirror.snapshot());
    EXPECT_TRUE(snapshot.ok()) << when << ": " << snapshot.message();
  };
  // The untouched state is worth its own round, because members can be null or empty here that are
  // filled later.
  checkAll("at start");

  for (const Action& action : realisticSession()) {
    // Checked before dispatching, so the session consists of payloads the schema allows and does
    // not reach states through ones it would refuse.
    const Status sendable = contract().checkAction(action);
    EXPECT_TRUE(sendable.ok()) << sendable.message();
    const SliceBase* slice = app.store->find(action.slice());
    // Fatal, because the slice is dereferenced on the next line.
    ASSERT_NE(slice, nullptr) << action.type;
    // The revision is read before the dispatch and again after it through the same pointer. Equal
    // numbers mean the reducer ignored the action, and the schema check afterwards would then run
    // without the data the action was meant to add.
    const auto before = slice->revision();
    app.store->dispatch(action);
    EXPECT_NE(slice->revision(), before)
        << action.type << " changed nothing; the case shows no data";
  }
  checkAll("with data");

  // Taken once for the whole session, because taking the changes empties the mirror. Both checks
  // below have to share this one value.
  const Json changes = mirror.takeChanges();
  ASSERT_FALSE(changes.is_null());
  // A slice added to the store without an action in the session makes this count fall short, since
  // the mirror sends only slices that changed after the snapshot. Such a slice needs an entry in
  // realisticSession().
  EXPECT_EQ(changes["slices"].size(), app.store->slices().size() + 3)
      << "every slice holds data now, and the request's, collections' and environments' views "
         "travel beside them";
  // The same JSON reaches the page in two ways, as a "state" event and as the reply to "dispatch",
  // and each has its own schema entry to satisfy.
  const Status event = contract().checkEvent("state", changes);
  EXPECT_TRUE(event.ok()) << event.message();
  const Status reply = contract().checkCommandReply("dispatch", changes);
  EXPECT_TRUE(reply.ok()) << reply.message();
}

// Shows that the comparison is exact in both directions: a member too many is refused, and so is a
// member too few. Without this, the matching tests above could pass on a schema that ignores
// differences.
TEST(WireContract, CatchesAFieldTheHostWritesButTheSchemaDoesNotList) {
  AppStore app = createAppStore([] { return 1'700'000'000'000; });
  // A JSON copy of the state, so the edits below do not reach the store.
  Json state = app.store->find("ui")->toJson();
  // Establishes that the unedited state passes, so the refusals that follow can only come from the
  // edits.
  ASSERT_TRUE(contract().checkSlice("ui", state).ok());
  state["fontLigatures"] = true;
  EXPECT_EQ(contract().checkSlice("ui", state).message(),
            "invalid state for `ui`: /fontLigatures is not in the schema");
  // The extra member goes first, so that the missing theme is the one difference left and the
  // message is about it.
  state.erase("fontLigatures");
  state.erase("theme");
  EXPECT_EQ(contract().checkSlice("ui", state).message(),
            "invalid state for `ui`: /theme is missing");
}

}  // namespace
}  // namespace vorlent::store
