/*
 * Tests collections, environments, favourites, imports and .env files by calling commands by name
 * through one table and reading their JSON replies. A command changes the app's store, and the
 * tests read the slices to see the result. Many refusals arrive as ordinary replies with a level
 * and a message, while text that cannot be imported comes back as a failed Result. Import reading
 * answers through a callback, so those tests must run the manual executor before a reply appears.
 * Steps within a test build on each other, because they share one store.
 */
#include "bridge/library_commands.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/exchange_commands.h"
#include "model/tree.h"
#include "store/app_store.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "store/favorites_slice.h"
#include "store/manual_executor.h"
#include "store/request_slice.h"
#include "store/secret_runtime_slice.h"
#include "store/ui_slice.h"
#include "transport/server_thread.h"

namespace vorlent::bridge {
namespace {

class LibraryCommandsTest : public ::testing::Test {
 protected:
  LibraryCommandsTest() {
    library.registerCommands(table);
    exchange.registerCommands(table);
  }

  // For commands expected to succeed. A failed Result is recorded with its message and turned into
  // null, on which a later at() throws; tests that expect a failure use table.call instead.
  Json call(const char* name, const Json& args) {
    auto reply = table.call(name, args);
    EXPECT_TRUE(reply.ok()) << name << ": " << reply.message();
    return reply.ok() ? *reply : Json();
  }

  // A read from a URL replies once the fetch is back and its result has been posted.
  Result<Json> readFromUrl(const std::string& url) {
    std::optional<Result<Json>> reply;
    table.dispatch("collection_import_read", {{"url", url}, {"format", "auto"}, {"fromUrl", true}},
                   [&](Result<Json> r) { reply = std::move(r); });
    // Bounds the wait at 20 seconds, on a clock that changes to the system time do not affect.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reply && std::chrono::steady_clock::now() < deadline) {
      // Posted results wait in the executor until this runs them, so sleeping alone would not
      // bring a reply.
      executor.runPending();
      if (!reply) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return reply.value_or(Result<Json>::failure("no reply"));
  }

  // For reads that need no network: one pass of the executor must be enough, and a reply that is
  // still missing becomes the "no reply" failure.
  Result<Json> readAsync(const Json& args) {
    std::optional<Result<Json>> reply;
    table.dispatch("collection_import_read", args, [&](Result<Json> r) { reply = std::move(r); });
    executor.runPending();
    return reply.value_or(Result<Json>::failure("no reply"));
  }

  const store::CollectionState& collections() const {
    return app.store->get<store::CollectionSlice>().state();
  }
  const store::EnvironmentState& environments() const {
    return app.store->get<store::EnvironmentSlice>().state();
  }
  std::string createCollection(const char* name) {
    return call("collection_create", {{"name", name}, {"description", ""}}).at("id");
  }
  // `parent` is JSON so that nullptr can stand for the collection's root and a string for a
  // folder's id.
  std::string addItem(const std::string& collectionId, const Json& parent, const char* kind) {
    return call("collection_add_item",
                {{"collectionId", collectionId}, {"parentFolderId", parent}, {"kind", kind}})
        .at("id");
  }

