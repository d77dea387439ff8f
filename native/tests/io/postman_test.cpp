/*
 * Covers three ways in from Postman: whole collections, a single request and environments. The
 * collection fixture runs its tests twice, once over importPostmanCollection with a parsed
 * document and once over convertImport with the file's text, and a table of texts then compares
 * the two results directly. The collection and single-request imports follow different rules: a
 * collection keeps placeholders and disabled rows as they stand, while a single request has the
 * file's variables filled in and disabled rows left out.
 */
#include "io/postman.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "io/format_detection.h"
#include "io/io_test_support.h"
#include "io/json_view.h"
#include "io/native_formats.h"
#include "model/tree.h"

namespace vorlent::io {
namespace {

using model::FormDataRow;
using model::KeyValueRow;
using model::SavedRequest;
using nlohmann::ordered_json;
using testing::findRequest;
using testing::readDataFile;

// Builds an expected row for comparison as a whole; enabled defaults to true, so a false in the
// tests marks a row that the file disables.
KeyValueRow row(std::string key, std::string value, bool enabled = true) {
  KeyValueRow out;
  out.key = std::move(key);
  out.value = std::move(value);
  out.enabled = enabled;
  return out;
}

FormDataRow formRow(std::string key, std::string value, std::string type, bool enabled = true) {
  FormDataRow out;
  out.key = std::move(key);
  out.value = std::move(value);
  out.type = std::move(type);
  out.enabled = enabled;
  return out;
}

// Collections are read from a document (pasted or already parsed) or from a file's text, which
// takes the fast reader: every case below holds for both.
enum class Reader { document, fileText };

// SetUp imports the same file anew for each test and each Reader, so that no test sees another's
// changes. Its ASSERTs are fatal failures, after which gtest skips the test body; the tests can
// therefore count on an imported collection.
class PostmanCollectionImport : public ::testing::TestWithParam<Reader> {
 protected:
  void SetUp() override {
    const std::string text = readDataFile("postman/collection.json");
    source = ordered_json::parse(text);
    if (GetParam() == Reader::document) {
      auto imported = importPostmanCollection(source);
      ASSERT_TRUE(imported.ok()) << imported.message();
      collection = std::move(imported).value();
    } else {
      // "unknown" brings detection into this path too, so the format is checked before the
      // collection is moved out.
      auto imported = convertImport(text, "unknown");
      ASSERT_TRUE(imported.ok()) << imported.message();
      ASSERT_EQ(imported->format, "postman");
      collection = std::move(imported->collection);
    }
  }

  // Finds a request anywhere in the tree; the first with the name wins, so the names asked for
  // have to be unique in the file. A miss is recorded as a failure and an empty request returned,
  // which lets the caller's checks go on without reading through null.
  const SavedRequest& request(std::string_view name) {
    const SavedRequest* found = findRequest(collection.items, name);
    // EXPECT and not ASSERT, because a fatal gtest assertion returns with no value and this
    // function has to return one.
    EXPECT_NE(found, nullptr) << name;
    // Static, since the reference handed back has to outlive the call.
    static const SavedRequest none;
    return found != nullptr ? *found : none;
  }

