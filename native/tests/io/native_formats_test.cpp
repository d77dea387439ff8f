/*
 * Takes collections, single requests and environments out to files and back, and checks how
 * formats are told apart and how an import is matched to what exists. Text written by an export
 * goes straight into convertImport, and the trees are compared through withoutIds, because an
 * import gives its nodes new ids. One fixed exportTime serves the collection and request exports,
 * so that the written text does not depend on the clock. The OpenAPI converter is state that
 * outlasts a call: one test installs and removes it, and another needs it absent.
 */
#include "io/native_formats.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "io/format_detection.h"
#include "io/io_test_support.h"
#include "model/id.h"
#include "model/tree.h"

namespace vorlent::io {
namespace {

using nlohmann::ordered_json;
using testing::readDataFile;
using testing::withoutIds;

// --- detection -----------------------------------------------------------------------------------

TEST(FormatDetection, DetectsEachFormatFromFiles) {
  struct Case {
    const char* file;
    const char* format;
  };
  // Anything that is no collection gives "unknown" rather than an error. That includes the Postman
  // environment, since environments have a detector of their own, and detect/duplicate_keys.yaml,
  // which does not parse at all.
  const Case cases[] = {
      {"detect/native_collection.json", "kestrine"},
      {"detect/native_request.json", "pellax_request"},
      {"detect/workspace_collection.json", "kestrine"},
      {"detect/bom_control.json", "kestrine"},
      {"postman/collection.json", "postman"},
      {"detect/postman_by_shape.json", "postman"},
      {"detect/postman_schema.yaml", "postman"},
      {"detect/openapi.yaml", "openapi"},
      {"detect/swagger.yaml", "openapi"},
      {"detect/duplicate_keys.yaml", "unknown"},
      {"detect/nested_duplicate_keys.yaml", "unknown"},
      {"detect/curl_upper.txt", "curl"},
      {"detect/plain_text.txt", "unknown"},
      {"detect/json_list.json", "unknown"},
      {"postman/environment.json", "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectCollectionFormat(readDataFile(c.file)), c.format) << c.file;
  }
}

TEST(FormatDetection, RulesApplyInOrder) {
  struct Case {
    const char* json;
    const char* format;
  };
  // The rows mark out what the rules ask for. Without a tag, a native collection needs a non-empty
  // id and a list of items, so "" and {} both give unknown, while the kestrine_collection tag does
  // without either. openapi counts only with paths beside it, and swagger 1.2 is not taken even
  // with them.
  const Case cases[] = {
      // A request file wins over the collection shape; a tag alone is not enough without `request`.
      {R"({"type": "pellax_request", "request": {}, "id": "a", "name": "b", "items": []})",
       "pellax_request"},
      {R"({"type": "pellax_request"})", "unknown"},
      {R"({"type": "kestrine_collection"})", "kestrine"},
      {R"({"id": "", "name": "b", "items": []})", "unknown"},
      {R"({"id": "a", "name": "b", "items": {}})", "unknown"},
      {R"({"info": {"schema": "https://schema.getpostman.com/x"}})", "postman"},
      {R"({"info": {"name": "n"}, "item": {}})", "unknown"},
      {R"({"openapi": "3.1.0", "paths": {}})", "openapi"},
      {R"({"openapi": "3.1.0"})", "unknown"},
      {R"({"swagger": "1.2", "paths": {}})", "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectCollectionFormat(ordered_json::parse(c.json)), c.format) << c.json;
  }
}

TEST(FormatDetection, YamlIsReadStrictlyAndTyped) {
  EXPECT_FALSE(parseImportText(readDataFile("detect/duplicate_keys.yaml")).has_value());
  // Quotes decide the type: the bare 1 becomes a number, "1" a string, and ~ null.
  auto json = parseImportText("a: 1\nb: \"1\"\nc: true\nd: ~\ne: 1.5\nf: hello\ng: [x, 'y']\n");
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json, ordered_json::parse(R"({"a": 1, "b": "1", "c": true, "d": null, "e": 1.5,
                                           "f": "hello", "g": ["x", "y"]})"));
  // Hostile shapes are refused instead of exhausting the stack or memory.
  EXPECT_FALSE(parseImportText(std::string(100000, '[')).has_value());
  // Each list names the one before it ten times, so a few hundred characters stand for 10 x's in
  // a, 100 in b and 10,000,000 in g; a limit on the length of the text alone would let this
  // through.
  const std::string laughs =
      "a: &a [x, x, x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
      "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, "
      "*c]\n"
      "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]\nf: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e, "
      "*e]\n"
      "g: [*f, *f, *f, *f, *f, *f, *f, *f, *f, *f]\n";
  EXPECT_FALSE(parseImportText(laughs).has_value());
}

TEST(FormatDetection, EnvironmentFormats) {
  struct Case {
    const char* json;
    const char* format;
  };
  const Case cases[] = {
      {R"({"_postman_variable_scope": "environment"})", "postman"},
      {R"({"name": "x", "values": []})", "postman"},
      {R"({"name": "x", "variables": {"a": "1"}})", "pellax"},
      {R"({"name": "x", "variables": []})", "unknown"},
      {R"({"name": "x"})", "unknown"},
      {"not json", "unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(detectEnvironmentFormat(c.json), c.format) << c.json;
}

TEST(FormatDetection, Labels) {
  EXPECT_EQ(formatLabel("kestrine"), "Vorlent");
  EXPECT_EQ(formatLabel("pellax"), "Vorlent");
  EXPECT_EQ(formatLabel("postman"), "Postman");
  EXPECT_EQ(formatLabel("pellax_request"), "PELLAX_REQUEST");
  EXPECT_EQ(formatLabel("curl"), "CURL");
}

// --- native files
// ---------------------------------------------------------------------------------

model::SavedRequest savedRequest(std::string name, std::string url) {
  model::SavedRequest saved;
  saved.id = model::newId();
  saved.name = std::move(name);
  saved.request = model::newRequestSpec();
  saved.request.url = std::move(url);
  return saved;
}

// Puts a folder beside a request at two levels: Billing holds Invoices and Health, Invoices holds
// Drafts and Create, and Drafts holds Draft. A round trip that lost order or depth would show in
// the comparison.
model::Collection sampleCollection() {
  model::Collection collection;
  collection.id = model::newId();
  collection.name = "Billing";
  collection.description = "Invoices";
  model::Folder folder;
  folder.id = model::newId();
  folder.name = "Invoices";
  model::Folder inner;
  inner.id = model::newId();
  inner.name = "Drafts";
  inner.items.emplace_back(savedRequest("Draft", "{{base}}/drafts"));
  folder.items.emplace_back(std::move(inner));
  auto create = savedRequest("Create", "{{base}}/invoices");
  create.request.method = "POST";
  create.request.bodyType = "json";
  create.request.body.json = R"({"total": 3})";
  folder.items.emplace_back(std::move(create));
  collection.items.emplace_back(std::move(folder));
  collection.items.emplace_back(savedRequest("Health", "https://x.test/health"));
  return collection;
}

// Collects node ids from model::allIds and adds the request records' ids, found by the three
// sample names. For sampleCollection that makes 5 nodes and 3 records; the collection's own id is
// left to the caller. A name that is not found is passed over, so other trees would be covered
// only in part.
std::set<std::string> treeIds(const std::vector<model::TreeItem>& items) {
  std::set<std::string> ids;
  for (const std::string& id : model::allIds(items)) ids.insert(id);
  for (const char* name : {"Draft", "Create", "Health"}) {
    if (const auto* found = testing::findRequest(items, name)) ids.insert(found->request.id);
  }
  return ids;
}

// The odd 123 milliseconds check that the export writes fractions of a second.
const auto exportTime = Clock::time_point(std::chrono::milliseconds(1767323045123));  // 2026-01-02

TEST(NativeFiles, CollectionFileLayout) {
  const model::Collection collection = sampleCollection();
  const ExportFile file = exportToPellax(collection, exportTime);
  EXPECT_EQ(file.fileName, "Billing_pellax.json");
  EXPECT_EQ(file.contentType, "application/json");
  const ordered_json json = ordered_json::parse(file.contents);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "type", "id", "name", "description", "items",
                                            "metadata"}));
  EXPECT_EQ(json["version"], "1.0");
  EXPECT_EQ(json["type"], "kestrine_collection");
  EXPECT_EQ(json["metadata"]["exported"], "2026-01-02T03:04:05.123Z");
  // Parsing loses the layout, so the two-space indent is checked on the text itself.
  EXPECT_TRUE(file.contents.starts_with("{\n  \"version\": \"1.0\",\n  \"type\""));

  // With no name the file is called after "collection", and a description that was not set is left
  // out instead of written empty.
  model::Collection bare;
  bare.id = "c";
  EXPECT_EQ(exportToPellax(bare, exportTime).fileName, "collection_pellax.json");
  EXPECT_FALSE(
      ordered_json::parse(exportToPellax(bare, exportTime).contents).contains("description"));
}

TEST(NativeFiles, CollectionRoundTripGivesNewIdsEverywhereAndTheSameTree) {
  const model::Collection source = sampleCollection();
  const std::string text = exportToPellax(source, exportTime).contents;
  auto first = convertImport(text, "unknown");
  auto second = convertImport(text, "kestrine");
  ASSERT_TRUE(first.ok()) << first.message();
  ASSERT_TRUE(second.ok()) << second.message();
  EXPECT_EQ(first->format, "kestrine");
  EXPECT_EQ(first->collection.name, "Billing");
  EXPECT_EQ(first->collection.description, "Invoices");

  ordered_json sourceItems = ordered_json(source)["items"];
  ordered_json importedItems = ordered_json(first->collection)["items"];
  EXPECT_EQ(withoutIds(importedItems), withoutIds(sourceItems));

  std::set<std::string> sourceIds = treeIds(source.items);
  sourceIds.insert(source.id);
  std::set<std::string> firstIds = treeIds(first->collection.items);
  firstIds.insert(first->collection.id);
  std::set<std::string> secondIds = treeIds(second->collection.items);
  secondIds.insert(second->collection.id);
  // Both sides hold 9 ids: the collection, 5 nodes and 3 records. A set drops duplicates, so two
  // nodes with the same new id would make firstIds smaller.
  ASSERT_EQ(firstIds.size(), sourceIds.size());
  for (const std::string& id : firstIds) {
    EXPECT_EQ(sourceIds.count(id), 0U);
    EXPECT_EQ(secondIds.count(id), 0U);  // two imports of one file share nothing
  }
  // This reads the id that stands in the file, whereas the imported collection has been given a
  // new one.
  EXPECT_EQ(importedCollectionId(ordered_json::parse(text)), source.id);
}

TEST(NativeFiles, RequestFileBecomesACollectionOfItsOwn) {
  const model::SavedRequest source = savedRequest("Ping", "https://x.test/ping");
  const ExportFile file = exportRequest(source, exportTime);
  EXPECT_EQ(file.fileName, "Ping_pellax.json");
  const ordered_json json = ordered_json::parse(file.contents);
  EXPECT_EQ(json["type"], "pellax_request");
  EXPECT_EQ(json["request"]["url"], "https://x.test/ping");

  // Detected as a request file, or given as a native collection: the same wrapping.
  for (const char* format : {"unknown", "kestrine", "pellax_request"}) {
    auto result = convertImport(file.contents, format);
    ASSERT_TRUE(result.ok()) << format << ": " << result.message();
    EXPECT_EQ(result->format, "pellax_request");
    // The name is the request's with " Collection" added; the nameless file further down gets a
    // fixed name instead.
    EXPECT_EQ(result->collection.name, "Ping Collection");
    EXPECT_EQ(result->collection.description, "Imported from Pellax request export");
    ASSERT_EQ(result->collection.items.size(), 1U);
    const auto& saved = std::get<model::SavedRequest>(result->collection.items[0]);
    EXPECT_EQ(saved.name, "Ping");
    EXPECT_NE(saved.id, source.id);
    EXPECT_NE(saved.request.id, source.request.id);
    EXPECT_EQ(saved.request.url, source.request.url);
  }
  auto unnamed = convertImport(R"({"type": "pellax_request", "request": {"url": "u"}})", "unknown");
  ASSERT_TRUE(unnamed.ok());
  EXPECT_EQ(unnamed->collection.name, "Imported Request Collection");
  EXPECT_EQ(exportRequest(model::SavedRequest{}, exportTime).fileName, "request_pellax.json");
}

TEST(ConvertImport, PostmanAndCurlInputs) {
  auto postman = convertImport(readDataFile("postman/collection.json"), "unknown");
  ASSERT_TRUE(postman.ok());
  EXPECT_EQ(postman->format, "postman");
  EXPECT_EQ(postman->collection.name, "Shop API");

  auto curl = convertImport(
      "curl https://x.test/a\n\ncurl -X POST https://x.test/b -d 'x=1'\n\ncurl --bogus-flag-x",
      "unknown");
  ASSERT_TRUE(curl.ok());
  EXPECT_EQ(curl->format, "curl");
  EXPECT_EQ(curl->collection.name, "cURL Import");
  EXPECT_EQ(curl->collection.description, "Imported from cURL commands");
  EXPECT_EQ(curl->collection.items.size(), 2U);
  ASSERT_EQ(curl->errors.size(), 1U);
  // The number passes over blank lines: the faulty command stands on the fifth line of the text
  // and is reported as the third.
  EXPECT_EQ(curl->errors[0].line, 3);

  // Upper-case commands are detected, but only lower-case lines are commands.
  auto upper = convertImport(readDataFile("detect/curl_upper.txt"), "unknown");
  ASSERT_TRUE(upper.ok());
  // No command found is still a success, with an empty collection.
  EXPECT_TRUE(upper->collection.items.empty());

  auto list = convertImport(
      ordered_json::parse(R"(["curl https://x.test/1", "curl https://x.test/2"])"), "curl");
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->collection.items.size(), 2U);
}

TEST(ConvertImport, Failures) {
  struct Case {
    const char* text;
    const char* format;
    const char* code;
    const char* message;
  };
  // The code tells where an import stopped: "just words" fails in detection, while "{broken" was
  // named as postman and fails in reading. The "pellax" row has the shape of a native collection,
  // but the named format is not replaced by detection there. The OpenAPI row depends on no
  // converter being installed when this test runs.
  const Case cases[] = {
      {"just words", "unknown", unknownFormatCode, unknownCollectionFileMessage},
      {"{broken", "postman", unreadableCode, conversionFailedMessage},
      {R"({"item": []})", "postman", "INVALID_FORMAT", "Invalid Postman collection format"},
      {R"({"id": "a", "name": "b", "items": []})", "pellax", unknownFormatCode,
       unknownCollectionFileMessage},
      {R"({"openapi": "3.0.0", "paths": {}})", "unknown", openApiUnavailableCode,
       openApiConverterMissingMessage},
  };
  for (const Case& c : cases) {
    auto result = convertImport(c.text, c.format);
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error().code, c.code) << c.text;
    EXPECT_EQ(result.message(), c.message) << c.text;
  }
  // A stored tree of the wrong shape names what was wrong.
  auto bad = convertImport(R"({"id": "a", "name": "b", "items": [{"name": 5, "request": {}}]})",
                           "unknown");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.message().find("name"), std::string::npos) << bad.message();
  // Hand-written trees without ids read, with ids given to every node.
  auto noIds = convertImport(
      R"({"type": "kestrine_collection", "name": "b", "items": [{"name": "F", "items": [{"name": "r", "request": {}}]}]})",
      "unknown");
  ASSERT_TRUE(noIds.ok()) << noIds.message();
  // The folder F and the request r; the collection's own id is not in this list.
  EXPECT_EQ(model::allIds(noIds->collection.items).size(), 2U);
  // A UUID with its hyphens has 36 characters.
  EXPECT_EQ(model::allIds(noIds->collection.items)[1].size(), 36U);
}

TEST(ConvertImport, OpenApiGoesThroughTheInstalledConverter) {
  setOpenApiConverter([](const ordered_json& document) -> Result<model::Collection> {
    model::Collection collection;
    // Only the title is copied, so "Pets" in the result shows that the parsed YAML reached the
    // converter.
    collection.name = document["info"]["title"].get<std::string>();
    return collection;
  });
  auto result = convertImport(readDataFile("detect/openapi.yaml"), "unknown");
  // Removed before the first assertion: a failing ASSERT_TRUE leaves the test at once, and a
  // converter still installed would change what Failures gets for OpenAPI.
  setOpenApiConverter(nullptr);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result->format, "openapi");
  EXPECT_EQ(result->collection.name, "Pets");
}

// --- environments ------------------------------------------------------------------------------

TEST(EnvironmentImport, ConvertsAndValidates) {
  auto native = convertEnvironment(
      R"({"id": "e1", "name": "Dev", "variables": {"a": "1", "s": {"value": "", "type": "secret"}}})",
      "pellax");
  ASSERT_TRUE(native.has_value());
  EXPECT_EQ(native->id, "e1");
  EXPECT_EQ(native->variables.size(), 2U);
  // s counts as secret by its type, even with an empty value, while a is given as bare text.
  EXPECT_EQ(model::secretNames(native->variables), (std::set<std::string>{"s"}));
  EXPECT_TRUE(validateEnvironment(native).valid);

  // Neither id nor name is required: both are filled in, the id with a new one of UUID length.
  auto fallback = convertEnvironment(R"({"variables": {}})", "pellax");
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(fallback->name, "Imported Environment");
  EXPECT_EQ(fallback->id.size(), 36U);

  EXPECT_FALSE(convertEnvironment("{broken", "pellax").has_value());
  // A list is not a value a variable can have, and one such entry refuses the whole environment.
  EXPECT_FALSE(
      convertEnvironment(R"({"name": "x", "variables": {"a": [1]}})", "pellax").has_value());
  // The empty optional of a failed conversion can be passed straight on, and validation turns it
  // into a message.
  EXPECT_EQ(validateEnvironment(std::nullopt).error, "Failed to parse environment");
  EXPECT_EQ(validateEnvironment(ImportedEnvironment{"i", "  ", {}}).error,
            "Environment must have a name");

  auto postman = convertEnvironment(readDataFile("postman/environment.json"), "postman");
  ASSERT_TRUE(postman.has_value());
  EXPECT_EQ(postman->name, "Staging");
}

TEST(EnvironmentImport, FreeNamesIgnoreCase) {
  EXPECT_EQ(nextFreeName("Dev", {"dev"}), "Dev (1)");
  // "Dev" is taken by "dev" and "Dev (1)" by "DEV (1)", so the number goes on to 2; the asked-for
  // spelling is kept.
  EXPECT_EQ(nextFreeName("Dev", {"dev", "DEV (1)"}), "Dev (2)");
  EXPECT_EQ(nextFreeName("Dev", {"Prod"}), "Dev");
}

TEST(EnvironmentExportFile, RedactsThroughTheGuardAndNamesTheFile) {
  model::Environment environment;
  environment.id = "e1";
  environment.name = "My Dev  Env";
  model::setTypedVariable(environment.variables, "base", "https://x.test", "config", "user");
  model::setTypedVariable(environment.variables, "token", "", "secret", "user");
  model::setTypedVariable(environment.variables, "apiKey", "sk-live", "config", "user");
  model::Environment seen;
  auto result = exportEnvironment(environment, [&](const model::Environment& flattened) {
    seen = flattened;
    // This guard changes index 2, which is apiKey because flattening keeps the order base, token,
    // apiKey, and reports a count of 1, which the message further down repeats.
    RedactedEnvironment out{flattened.name, model::flatten(flattened.variables), 1};
    out.variables[2].second = "{{apiKey}}";
    return out;
  });
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(model::isTyped(seen.variables));  // the guard sees plain text
  EXPECT_EQ(result->file.fileName, "my-dev-env-environment.json");
  // Nothing of the types is left in the file: the secret token is written as plain empty text
  // beside base.
  EXPECT_EQ(result->file.contents,
            "{\n  \"id\": \"e1\",\n  \"name\": \"My Dev  Env\",\n  \"variables\": {\n    \"base\": "
            "\"https://x.test\",\n    \"token\": \"\",\n    \"apiKey\": \"{{apiKey}}\"\n  }\n}");
  EXPECT_EQ(environmentExportMessage(result->redactedCount),
            "Environment exported. 1 secret(s) were redacted for safety.");
  EXPECT_EQ(environmentExportMessage(0), "Environment exported successfully");
  // Without a guard the export fails rather than write the values as they are.
  EXPECT_FALSE(exportEnvironment(environment, nullptr).ok());
}

// --- matching ----------------------------------------------------------------------------------

TEST(CollectionMatching, ByIdThenByName) {
  const std::vector<CollectionSummary> existing = {{"a", "API"}, {"b", " api "}, {"c", "Other"}};
  struct Case {
    std::optional<std::string> id;
    const char* name;
    CollectionMatch expected;
  };
  // An id that exists decides alone: "c" wins although the name fits a and b. Otherwise names are
  // compared without case and outer spaces, so "Api" finds "API" and " api ", which are suggested
  // but not chosen, and the id that was looked for stays in the result.
  const Case cases[] = {
      {"c", "API", {"c", "c", "id", {"c"}}},
      {"gone", "Api", {"gone", std::nullopt, std::nullopt, {"a", "b"}}},
      {std::nullopt, "  API", {std::nullopt, std::nullopt, std::nullopt, {"a", "b"}}},
      {std::nullopt, "New", {}},
  };
  for (const Case& c : cases) {
    const CollectionMatch match = matchExistingCollection(c.id, c.name, existing);
    EXPECT_EQ(match, c.expected) << c.name;
    // Suggestions by name are enough for matched(), with no match by id.
    EXPECT_EQ(match.matched(), !c.expected.suggestedIds.empty()) << c.name;
  }
}

}  // namespace
}  // namespace vorlent::io