  // Order matters: the executor, store and transport are handed to the commands below, so they are
  // built first and destroyed last.
  store::ManualExecutor executor;
  store::AppStore app = store::createAppStore();
  transport::Transport transport;
  LibraryCommands library{*app.store};
  ExchangeCommands exchange{*app.store, executor, transport};
  CommandTable table;
};

// The complete reply, for exact comparison; an extra key such as an id makes it unequal.
Json notice(const char* level, const std::string& message) {
  return Json{{"level", level}, {"message", message}};
}

// Ids are generated, so they are dropped from a copy of the reply before comparing. An object
// without an id passes unchanged.
Json withoutId(Json reply) {
  reply.erase("id");
  return reply;
}

TEST_F(LibraryCommandsTest, CreateCollectionChecksTheNameAndActivatesIt) {
  const std::string id = createCollection("  API  ");
  EXPECT_EQ(collections().activeCollectionId, id);
  EXPECT_EQ(collections().collections.at(0).name, "API");
  struct Case {
    const char* name;
    Json expected;
  };
  // Run in order on the same store. "api" clashes with "API" because case is ignored, and the
  // refusals add nothing, which leaves two collections at the end.
  const std::vector<Case> cases = {
      {"   ", notice("warning", "Please enter a collection name")},
      {"api", notice("error", "A collection with the name \"api\" already exists")},
      {"Other", notice("success", "Collection \"Other\" created successfully")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withoutId(call("collection_create", {{"name", c.name}, {"description", "d"}})),
              c.expected)
        << c.name;
  }
  EXPECT_EQ(collections().collections.size(), 2U);
}

TEST_F(LibraryCommandsTest, AddedItemsAreNumberedAmongTheirSiblings) {
  const std::string id = createCollection("C");
  const std::string folder = addItem(id, nullptr, "folder");
  // The first request takes the plain name; the next two get 1 and 2 appended.
  EXPECT_EQ(
      withoutId(call("collection_add_item",
                     {{"collectionId", id}, {"parentFolderId", folder}, {"kind", "request"}})),
      notice("success", "Request \"New Request\" created successfully"));
  addItem(id, folder, "request");
  addItem(id, folder, "request");
  // Bound after the last add, since it points into state that an add changes.
  const auto& items = std::get<model::Folder>(collections().collections.at(0).items.at(0)).items;
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(model::itemName(item));
  EXPECT_EQ(names, (std::vector<std::string>{"New Request", "New Request 1", "New Request 2"}));

  EXPECT_EQ(call("collection_add_item",
                 {{"collectionId", id}, {"parentFolderId", "gone"}, {"kind", "folder"}}),
            notice("error", "Parent folder not found"));
  EXPECT_EQ(call("collection_add_item",
                 {{"collectionId", "gone"}, {"parentFolderId", nullptr}, {"kind", "folder"}}),
            notice("error", "Collection not found"));
  // An empty id means nothing was chosen and gets its own message, unlike the unknown id above.
  EXPECT_EQ(call("collection_add_item",
                 {{"collectionId", ""}, {"parentFolderId", nullptr}, {"kind", "folder"}}),
            notice("error", "Please select a collection first"));
}

TEST_F(LibraryCommandsTest, EditRefusesNamesTakenAtTheSameLevel) {
  const std::string id = createCollection("C");
  createCollection("Other");
  const std::string folder = addItem(id, nullptr, "folder");
  const std::string request = addItem(id, nullptr, "request");
  struct Case {
    const char* kind;
    std::string nodeId;
    const char* name;
    Json expected;
  };
  // Folders and requests at one level share one set of names, ignoring case: a request cannot be
  // called "new folder" beside "New Folder". The folder itself may take that name, since an item
  // does not clash with itself. The refusals come before the renames, which would free the names
  // they test against.
  const std::vector<Case> cases = {
      {"request", request, " ", notice("error", "Name cannot be empty")},
      {"request", request, "new folder",
       notice("error", "A request with the name \"new folder\" already exists at this level")},
      {"folder", folder, "NEW REQUEST",
       notice("error", "A folder with the name \"NEW REQUEST\" already exists at this level")},
      {"collection", "", "other",
       notice("error", "A collection with the name \"other\" already exists")},
      {"request", "missing", "X", notice("error", "Request not found")},
      {"request", request, "List users",
       notice("success", "Request \"List users\" renamed successfully")},
      {"folder", folder, "new folder",
       notice("success", "Folder \"new folder\" updated successfully")},
      {"collection", "", "Core", notice("success", "Collection \"Core\" updated successfully")},
  };
  for (const auto& c : cases) {
    Json args{{"kind", c.kind}, {"collectionId", id}, {"name", c.name}};
    // A collection is edited by collectionId alone, so nodeId is left out and not sent empty.
    if (!c.nodeId.empty()) args["nodeId"] = c.nodeId;
    EXPECT_EQ(withoutId(call("collection_edit", args)), c.expected) << c.kind << " " << c.name;
  }
  EXPECT_EQ(collections().collections.at(0).name, "Core");
}

TEST_F(LibraryCommandsTest, RenamingAStarredRequestRenamesItsBookmark) {
  const std::string id = createCollection("C");
  const std::string request = addItem(id, nullptr, "request");
  // Starring creates the bookmark, which has a name of its own in another slice; hence the rename
  // has to reach it as well.
  call("collection_toggle_star", {{"kind", "request"}, {"collectionId", id}, {"nodeId", request}});
  call("collection_edit",
       {{"kind", "request"}, {"collectionId", id}, {"nodeId", request}, {"name", "Renamed"}});
  const auto& bookmarks = app.store->get<store::FavoritesSlice>().state().savedRequests;
  ASSERT_EQ(bookmarks.size(), 1U);
  EXPECT_EQ(bookmarks[0].name, "Renamed");
}

TEST_F(LibraryCommandsTest, StarsToggleBookmarksAndFavourites) {
  const std::string id = createCollection("C");
  const std::string request = addItem(id, nullptr, "request");
  const Json star{{"kind", "request"}, {"collectionId", id}, {"nodeId", request}};
  EXPECT_EQ(call("collection_toggle_star", star).at("message"), "Added to Favorites");
  // This reference is kept across the second toggle, so it relies on the slice changing its state
  // in place.
  const auto& favorites = app.store->get<store::FavoritesSlice>().state();
  ASSERT_EQ(favorites.savedRequests.size(), 1U);
  EXPECT_EQ(favorites.savedRequests[0].sourceRequestId, request);
  EXPECT_EQ(call("collection_toggle_star", star).at("message"), "Removed from Favorites");
  EXPECT_EQ(favorites.savedRequests.size(), 1U) << "the bookmark is toggled, not saved again";
  EXPECT_FALSE(favorites.savedRequests[0].isFavorite);

  // A collection's star is kept as an id in the collection state, and no nodeId is needed.
  call("collection_toggle_star", {{"kind", "collection"}, {"collectionId", id}});
  EXPECT_EQ(collections().favorites, (std::vector<std::string>{id}));
}

TEST_F(LibraryCommandsTest, DeleteMoveAndCopy) {
  const std::string a = createCollection("A");
  const std::string b = createCollection("B");
  const std::string request = addItem(a, nullptr, "request");
  EXPECT_EQ(call("collection_move_copy", {{"operation", "copy"},
                                          {"fromCollectionId", a},
                                          {"nodeId", request},
                                          {"toCollectionId", nullptr}}),
            notice("warning", "Please select a target collection"));
  // The target is the collection the request is already in. The reply quotes the old name,
  // although the request ends up as "New Request (1)".
  EXPECT_EQ(call("collection_move_copy", {{"operation", "move"},
                                          {"fromCollectionId", a},
                                          {"nodeId", request},
                                          {"toCollectionId", a}}),
            notice("success", "\"New Request\" moved successfully"));
  EXPECT_EQ(model::itemName(collections().collections.at(0).items.at(0)), "New Request (1)")
      << "moved to the root it sits in";
  EXPECT_EQ(call("collection_move_copy", {{"operation", "copy"},
                                          {"fromCollectionId", a},
                                          {"nodeId", "gone"},
                                          {"toCollectionId", b}}),
            notice("error", "Failed to copy item. Please try again."));

  const std::string folder = addItem(a, nullptr, "folder");
  EXPECT_EQ(withoutId(call("collection_delete", {{"collectionId", a}, {"nodeId", folder}})),
            notice("success", "folder \"New Folder\" deleted successfully"));
  EXPECT_EQ(call("collection_delete", {{"collectionId", a}, {"nodeId", folder}}),
            notice("error", "Cannot find item to delete"));

  // The editor keeps the request of a deleted collection but forgets where it came from.
  const auto& saved = std::get<model::SavedRequest>(collections().collections.at(0).items.at(0));
  // Set by hand, as if the editor had opened this request. The values are copied into the action
  // here, because `saved` refers to an item that the delete below removes.
  app.store->dispatch(store::Action(
      "request/setSourceInfo",
      Json{{"collectionId", a}, {"requestId", saved.id}, {"requestName", saved.name}}));
  // Without a nodeId the whole collection goes, and the message changes to match.
  EXPECT_EQ(withoutId(call("collection_delete", {{"collectionId", a}})),
            notice("success", "Collection \"A\" deleted successfully"));
  EXPECT_FALSE(app.store->get<store::RequestSlice>().state().sourceInfo.has_value());

  // Unknown ids are not counted: of the two given, one existed, hence the singular.
  EXPECT_EQ(call("collection_delete_many", {{"ids", {b, "gone"}}}),
            notice("success", "1 collection deleted"));
}

TEST_F(LibraryCommandsTest, SaveToCollection) {
  const auto save = [&](const Json& args) { return call("request_save_to_collection", args); };
  // Must run before the URL is set below; a fresh editor has none.
  EXPECT_EQ(save({{"name", "X"}, {"collectionId", nullptr}}),
            notice("error", "Cannot save a request without a URL"));
  app.store->dispatch(store::Action("request/setUrl", "https://api.test/users"));
  EXPECT_EQ(save({{"name", " "}, {"collectionId", nullptr}}),
            notice("warning", "Please enter a request name"));

  // Without collections one is made, "My Collection" when no name is given.
  const Json first =
      save({{"name", "Get users "}, {"collectionId", nullptr}, {"newCollectionName", "  "}});
  // The message quotes the name as typed, with its trailing space, while the stored name is
  // trimmed, as the check of requestName shows.
  EXPECT_EQ(withoutId(first),
            notice("success", "Request \"Get users \" saved to \"My Collection\""));
  const auto& collection = collections().collections.at(0);
  EXPECT_EQ(collection.name, "My Collection");
  // After the save the editor is tied to the new item: the active item and the source both carry
  // the id from the reply.
  EXPECT_EQ(collections().activeItemId, first.at("id"));
  const auto& source = app.store->get<store::RequestSlice>().state().sourceInfo;
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->requestId, first.at("id"));
  EXPECT_EQ(source->requestName, "Get users");
  const auto& stored = std::get<model::SavedRequest>(collection.items.at(0));
  // The link back to the collection belongs to the editor; the stored copy is saved without it.
  EXPECT_FALSE(stored.request.sourceInfo.has_value());