  ordered_json source;
  model::Collection collection;
};

TEST_P(PostmanCollectionImport, KeepsTheTreeInFileOrderAndDropsItemsWithoutRequestOrChildren) {
  EXPECT_EQ(collection.name, "Shop API");
  EXPECT_EQ(collection.description, "Orders and users");
  std::vector<std::string> names;
  for (const model::TreeItem& item : collection.items) names.push_back(model::itemName(item));
  EXPECT_EQ(names, (std::vector<std::string>{"Users", "Upload avatar", "Login", "Search", "Notes",
                                             "Empty json"}));
  const auto& folder = std::get<model::Folder>(collection.items[0]);
  EXPECT_EQ(folder.description, "User endpoints");
  ASSERT_EQ(folder.items.size(), 2U);
  EXPECT_EQ(model::itemName(folder.items[1]), "Create user");

  // New ids everywhere, none taken from the file, request records distinct from their items.
  std::set<std::string> ids{collection.id};
  for (const std::string& id : model::allIds(collection.items)) ids.insert(id);
  for (const char* name : {"List users", "Create user", "Search"})
    ids.insert(request(name).request.id);
  // One collection, 8 nodes (six at the top and two in Users) and the 3 request records looked up
  // above. A set drops duplicates, so any id used twice would lower the count.
  EXPECT_EQ(ids.size(), 1U + 8U + 3U);
  EXPECT_EQ(ids.count("5b0c4d1e-0000-4000-8000-000000000001"), 0U);
}

TEST_P(PostmanCollectionImport, KeepsDisabledRowsAsDisabledAndTheRawUrlWithItsQuery) {
  const auto& spec = request("List users").request;
  EXPECT_EQ(spec.method, "GET");
  // draft=1 stays in the URL though its row is disabled, and {{base}} is not filled in.
  EXPECT_EQ(spec.url, "{{base}}/users?page=2&draft=1");
  EXPECT_EQ(spec.headers, (std::vector<KeyValueRow>{row("Accept", "application/json"),
                                                    row("X-Debug", "1", false)}));
  EXPECT_EQ(spec.params, (std::vector<KeyValueRow>{row("page", "2"), row("draft", "1", false)}));
  EXPECT_TRUE(spec.pathParams.empty());
}

TEST_P(PostmanCollectionImport, BuildsUrlsWithoutRawFromHostAndPath) {
  // Labels and segments are joined; the port is not used; text host and path are taken as is.
  EXPECT_EQ(request("Upload avatar").request.url, "http://api.shop.test/avatars/7");
  EXPECT_EQ(request("Login").request.url, "{{host}}/session");
  EXPECT_EQ(request("Create user").request.url, "{{base}}/users");
}

TEST_P(PostmanCollectionImport, MapsEveryBodyMode) {
  struct Case {
    const char* name;
    const char* bodyType;
  };
  for (const Case& c : {Case{"Create user", "json"}, Case{"Upload avatar", "form-data"},
                        Case{"Login", "x-www-form-urlencoded"}, Case{"Search", "none"},
                        Case{"Notes", "raw"}, Case{"Empty json", "json"}}) {
    EXPECT_EQ(request(c.name).request.bodyType, c.bodyType) << c.name;
  }
  EXPECT_EQ(request("Create user").request.body.json, R"({"name": "Ada"})");
  EXPECT_EQ(request("Empty json").request.body.json, "{}");
  EXPECT_EQ(request("Notes").request.body.raw, "[1, 2]");  // JSON text without a language stays raw
  EXPECT_EQ(request("Upload avatar").request.body.formData,
            (std::vector<FormDataRow>{formRow("file", "", "file"), formRow("caption", "me", "text"),
                                      formRow("old", "x", "text", false)}));
  EXPECT_EQ(request("Login").request.body.urlencoded,
            (std::vector<KeyValueRow>{row("user", "ada"), row("remember", "yes", false)}));
  // Type none has to leave nothing of a body behind, so the whole record must equal a new one.
  EXPECT_EQ(request("Search").request.body, model::RequestBody{});
}

TEST_P(PostmanCollectionImport, ReadsAuthParametersAsListOrObject) {
  const auto& bearer = request("List users").request.auth;
  EXPECT_EQ(bearer.type, "bearer");
  EXPECT_EQ(bearer.bearerToken, "{{token}}");

  for (const char* name : {"Create user", "Search"}) {
    const auto& auth = request(name).request.auth;
    EXPECT_EQ(auth.type, "basic") << name;
  }
  EXPECT_EQ(request("Create user").request.auth.basicAuthOrDefault().username, "ada");
  EXPECT_EQ(request("Create user").request.auth.basicAuthOrDefault().password, "pw");
  EXPECT_EQ(request("Search").request.auth.basicAuthOrDefault().username, "u");

  struct ApiKeyCase {
    const char* name;
    const char* key;
    const char* value;
    const char* in;
  };
  // Login shows that an empty key name is let through and that a place other than header or query,
  // here cookie, is kept as it is.
  for (const ApiKeyCase& c :
       {ApiKeyCase{"Upload avatar", "X-Shop-Key", "k-123", "query"},
        ApiKeyCase{"Login", "", "v", "cookie"}, ApiKeyCase{"Notes", "K", "V", "header"}}) {
    const auto& auth = request(c.name).request.auth;
    ASSERT_EQ(auth.type, "apikey") << c.name;
    EXPECT_EQ(auth.apiKeyOrDefault().key, c.key) << c.name;
    EXPECT_EQ(auth.apiKeyOrDefault().value, c.value) << c.name;
    EXPECT_EQ(auth.apiKeyOrDefault().in, c.in) << c.name;
    EXPECT_TRUE(auth.isApiKeyEnabled()) << c.name;  // else request assembly would never send it
  }
  EXPECT_EQ(request("Empty json").request.auth.type, "none");
}

// Without the name function gtest would number the two runs 0 and 1. Test names may hold only
// letters, digits and underscores, hence FileText in one word.
INSTANTIATE_TEST_SUITE_P(Readers, PostmanCollectionImport,
                         ::testing::Values(Reader::document, Reader::fileText),
                         [](const ::testing::TestParamInfo<Reader>& param) {
                           return param.param == Reader::document ? "Document" : "FileText";
                         });

TEST(PostmanCollection, FailsWithoutInfoName) {
  // The name has to be there and be text: no info, an empty info, the number 3 and a top-level
  // list all end in one message.
  for (const char* text :
       {R"({"item": []})", R"({"info": {}, "item": []})", R"({"info": {"name": 3}})", "[]"}) {
    auto result = importPostmanCollection(ordered_json::parse(text));
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.message(), "Invalid Postman collection format");
  }
}

TEST(PostmanCollection, FallbackNamesAndTextRequests) {
  // None of the items has a name, and the request is a bare string, which becomes its URL. What
  // makes an item a folder is its own item list.
  auto result = importPostmanCollection(ordered_json::parse(R"({
    "info": {"name": "C", "description": {"content": "# Doc", "type": "text/markdown"}},
    "item": [{"item": [{"request": "https://x.test/a"}]}]})"));
  ASSERT_TRUE(result.ok());
  const auto& folder = std::get<model::Folder>(result->items.at(0));
  EXPECT_EQ(folder.name, "Untitled Folder");
  const auto& saved = std::get<SavedRequest>(folder.items.at(0));
  EXPECT_EQ(saved.name, "Untitled Request");
  EXPECT_EQ(saved.request.url, "https://x.test/a");
  // A description object passes through unchanged.
  const ordered_json written = *result;
  EXPECT_EQ(written["description"]["type"], "text/markdown");
}

// A file's text goes through the fast reader when it can; whatever it holds, the collection
// must be the one the general reader's document gives.
TEST(PostmanCollection, FileTextReadsAsTheDocumentDoes) {
  // Puts the pieces together as text and not through a JSON value, so that repeated keys and
  // spellings such as -0 or 1e2 reach both readers as written. info goes in before the closing
  // brace of the info object and therefore has to begin with a comma, as the row with a
  // description list does.
  const auto collectionOf = [](std::string_view items, std::string_view info = "") {
    return std::string(R"({"info": {"name": "C", "schema": "postman-collection")") +
           std::string(info) + "}, \"item\": " + std::string(items) + "}";
  };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"repeated keys keep the last value",
       collectionOf(R"([{"name": "a", "name": "b", "request": {"method": "get", "method": "put",
         "url": "u1", "url": {"raw": "u2"}}}])")},
      {"scalars of every kind as values", collectionOf(R"([{"name": "r", "request": {"header": [
         {"key": 1, "value": -0}, {"key": true, "value": 1.0}, {"key": "e", "value": 1e2},
         {"key": "big", "value": 18446744073709551615}, {"key": "neg", "value": -7},
         {"key": "null", "value": null}, {"key": "list", "value": [1]},
         {"key": "off", "value": "x", "disabled": true}, {"key": "odd", "disabled": "yes"}]}}])")},
      {"integer beyond 64 bits (general reader only)",
       collectionOf(R"([{"name": "r", "request": {"header": [
         {"key": "huge", "value": 123456789012345678901234567890}]}}])")},
      {"urls from parts",
       collectionOf(
           R"([{"request": {"url": {"protocol": "https", "host": ["api", 2, {"value": "x"}],
         "path": "p/q", "query": [{"key": "a", "value": 1}, "skipped"]}}},
         {"request": {"url": {"host": "h", "path": [1, true, null, {"value": null}]}}},
         {"request": {"url": {"host": "h"}}}, {"request": {"url": 5}}])")},
      {"bodies and auth", collectionOf(R"([{"request": {"body": {"mode": "raw", "raw": "",
         "options": {"raw": {"language": "json"}}},
         "auth": {"type": "apikey", "apikey": {"key": "K", "value": 2, "in": "query"}}}},
         {"request": {"body": {"mode": "formdata", "formdata": [{"key": "f", "type": "file",
           "src": "/x"}, 3]}, "auth": {"type": "basic", "basic": [{"key": "username",
           "value": "u"}, {"key": "username", "value": "second"}]}}},
         {"request": {"body": {"mode": "urlencoded", "urlencoded": {"not": "a list"}},
           "auth": {"type": "bearer"}}}])")},
      {"descriptions of any shape",
       collectionOf(R"([{"name": "F", "description": {"content": "d", "type": "text/markdown",
         "content": "last", "n": [1, 2.5, -3, {"deep": null}]}, "item": [{"request": "u"}]},
         {"name": "G", "description": "text", "item": []},
         {"name": "H", "description": null, "item": {}}])",
                    R"(, "description": [1, "two"])")},
      {"escapes and text outside ASCII",
       collectionOf(R"([{"name": "caf\u00e9 \ud83d\ude00 \u0000 \"q\" \\", "request": "\/x"}])")},
      {"byte-order mark and stray controls",
       "\xEF\xBB\xBF \x01" + collectionOf(R"([{"name": "a\u0001", "request": {}}])") + "\x02\n"},
      {"items that are no objects", collectionOf(R"([1, "x", null, [], {}])")},
      {"no items", R"({"info": {"name": "C", "schema": "postman-collection"}})"},
      {"folders nested deep", collectionOf("[" +
                                           [] {
                                             // Each folder adds an object and a list, so 100
                                             // folders make 200 levels; with the outer object, its
                                             // item list and the innermost request object the text
                                             // is 203 deep. Both import paths have to get through
                                             // that.
                                             std::string deep;
                                             for (int i = 0; i < 100; ++i)
                                               deep += R"({"name": "f", "item": [)";
                                             deep += R"({"request": "u"})";
                                             for (int i = 0; i < 100; ++i) deep += "]}";
                                             return deep;
                                           }() +
                                           "]")},
      {"name that is no text", R"({"info": {"name": 5, "schema": "postman-collection"}})"},
      {"YAML (general reader only)",
       "info:\n  name: Y\n  schema: postman-collection\nitem:\n  - name: r\n    request: u\n"},
  };
  for (const auto& c : cases) {
    auto fromText = convertImport(c.text, "postman");
    auto document = parseImportText(c.text);
    // Every text has to parse, even where the import then fails, as with the name 5; otherwise
    // there would be no document to compare with.
    ASSERT_TRUE(document.has_value()) << c.name;
    auto fromDocument = importPostmanCollection(*document);
    // Refusals have to agree too, down to code and message. A fatal check, since with only one
    // side successful the lines below would read a value or an error that is not there.
    ASSERT_EQ(fromText.ok(), fromDocument.ok()) << c.name;
    if (!fromText.ok()) {
      EXPECT_EQ(fromText.error().code, fromDocument.error().code) << c.name;
      EXPECT_EQ(fromText.message(), fromDocument.message()) << c.name;
      continue;
    }
    // Ids are taken out because each import makes new ones, so the trees would never be equal with
    // them.
    EXPECT_EQ(testing::withoutIds(ordered_json(fromText->collection)),
              testing::withoutIds(ordered_json(*fromDocument)))
        << c.name;
  }
}

