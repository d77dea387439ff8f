/*
 * Drives the spec commands through the command table and checks three things: the reply JSON, the
 * state of the OpenAPI slice in a real store, and the files under spec-index. The main path runs
 * from a preview, which stores nothing, to an import, which writes an index file and registers a
 * summary, and on to listing, searching and rendering by id. Replies can arrive from a worker
 * while the store's work has to run on the test's own thread, so call() pumps the executor until
 * the reply is in.
 */
#include "bridge/spec_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "specs/spec_test_support.h"
#include "store/manual_executor.h"
#include "store/openapi_slice.h"
#include "store/waiting_executor.h"
#include "store/wire_contract.h"

namespace vorlent::bridge {
namespace {

// Member order matters. commands_ is built from dir_, executor_, transport_ and store_, so they
// are declared before it; being last, it is also destroyed first, while they still exist.
class SpecCommandsTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run side by side out of one another's directory.
  // Within one process the path repeats, and the destructor empties it between tests.
  SpecCommandsTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("vorlent-spec-commands-" + std::to_string(::getpid()))),
        store_(slices()),
        commands_(store_, executor_, transport_, dir_) {
    std::filesystem::create_directories(dir_);
    commands_.registerCommands(table_);
  }
  // Also runs when an ASSERT ends a test early, so no index file carries over into the next test.
  ~SpecCommandsTest() override { std::filesystem::remove_all(dir_); }

  // Built with push_back because the elements of an initializer list cannot be moved from, and
  // unique_ptr cannot be copied.
  static std::vector<std::unique_ptr<store::SliceBase>> slices() {
    std::vector<std::unique_ptr<store::SliceBase>> out;
    out.push_back(std::make_unique<store::OpenApiSlice>());
    return out;
  }

  // Dispatches and drives the store loop until the reply arrives from its worker.
  Result<Json> call(const std::string& name, const Json& args) {
    // Shared with the callback, so a reply that comes after call() has given up still finds a live
    // promise to set.
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    table_.dispatch(name, args, [this, promise](Result<Json> result) {
      promise->set_value(std::move(result));
      // The wake comes after the value is set. The other way round, the loop could wake, find no
      // reply and go back to waiting.
      executor_.wake();
    });
    // A wait of zero seconds asks whether the reply is there without blocking the loop that has to
    // produce it.
    const auto replied = [&future] {
      return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    // A command that does not answer becomes an ordinary failure here; future.get() would block
    // for good.
    if (!executor_.pumpUntil(replied)) return Result<Json>::failure("no reply");
    return future.get();
  }

  std::filesystem::path dir_;
  store::testing::WaitingExecutor executor_;
  transport::Transport transport_;
  store::Store store_;
  CommandTable table_;
  SpecCommands commands_;
};

// The text is built so that sums differ from plain counts: four servers, two operations, three
// headers and a content type used twice.
TEST_F(SpecCommandsTest, APreviewSumsTheOperationsInsteadOfSendingThem) {
  const std::string text = R"(openapi: 3.0.3
info: {title: Sums, version: "2"}
servers: [{url: "https://a.test"}, {url: "https://b.test"}, {url: "https://c.test"}, {url: "https://d.test"}]
paths:
  /a:
    post:
      parameters:
        - {name: X-A, in: header, required: true, schema: {type: string}}
        - {name: X-B, in: header, required: true, schema: {type: string}}
      requestBody: {required: true, content: {application/json: {schema: {type: object}}}}
      responses: {"200": {description: ok}}
  /b:
    put:
      parameters: [{name: X-C, in: header, required: false, schema: {type: string}}]
      requestBody:
        content: {application/json: {schema: {type: object}}, application/xml: {schema: {type: object}}}
      responses: {"200": {description: ok}}
)";
  auto preview = call("spec_preview", {{"from", "paste"}, {"text", text}});
  ASSERT_TRUE(preview) << preview.message();
  const Json& index = (*preview)["index"];
  // The full list must be absent, not just empty; the figures below stand in for it.
  EXPECT_FALSE(index.contains("operations"));
  EXPECT_EQ(index["displayName"], "Sums");
  EXPECT_EQ(index["version"], "2");
  EXPECT_EQ(index["stats"]["totalOperations"], 2);
  // Four servers are declared and the first three are sent.
  EXPECT_EQ(index["servers"].size(), 3u);
  EXPECT_EQ(index["servers"][2]["url"], "https://c.test");
  // application/json is used by both operations but listed once.
  EXPECT_EQ(index["contentTypes"], Json::parse(R"(["application/json", "application/xml"])"));
  // Just /a marks its body as required; /b leaves the flag out, which counts as optional.
  EXPECT_EQ(index["bodyRequired"], 1);
  // Counts operations, not headers: /a has two required headers and adds 1, while the header of /b
  // is optional and adds nothing.
  EXPECT_EQ(index["requiredHeaders"], 1);
}