  EXPECT_EQ(save({{"name", "get USERS"}, {"collectionId", collection.id}}),
            notice("error",
                   "A request named \"get USERS\" already exists in this location. Please choose "
                   "a different name."));
  // A collection exists by now, so a null id is a missing choice and no longer a reason to make
  // one.
  EXPECT_EQ(save({{"name", "Y"}, {"collectionId", nullptr}}),
            notice("warning", "Please select a collection"));
  // A folder that is gone means the root.
  EXPECT_EQ(
      save({{"name", "Y"}, {"collectionId", collection.id}, {"folderId", "gone"}}).at("level"),
      "success");
  EXPECT_EQ(collections().collections.at(0).items.size(), 2U);
}

TEST_F(LibraryCommandsTest, EnvironmentsAreCreatedRenamedAndGivenVariables) {
  // Three rows become one variable: the blank name is dropped, and of the two rows called host the
  // later one wins. The environment's name is trimmed.
  const Json created = call("environment_create", {{"name", " Dev "},
                                                   {"variables",
                                                    {{{"name", "host"}, {"value", "one"}},
                                                     {{"name", " "}, {"value", "dropped"}},
                                                     {{"name", "host"}, {"value", "two"}}}}});
  EXPECT_EQ(withoutId(created), notice("success", "Environment \"Dev\" created successfully"));
  const std::string id = environments().environments.at(0).id;
  EXPECT_EQ(model::flatten(environments().environments.at(0).variables),
            (model::TextMap{{"host", "two"}}));
  EXPECT_EQ(call("environment_create", {{"name", ""}, {"variables", Json::array()}}),
            notice("warning", "Please enter an environment name"));

  // A null id creates an environment; with an id, as below, the command edits that one, and "DEV"
  // is refused because "Dev" exists.
  const Json made = call("environment_save",
                         {{"environmentId", nullptr}, {"name", "Staging"}, {"activate", true}});
  EXPECT_EQ(environments().activeEnvironmentId, made.at("id"));
  EXPECT_EQ(call("environment_save",
                 {{"environmentId", made.at("id")}, {"name", "DEV"}, {"activate", true}}),
            notice("error", "An environment with the name \"DEV\" already exists"));

  // A null oldName adds a variable; a given one renames it and sets the value in the same step.
  const auto set = [&](const Json& oldName, const char* name, const char* value) {
    call("environment_set_variable",
         {{"environmentId", id}, {"oldName", oldName}, {"name", name}, {"value", value}});
  };
  set(nullptr, "api_token", "s3cr3t-value");
  set(nullptr, "base_url", "https://api.test");
  set("host", "server", "three");
  set(nullptr, "empty", "");
  // Four calls leave three variables: host became server, and the empty value stored nothing.
  // api_token reads as empty here because it was recorded as a secret, though the call did not ask
  // for that; its value is found in the secret slice.
  const auto& variables = environments().environments.at(0).variables;
  EXPECT_EQ(
      model::flatten(variables),
      (model::TextMap{{"api_token", ""}, {"base_url", "https://api.test"}, {"server", "three"}}));
  EXPECT_EQ(model::secretNames(variables), (std::set<std::string>{"api_token"}));
  EXPECT_EQ(app.store->get<store::SecretRuntimeSlice>().value(id, "api_token"), "s3cr3t-value");

  EXPECT_EQ(call("environment_delete_many", {{"ids", {id, made.at("id")}}}),
            notice("success", "2 environments deleted"));
}

TEST_F(LibraryCommandsTest, ImportReadHoldsTheCollectionUntilCommitted) {
  const std::string api = createCollection("API");
  auto unknown = readAsync({{"text", "hello"}, {"format", "auto"}, {"fromUrl", false}});
  EXPECT_EQ(unknown.message(),
            "Unknown file format. Supported formats: Postman Collection (JSON) or Vorlent "
            "Collection (JSON).");
  EXPECT_EQ(readAsync({{"url", " "}, {"format", "auto"}, {"fromUrl", true}}).message(),
            "Please enter a valid URL");

  // Named "api" to match the existing "API" apart from case, and given no schema, so the format
  // has to be recognised without one.
  const std::string postman =
      R"({"info": {"name": "api"}, "item": [{"name": "one", "request": {"url": "https://x.test/1"}}]})";
  auto reading = readAsync({{"text", postman}, {"format", "auto"}, {"fromUrl", false}});
  ASSERT_TRUE(reading.ok()) << reading.message();
  EXPECT_EQ(reading->at("format"), "postman");
  EXPECT_EQ(reading->at("formatLabel"), "Postman");
  EXPECT_EQ(reading->at("requestCount"), 1);
  // The existing collection is offered as a target for an update; the caller decides by the mode
  // it commits with.
  EXPECT_EQ(reading->at("match").at("suggestedIds"), Json::array({api}));
  EXPECT_TRUE(collections().collections.size() == 1) << "nothing is added before the commit";

  // Moves the sidebar away first; otherwise the later check could pass even if the commit left it
  // alone.
  app.store->dispatch(store::Action("ui/setActiveSidebarPanel", "environments"));
  // Copy mode keeps both collections. Since "API" is taken, the copy is stored as "api (1)", while
  // the reply still says "api".
  const Json copy =
      call("collection_import_commit", {{"importId", reading->at("importId")}, {"mode", "copy"}});
  EXPECT_EQ(withoutId(copy), notice("success", "Collection \"api\" imported successfully"));
  EXPECT_EQ(collections().collections.at(1).name, "api (1)");
  EXPECT_EQ(collections().activeCollectionId, copy.at("id"));
  EXPECT_EQ(app.store->get<store::UiSlice>().state().activeSidebarPanel, "collections");
  // Goes through table.call, because a failure is expected and call() would record it as an error.
  EXPECT_FALSE(table
                   .call("collection_import_commit",
                         {{"importId", reading->at("importId")}, {"mode", "copy"}})
                   .ok())
      << "a committed import is gone";

  auto again = readAsync({{"text", postman}, {"format", "auto"}, {"fromUrl", false}});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(withoutId(call("collection_import_commit", {{"importId", again->at("importId")},
                                                        {"mode", "update"},
                                                        {"existingId", api},
                                                        {"updateName", true}})),
            notice("success", "Collection \"API\" updated successfully"));
  EXPECT_EQ(collections().collections.at(0).items.size(), 1U);
}

// A collection import from a URL goes through the host's HTTP client to a real server.
TEST_F(LibraryCommandsTest, ImportReadFetchesAUrl) {
  const std::string postman =
      R"({"info": {"name": "Remote", "schema": "https://schema.getpostman.com/json/collection/v2.1.0/"},
          "item": [{"name": "One", "request": {"method": "GET", "url": "https://a.test/1"}}]})";
  httplib::Server server;
  // One request per connection, so stopping does not wait for the client's idle connection.
  server.set_keep_alive_max_count(1);
  // The handlers hold `postman` by reference; it is declared before the server and outlives the
  // thread joined below.
  server.Get("/as-json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(postman, "application/json");
  });
  // The same JSON labelled as plain text must still be recognised by its content.
  server.Get("/as-text", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(postman, "text/plain");
  });
  server.Get("/prose", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("just some words", "text/plain");
  });
  server.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  std::thread thread;
  const int port = transport::testing::startServerThread(server, thread);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  for (const char* path : {"/as-json", "/as-text"}) {
    // Names the path in a failure message, as both rounds run the same checks.
    SCOPED_TRACE(path);
    auto reading = readFromUrl(base + path);
    ASSERT_TRUE(reading.ok()) << reading.message();
    EXPECT_EQ(reading->at("name"), "Remote");
    EXPECT_EQ(reading->at("format"), "postman");
    EXPECT_EQ(reading->at("requestCount"), 1);
  }
  EXPECT_EQ(readFromUrl(base + "/gone").message(), "Failed to fetch: 404 Not Found");
  // What a send would refuse is not fetched either.
  EXPECT_EQ(readFromUrl("file:///etc/passwd").message().rfind("Import failed: ", 0), 0U);
  EXPECT_EQ(readFromUrl(base + "/prose").message(),
            "Unknown file format. Please try a supported format.");
  // Stop comes first: the join waits until the server's loop has ended, and a thread that is still
  // joinable when destroyed terminates the program.
  server.stop();
  thread.join();
}