// --- single-request import ---------------------------------------------------------------------

TEST(PostmanSingleRequest, TakesTheFirstRequestDepthFirstAndLeavesDisabledRowsOut) {
  auto result = importPostmanRequest(readDataFile("postman/collection.json"));
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result->method, "GET");
  // {{base}} has been filled in from the file's variables, where the collection import kept it.
  // The raw URL still carries draft=1 although its disabled row is missing from params.
  EXPECT_EQ(result->url, "https://shop.test/users?page=2&draft=1");
  EXPECT_EQ(result->params, (std::vector<KeyValueRow>{row("page", "2")}));
  EXPECT_EQ(result->headers, (std::vector<KeyValueRow>{row("Accept", "application/json")}));
  EXPECT_EQ(result->auth.type, "bearer");
  EXPECT_EQ(result->auth.bearerToken, "{{token}}");
}

TEST(PostmanSingleRequest, ConvertsRequestItems) {
  struct Case {
    const char* label;
    const char* json;
    const char* method;
    const char* url;
    // A raw body counts as json if its text parses as it stands in the file: {"a": 1} does and
    // {"n": {{n}}} does not, so the latter stays raw although it reads {"n": 5} once n is filled
    // in. The collection import differs and leaves JSON text without a language raw.
    const char* bodyType;
    const char* bodyText;  // json or raw, whichever the body type uses
  };
  // Each variable is applied once, in list order. With base first, {{base}}/users becomes
  // {{root}}/v2/users, and the root entry then replaces {{root}}. With root first, there is no
  // {{root}} to replace when its turn comes, and the one that base brings in stays. The port is
  // used here, unlike in the collection import.
  const Case cases[] = {
      {"variables apply in list order",
       R"({"variable": [{"key": "base", "value": "{{root}}/v2"}, {"key": "root", "value": "https://r.test"}],
           "request": {"url": {"raw": "{{base}}/users"}}})",
       "GET", "https://r.test/v2/users", "none", ""},
      {"a placeholder inserted by a later entry stays",
       R"({"variable": [{"key": "root", "value": "https://r.test"}, {"key": "base", "value": "{{root}}/v2"}],
           "request": {"url": {"raw": "{{base}}/users"}}})",
       "GET", "{{root}}/v2/users", "none", ""},
      {"url object without raw gets https and the port",
       R"({"method": "delete", "url": {"host": ["{{host}}"], "port": "8443", "path": ["items", "7"]}})",
       "DELETE", "https://{{host}}:8443/items/7", "none", ""},
      {"unknown method becomes GET", R"({"method": "COPY", "url": "https://x.test"})", "GET",
       "https://x.test", "none", ""},
      {"raw JSON without language becomes json",
       R"({"variable": [{"key": "n", "value": "5"}],
           "request": {"method": "POST", "url": "u", "body": {"mode": "raw", "raw": "{\"n\": {{n}}}"}}})",
       "POST", "u", "raw", "{\"n\": 5}"},
      {"raw JSON text is json",
       R"({"request": {"method": "POST", "url": "u", "body": {"mode": "raw", "raw": "{\"a\": 1}"}}})",
       "POST", "u", "json", "{\"a\": 1}"},
      {"graphql becomes a JSON body",
       R"({"request": {"method": "POST", "url": "u", "body": {"mode": "graphql",
           "graphql": {"query": "{ me }", "variables": "{\"id\": 1}"}}}})",
       "POST", "u", "json",
       "{\n  \"query\": \"{ me }\",\n  \"variables\": {\n    \"id\": 1\n  }\n}"},
      {"graphql without variables",
       R"({"request": {"method": "POST", "url": "u", "body": {"mode": "graphql", "graphql": {"query": "q"}}}})",
       "POST", "u", "json", "{\n  \"query\": \"q\",\n  \"variables\": {}\n}"},
  };
  for (const Case& c : cases) {
    auto result = importPostmanRequest(std::string_view(c.json));
    ASSERT_TRUE(result.ok()) << c.label << ": " << result.message();
    EXPECT_EQ(result->method, c.method) << c.label;
    EXPECT_EQ(result->url, c.url) << c.label;
    EXPECT_EQ(result->bodyType, c.bodyType) << c.label;
    // graphql arrives under json as text with a two-space indent: its variables, given as JSON
    // text, are parsed into an object, and {} takes their place if there are none.
    const std::string& text = result->bodyType == "json" ? result->body.json : result->body.raw;
    if (result->bodyType != "none") {
      EXPECT_EQ(text, c.bodyText) << c.label;
    }
  }
}