// Each step feeds the next: the import gives the id, the search under that id gives an operation
// id, and that one is rendered. The exact figures depend on the petstore3.yaml fixture, so a
// change to it can break them.
TEST_F(SpecCommandsTest, ImportThenBrowseSearchAndRender) {
  const std::string text = specs::testing::fixture("petstore3.yaml");
  auto preview = call("spec_preview", {{"from", "paste"}, {"text", text}});
  ASSERT_TRUE(preview) << preview.message();
  EXPECT_EQ((*preview)["outcome"], "ok_with_warnings");
  EXPECT_TRUE(preview->contains("index"));
  EXPECT_EQ((*preview)["authSummaries"],
            Json::parse(R"json({"bearer": "Bearer (JWT)", "key": "API Key (header)"})json"));
  EXPECT_TRUE(store_.get<store::OpenApiSlice>().state().specs.empty());  // preview stores nothing

  auto imported = call("spec_import", {{"from", "paste"}, {"text", text}});
  ASSERT_TRUE(imported) << imported.message();
  std::string id = (*imported)["id"];
  EXPECT_TRUE(std::filesystem::exists(dir_ / ("spec-index/" + id + ".json")));
  // An import also makes the new spec the active one.
  EXPECT_EQ(store_.get<store::OpenApiSlice>().state().activeSpecId, id);

  // Goes straight to the table without pumping, as this command's reply is returned directly.
  auto listed = table_.call("spec_list_indexes", Json::object());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0]["operationCount"], 4);

  auto hits = call("spec_search_operations", {{"id", id}, {"query", "users"}, {"limit", 1}});
  ASSERT_TRUE(hits) << hits.message();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0]["operation"]["path"], "/users");

  std::string opId = (*hits)[0]["operation"]["id"];
  auto rendered = call("spec_render_operations", {{"id", id}, {"operationIds", {opId}}});
  ASSERT_TRUE(rendered) << rendered.message();
  EXPECT_EQ((*rendered)["rendered"][0]["request"]["url"], "{{baseUrl}}/users");
  EXPECT_EQ((*rendered)["allEnvVars"][0]["name"], "baseUrl");

  auto index = call("spec_load_index", {{"id", id}});
  ASSERT_TRUE(index);
  EXPECT_EQ((*index)["id"], id);
  EXPECT_EQ(call("spec_load_index", {{"id", "unknown"}}).message(), "Failed to load spec index");
}