TEST_F(LibraryCommandsTest, EnvironmentImportAndExport) {
  // Takes the name "dev", so the imported "Dev" has to become "Dev (1)".
  call("environment_create", {{"name", "dev"}, {"variables", Json::array()}});
  auto failed = table.call("environment_import", {{"text", "[]"}});
  EXPECT_EQ(failed.message(),
            "Unknown environment format. Supported formats: Postman Environment (JSON) or Vorlent "
            "Environment (JSON).");
  // Variables come as a plain map from name to value here; both entries count in the message, the
  // secret one included.
  const Json imported = call(
      "environment_import",
      {{"text",
        R"({"id": "x", "name": "Dev", "variables": {"a": "1", "api_token": "t0ken-value"}})"}});
  EXPECT_EQ(withoutId(imported),
            notice("success", "Environment \"Dev (1)\" imported with 2 variables"));
  EXPECT_EQ(app.store->get<store::UiSlice>().state().activeSidebarPanel, "environments");

  const Json file = call("environment_export", {{"environmentId", imported.at("id")}});
  // Made from "Dev (1)": lower case, the space turned into a hyphen, the brackets kept.
  EXPECT_EQ(file.at("fileName"), "dev-(1)-environment.json");
  // The token was imported with its value, so its absence shows that the export leaves it out; one
  // of the two variables is counted as redacted.
  EXPECT_EQ(file.at("contents").get<std::string>().find("t0ken-value"), std::string::npos);
  EXPECT_EQ(file.at("message"), "Environment exported. 1 secret(s) were redacted for safety.");

  const Json check = call("export_check", {{"environmentId", imported.at("id")}});
  EXPECT_TRUE(check.at("hasSensitiveData").get<bool>());
}