TEST(PostmanSingleRequest, KeepsOnlyEnabledFormRowsSubstituted) {
  auto result = importPostmanRequest(std::string_view(R"({
    "variable": [{"key": "who", "value": "ada"}],
    "request": {"method": "POST", "url": "u", "body": {"mode": "urlencoded", "urlencoded": [
      {"key": "user", "value": "{{who}}"}, {"key": "off", "value": "1", "disabled": true}]}}})"));
  ASSERT_TRUE(result.ok());
  // The disabled row is gone, not kept with enabled false as in a collection, and {{who}} has
  // become ada.
  EXPECT_EQ(result->body.urlencoded, (std::vector<KeyValueRow>{row("user", "ada")}));

  result = importPostmanRequest(std::string_view(R"({"request": {"method": "POST", "url": "u",
    "body": {"mode": "formdata", "formdata": [{"key": "f", "type": "file"},
      {"key": "t", "value": "x", "disabled": true}]}}})"));
  ASSERT_TRUE(result.ok());
  // A file row stays though it has no value, since only disabled rows are dropped.
  EXPECT_EQ(result->body.formData, (std::vector<FormDataRow>{formRow("f", "", "file")}));
}

TEST(PostmanSingleRequest, ReadsAuthFromTheListFormOnly) {
  struct Case {
    const char* auth;
    const char* type;
    const char* detail;  // token, username or key
  };
  // The parameters have to be a list here, where a collection may also give an object: {"token":
  // "x"} yields none, and so does an empty bearer list. An API key without a key entry falls back
  // to X-API-Key. {{t}} becomes T1, so auth takes part in the substitution.
  const Case cases[] = {
      {R"({"type": "bearer", "bearer": [{"key": "token", "value": "{{t}}"}]})", "bearer", "T1"},
      {R"({"type": "bearer", "bearer": []})", "none", ""},
      {R"({"type": "bearer", "bearer": {"token": "x"}})", "none", ""},
      {R"({"type": "basic", "basic": [{"key": "username", "value": "{{t}}"}]})", "basic", "T1"},
      {R"({"type": "apikey", "apikey": [{"key": "value", "value": "v"}, {"key": "in", "value": "query"}]})",
       "apikey", "X-API-Key"},
      {R"({"type": "digest", "digest": []})", "none", ""},
  };
  for (const Case& c : cases) {
    const std::string text =
        R"({"variable": [{"key": "t", "value": "T1"}], "request": {"url": "u", "auth": )" +
        std::string(c.auth) + "}}";
    auto result = importPostmanRequest(std::string_view(text));
    ASSERT_TRUE(result.ok()) << c.auth;
    const auto& auth = result->auth;
    EXPECT_EQ(auth.type, c.type) << c.auth;
    if (auth.type == "bearer") {
      EXPECT_EQ(auth.bearerToken, c.detail);
    }
    if (auth.type == "basic") {
      EXPECT_EQ(auth.basicAuthOrDefault().username, c.detail);
    }
    if (auth.type == "apikey") {
      EXPECT_EQ(auth.apiKeyOrDefault().key, c.detail);
      EXPECT_EQ(auth.apiKeyOrDefault().in, "query");
    }
  }
}