// The import after a preview takes the previewed index when the document is the one previewed,
// and reads it again when anything about it changed.
TEST_F(SpecCommandsTest, AnImportAfterAPreviewOfTheSameDocumentTakesThePreviewedIndex) {
  // The title is the one thing that varies. "Alpha" and "Omega" have the same length, so files
  // made from them have the same size.
  const auto spec = [](const std::string& title) {
    return "openapi: 3.0.3\ninfo: {title: " + title +
           ", version: '1'}\npaths:\n  /a:\n    get:\n      responses: {'200': {description: "
           "ok}}\n";
  };
  const auto file = dir_ / "api.yaml";
  const auto write = [&](const std::string& text) { std::ofstream(file) << text; };
  const Json fromFile = {{"from", "file"}, {"path", file.string()}};
  const auto importedName = [&](const Json& args) {
    auto imported = call("spec_import", args);
    // EXPECT, because ASSERT works only in functions that return void. The empty string below then
    // fails the caller's comparison instead of reading a failed result.
    EXPECT_TRUE(imported) << imported.message();
    return imported ? (*imported)["displayName"].get<std::string>() : std::string();
  };

  // Unchanged: the previewed index is stored. The file is rewritten behind the host's back with
  // the same size and change time, which only a kept preview would not notice.
  write(spec("Alpha"));
  ASSERT_TRUE(call("spec_preview", fromFile));
  // Taken after the preview and put back after the rewrite, since the write itself moves the time.
  // With size and time both equal, "Alpha" can come only from the kept preview and not from the
  // file.
  const auto changed = std::filesystem::last_write_time(file);
  write(spec("Omega"));
  std::filesystem::last_write_time(file, changed);
  EXPECT_EQ(importedName(fromFile), "Alpha");
  // A preview serves one import; the next reads the file.
  EXPECT_EQ(importedName(fromFile), "Omega");

  // Changed size: read again.
  write(spec("Alpha"));
  ASSERT_TRUE(call("spec_preview", fromFile));
  // The longer title changes the size, so the difference shows even if both writes fall within the
  // same clock tick.
  write(spec("Longer title"));
  EXPECT_EQ(importedName(fromFile), "Longer title");

  // Other arguments: another document.
  ASSERT_TRUE(call("spec_preview", {{"from", "paste"}, {"text", spec("Pasted")}}));
  EXPECT_EQ(importedName({{"from", "paste"}, {"text", spec("Other")}}), "Other");
  ASSERT_TRUE(call("spec_preview", {{"from", "paste"}, {"text", spec("Pasted")}}));
  // The text equals the previewed one, but the extra displayName makes the arguments differ, and
  // the given name must win over the previewed title.
  EXPECT_EQ(importedName({{"from", "paste"}, {"text", spec("Pasted")}, {"displayName", "Mine"}}),
            "Mine");
}

TEST_F(SpecCommandsTest, RefusalsComeBackAsErrors) {
  EXPECT_EQ(call("spec_import", {{"from", "paste"}, {"text", "curl https://x.test"}}).message(),
            "This looks like a cURL command, not an OpenAPI spec. Use the Import button in the "
            "request panel to import cURL commands.");
  // The preview of a broken spec may succeed and report its errors; the import turns the critical
  // ones into a failure and names the first cause.
  EXPECT_EQ(call("spec_import", {{"from", "paste"}, {"text", "openapi: 3.1.0\n"}}).message(),
            "Spec has critical errors that prevent import: Missing required 'info' section");
  // Swagger 2 is not an error in a preview, which merely flags it. The import below converts it
  // because convertSwagger is set.
  auto swagger = call("spec_preview", {{"from", "paste"}, {"text", "swagger: '2.0'\n"}});
  ASSERT_TRUE(swagger);
  EXPECT_EQ((*swagger)["swagger2Detected"], true);
  auto converted = call("spec_import", {{"from", "paste"},
                                        {"text", specs::testing::fixture("swagger2_shop.yaml")},
                                        {"convertSwagger", true}});
  ASSERT_TRUE(converted) << converted.message();
  EXPECT_EQ((*converted)["displayName"], "Shop API");
  // Also proves that the two refused imports above registered nothing.
  EXPECT_TRUE(store_.get<store::OpenApiSlice>().state().specs.size() == 1);
}

// The id follows the text, so a second import of the same text replaces the first, while a changed
// text adds a new entry.
TEST_F(SpecCommandsTest, ImportRegistersOneSummaryPerTextAndNothingWhenTheWriteFails) {
  const std::string text = specs::testing::fixture("petstore3.yaml");
  const auto importText = [&](const std::string& spec) {
    return call("spec_import", {{"from", "paste"}, {"text", spec}});
  };
  auto first = importText(text);
  ASSERT_TRUE(first) << first.message();
  ASSERT_TRUE(importText(text));
  const auto& state = store_.get<store::OpenApiSlice>().state();
  ASSERT_EQ(state.specs.size(), 1u) << "the same text replaces its summary";
  EXPECT_EQ(state.activeSpecId, (*first)["id"].get<std::string>());
  // A trailing YAML comment changes the text but not what the spec means, and that is enough for a
  // new id.
  auto changed = importText(text + "\n# changed\n");
  ASSERT_TRUE(changed) << changed.message();
  EXPECT_NE((*changed)["id"], (*first)["id"]);
  EXPECT_EQ(store_.get<store::OpenApiSlice>().state().specs.size(), 2u);

  // A write that cannot happen registers nothing.
  std::filesystem::remove_all(dir_ / "spec-index");
  // A plain file now stands where the directory should be, so no index can be written below it.
  // Unlike removed permissions, this also stops a process running as root.
  std::ofstream(dir_ / "spec-index") << "x";
  EXPECT_FALSE(importText(text + "\n# again\n"));
  // Still 2: the summary must not outlive a failed write, or the list would offer a spec whose
  // index cannot be loaded.
  EXPECT_EQ(store_.get<store::OpenApiSlice>().state().specs.size(), 2u);
}