TEST_F(LibraryCommandsTest, DotenvFlows) {
  // Nothing to read is an ordinary reply with an error level and an empty list, unlike the failed
  // Results of the imports.
  EXPECT_EQ(call("dotenv_read", {{"text", "# only a comment"}}),
            Json({{"variables", Json::array()},
                  {"level", "error"},
                  {"message", "Invalid .env file format. Expected KEY=value pairs."}}));
  EXPECT_EQ(call("dotenv_read", {{"text", "A=1\nB = two words \n"}}).at("variables"),
            Json::parse(R"([{"name": "A", "value": "1"}, {"name": "B", "value": "two words"}])"));

  EXPECT_EQ(call("dotenv_import",
                 {{"environmentId", nullptr}, {"variables", Json::array()}, {"overwrite", false}}),
            notice("warning", "Please select an environment first"));
  const std::string id =
      call("environment_create",
           {{"name", "QA Server"}, {"variables", {{{"name", "A"}, {"value", "old"}}}}})
          .at("id");
  // Recorded as a secret before the import, so the later checks can show that an overwrite keeps
  // it one.
  call("environment_set_variable",
       {{"environmentId", id}, {"oldName", nullptr}, {"name", "api_token"}, {"value", "held"}});
  const Json rows = Json::parse(
      R"([{"name": "A", "value": "new"}, {"name": "api_token", "value": "fresh"}, {"name": "C", "value": "3"}])");
  // A and api_token exist already and are skipped; C is new and is added.
  EXPECT_EQ(withoutId(call("dotenv_import",
                           {{"environmentId", id}, {"variables", rows}, {"overwrite", false}})),
            notice("success", "Variables imported: 1 added, 2 skipped"));
  // The same rows now count as three updates, since the previous call added C.
  EXPECT_EQ(withoutId(call("dotenv_import",
                           {{"environmentId", id}, {"variables", rows}, {"overwrite", true}})),
            notice("success", "Variables imported: 3 updated"));
  const auto& variables = environments().environments.at(0).variables;
  EXPECT_EQ(model::secretNames(variables), (std::set<std::string>{"api_token"}))
      << "a secret keeps its type";
  EXPECT_EQ(model::getText(variables, "api_token"), "") << "and its value stays out of the record";
  EXPECT_EQ(app.store->get<store::SecretRuntimeSlice>().value(id, "api_token"), "fresh");

  const Json exported = call("dotenv_export", {{"environmentId", id}});
  // Made from "QA Server": lower case, with an underscore for the space.
  EXPECT_EQ(exported.at("file").at("fileName"), "qa_server.env");
  EXPECT_EQ(exported.at("file").at("message"), "Exported 3 variables to qa_server.env");
  EXPECT_EQ(exported.at("sensitiveNames"), Json::array({"api_token"}));
  const std::string text = exported.at("file").at("contents");
  // The secret's line stays, with an empty value. The line breaks in the search text make sure
  // that the whole line is matched.
  EXPECT_NE(text.find("\napi_token=\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("fresh"), std::string::npos);
  // With no environment the message sits at the top of the reply, not inside `file`.
  EXPECT_EQ(call("dotenv_export", {{"environmentId", nullptr}}).at("message"),
            "Please select an environment first");
}

}  // namespace
}  // namespace vorlent::bridge