TEST(PostmanSingleRequest, Failures) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The two messages about invalid JSON belong to different stages: the first to text that does
  // not parse, the last to a request that parses but whose graphql variables are not JSON text. A
  // collection with only empty folders has a message of its own, apart from input that is neither
  // collection nor request.
  const Case cases[] = {
      {"{not json", "Invalid JSON format. Please paste a valid Postman collection or request."},
      {R"({"info": {"schema": "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
          "item": [{"name": "f", "item": []}]})",
       "No requests found in the Postman collection"},
      {R"({"name": "just a name"})",
       "Invalid Postman format. Expected a collection or request object."},
      {"[1, 2]", "Invalid Postman format. Expected a collection or request object."},
      {R"({"request": {"url": "u", "body": {"mode": "graphql", "graphql": {"query": "q", "variables": "{bad"}}}})",
       "Invalid JSON format. Please paste valid Postman collection JSON."},
  };
  for (const Case& c : cases) {
    auto result = importPostmanRequest(std::string_view(c.text));
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.message(), c.message) << c.text;
  }
}

TEST(PostmanSingleRequest, RecognisesCollectionsBySchema) {
  // The schema text alone decides: "my collection" is enough, while a name and an item list
  // without a schema are not. Text that is not JSON answers false.
  EXPECT_TRUE(isPostmanCollection(std::string_view(R"({"info": {"schema": "my collection"}})")));
  EXPECT_FALSE(isPostmanCollection(std::string_view(R"({"info": {"name": "x"}, "item": []})")));
  EXPECT_FALSE(isPostmanCollection(std::string_view("not json")));
}

// --- environments --------------------------------------------------------------------------------

TEST(PostmanEnvironment, KeepsEnabledNamedValuesAsPlainTextLaterWinning) {
  const ImportedEnvironment env =
      importPostmanEnvironment(ordered_json::parse(readDataFile("postman/environment.json")));
  // An environment keeps the id from its file, unlike a collection's nodes; where the file has
  // none, as below, a new one is made.
  EXPECT_EQ(env.id, "9d5a1f00-0000-4000-8000-0000000000aa");
  EXPECT_EQ(env.name, "Staging");
  // The expected entries hold bare strings, so one imported in the typed form would not be equal.
  EXPECT_EQ(env.variables, (model::Variables{{"base", std::string("https://override.test")},
                                             {"token", std::string("t-1")},
                                             {"plain", std::string("kept")}}));

  const ImportedEnvironment unnamed =
      importPostmanEnvironment(ordered_json::parse(R"({"values": []})"));
  EXPECT_EQ(unnamed.name, "Imported Environment");
  EXPECT_EQ(unnamed.id.size(), 36U);
}

}  // namespace
}  // namespace vorlent::io