// The page reads these replies through types generated from the schema: a member the host
// writes that the schema does not list, or one of another shape, would be read wrong.
TEST_F(SpecCommandsTest, RepliesAreTheDeclaredShapes) {
  const auto& contract = store::WireContract::embedded();
  // An ASSERT in here leaves just the lambda, not the test. That is why the import is asserted
  // again below before its id is read.
  const auto expectDeclared = [&](const std::string& name, const Result<Json>& reply) {
    ASSERT_TRUE(reply) << name << ": " << reply.message();
    const Status checked = contract.checkCommandReply(name, *reply);
    EXPECT_TRUE(checked.ok()) << checked.message();
  };
  const std::string text = specs::testing::fixture("petstore3.yaml");
  const std::string swagger = specs::testing::fixture("swagger2_shop.yaml");
  expectDeclared("spec_validate_text", call("spec_validate_text", {{"text", text}}));
  expectDeclared("spec_preview", call("spec_preview", {{"from", "paste"}, {"text", text}}));
  // The preview is checked in four shapes, because its members depend on the document: a plain
  // OpenAPI spec, Swagger 2 left as it is, Swagger 2 converted, and a spec with critical errors.
  expectDeclared("spec_preview", call("spec_preview", {{"from", "paste"}, {"text", swagger}}));
  expectDeclared(
      "spec_preview",
      call("spec_preview", {{"from", "paste"}, {"text", swagger}, {"convertSwagger", true}}));
  expectDeclared("spec_preview",
                 call("spec_preview", {{"from", "paste"}, {"text", "openapi: 3.1.0\n"}}));
  auto imported = call("spec_import", {{"from", "paste"}, {"text", text}});
  expectDeclared("spec_import", imported);
  ASSERT_TRUE(imported);
  const std::string id = (*imported)["id"];
  expectDeclared("spec_list_indexes", table_.call("spec_list_indexes", Json::object()));
  auto index = call("spec_load_index", {{"id", id}});
  expectDeclared("spec_load_index", index);
  auto hits = call("spec_search_operations", {{"id", id}, {"query", "pets"}});
  expectDeclared("spec_search_operations", hits);
  // With idsOnly the reply is an array of plain ids instead of hits, and the schema must allow
  // both forms.
  auto ids = call("spec_search_operations", {{"id", id}, {"query", "pets"}, {"idsOnly", true}});
  expectDeclared("spec_search_operations", ids);
  // Equal sizes first, so the loop cannot index past the end of the shorter list.
  ASSERT_EQ(ids->size(), hits->size());
  for (std::size_t i = 0; i < hits->size(); ++i) {
    EXPECT_EQ((*ids)[i], (*hits)[i]["operation"]["id"]) << "the same ranking, id for hit";
  }

  std::vector<std::string> all;
  // Renders the whole spec at once, so the reply checked against the schema covers the various
  // operations of the fixture.
  for (const auto& op : (*index)["operations"]) all.push_back(op["id"]);
  auto rendered = call("spec_render_operations", {{"id", id}, {"operationIds", all}});
  expectDeclared("spec_render_operations", rendered);
  EXPECT_EQ((*rendered)["preselected"], Json::parse(R"(["baseUrl", "bearerToken"])"))
      << "only the names offered checked, not every variable an environment may take";
  // Works from the text alone and needs no imported id, unlike the search and render commands
  // above.
  expectDeclared("spec_quick_request", call("spec_quick_request", {{"text", text}}));
}

}  // namespace
}  // namespace vorlent::bridge
