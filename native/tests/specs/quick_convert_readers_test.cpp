/*
 * Checks that an OpenAPI document becomes the same collection whichever reader and entry point
 * handle it. Comparisons go through exportedShape, which writes the collection as export JSON and
 * lets numberIds replace the fresh ids, so that whole results can be compared at once. The first
 * test compares with a stored file, the second takes the parsed tree's result as the reference,
 * and the third feeds text that readFastJson declines and checks that the outcome matches the
 * general reader's.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/json_view.h"
#include "io/native_formats.h"
#include "specs/import_hook.h"
#include "specs/quick_convert.h"
#include "specs/spec_parse.h"
#include "specs/spec_test_support.h"

namespace vorlent::specs {
namespace {

using testing::fixture;

// Ids are new on every conversion; they are numbered in the order they appear so that two
// conversions, or a conversion and a file, can be compared whole.
void numberIds(Json& value, int& next) {
  // The counter is passed by reference through the whole recursion, so numbering runs on across
  // branches: the first id met becomes id-0 and the next id-1, even when it sits deeper or in a
  // sibling.
  if (value.is_array()) {
    for (auto& element : value) numberIds(element, next);
    return;
  }
  if (!value.is_object()) return;
  for (auto& [key, member] : value.items()) {
    // A string under the key "id" is replaced. An "id" holding an object or array goes to the
    // other branch and is searched like any other member, and a number there stays as it is.
    if (key == "id" && member.is_string()) {
      member = "id-" + std::to_string(next++);
    } else {
      numberIds(member, next);
    }
  }
}

// The collection as its export file, with fixed ids and time.
Json exportedShape(const model::Collection& collection) {
  // A default time_point is the clock's epoch, the same on every run. With the current time, the
  // text would never match a stored file.
  Json file = Json::parse(io::nativeCollectionText(collection, io::Clock::time_point{}));
  int next = 0;
  numberIds(file, next);
  return file;
}

// A refusal becomes an object with the message under "error". Two readers that both refuse a
// document must therefore give the same message to compare equal, and a mismatch with an expected
// file prints the reason.
Json exportedShape(const Result<model::Collection>& collection) {
  if (!collection) return Json{{"error", collection.message()}};
  return exportedShape(*collection);
}

// The same document as JSON text, which the fast reader takes.
std::string asJsonText(std::string_view yaml) {
  // ASSERT returns without a value, which a function returning a string does not allow, so a
  // failed parse is recorded here and the code carries on.
  auto parsed = parseJsonOrYaml(yaml, false);
  EXPECT_TRUE(parsed.ok) << parsed.error;
  return parsed.data.dump(1);
}

// The fixture is tried as YAML and as JSON, and each text goes through the direct call and two
// import formats: six comparisons with one expected file.
TEST(OpenApiToCollection, FixturesConvertToTheirExpectedFilesThroughEveryEntry) {
  installOpenApiConverter();
  struct Case {
    const char* document;
    const char* expected;
  };
  const Case cases[] = {{"petstore3.yaml", "petstore3.collection.json"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const Json expected = Json::parse(fixture(c.expected));
    const std::string yaml = fixture(c.document);
    const std::string json = asJsonText(yaml);
    // Without this check the JSON text could silently fall back to the general reader, and the
    // loop below would pass without the fast reader having run at all.
    ASSERT_NE(readFastJson(json), nullptr);
    for (const std::string* text : {&yaml, &json}) {
      EXPECT_EQ(exportedShape(openApiTextToCollection(*text)), expected);
      // Under "unknown" the importer has to recognize the document by itself, yet it must report
      // "openapi" and build the same collection as when the format is named.
      for (const char* format : {"openapi", "unknown"}) {
        auto imported = io::convertImport(*text, format);
        ASSERT_TRUE(imported) << imported.message();
        EXPECT_EQ(imported->format, "openapi");
        EXPECT_EQ(exportedShape(imported->collection), expected) << format;
      }
    }
  }
}

// Every shape the conversion reads, and the odd ones it must pass over: both readers' views
// of the document must give the same collection.
TEST(OpenApiToCollection, TreeAndFastReaderGiveTheSameCollection) {
  // Members of the wrong type sit beside valid ones: "servers" as an object, "paths" as an array,
  // a number where an operation belongs. The examples include 18446744073709551615, the largest
  // unsigned 64-bit value, which a signed integer cannot hold, as well as a negative number, a
  // fraction and null. In the last document Pet and Owner refer to each other, Self refers to
  // itself, Missing does not exist, and "a~1b" is the pointer spelling of the key "a/b". New
  // entries must be valid JSON, as both parsers have to accept them.
  const char* documents[] = {
      R"({"openapi": "3.0.0", "paths": {}})",
      R"({"openapi": "3.0.0", "paths": []})",
      R"({"openapi": "3.0.0"})",
      R"({"paths": {}})",
      R"([1, 2])",
      R"({"openapi": "3.0.0", "info": {"title": "", "description": "d"}, "servers": {"url": "x"},
          "paths": {"/a": {"get": {}}}})",
      R"({"openapi": "3.0.0", "info": {"title": 5}, "servers": [],
          "paths": {"/a": {"get": {"summary": ""}}}})",
      R"({"openapi": "3.0.0", "info": "t", "servers": [{"url": 5}, {"url": "https://b.test"}],
          "paths": {"/a": {"get": {"operationId": "op"}}}})",
      R"({"openapi": "3.0.0", "servers": [{"url": "https://a.test/v1"}],
          "paths": {"/a": 5, "/b": {"get": 5, "trace": {}, "parameters": [],
                                   "post": {"summary": "s", "operationId": "o"}},
                    "/c/{id}": {"head": {}, "options": {}, "delete": {}, "patch": {}}}})",
      R"({"openapi": "3.0.0", "paths": {"/a": {"get": {"tags": {"a": 1}}, "put": {"tags": []},
          "post": {"tags": [5, "x"]}, "patch": {"tags": ["x"]}, "delete": {"tags": ["y", "x"]},
          "head": {"tags": ["x"]}}}})",
      R"({"openapi": "3.0.0", "paths": {"/a": {"get": {"parameters": {"in": "query"}}},
          "/b": {"get": {"parameters": [5, {"in": "query"}, {"name": "n"},
            {"in": "query", "name": "q", "example": {"a": [1, 2.5]}},
            {"in": "query", "name": "r", "example": null, "deprecated": true},
            {"in": "header", "name": "h", "example": 18446744073709551615},
            {"in": "header", "name": "g", "example": -3, "deprecated": "yes"},
            {"in": "query", "name": "t", "example": true},
            {"in": "cookie", "name": "c", "example": "v"},
            {"in": "path", "name": "p", "example": "v"}]}}}})",
      R"({"openapi": "3.0.0", "paths": {"/a": {
          "get": {"requestBody": {"content": {"application/json": {"example": {"x": 1}}}}},
          "post": {"requestBody": {"content": {"application/json": {"example": [1, "a", null]}}}},
          "put": {"requestBody": {"content": {"text/plain": {"example": 12.5}}}},
          "patch": {"requestBody": {"content": {"text/plain": {}, "application/xml": {}}}}}}})",
      R"({"openapi": "3.0.0",
          "components": {"schemas": {
            "Pet": {"type": "object", "properties": {
              "name": {"type": "string"}, "kind": {"type": "string", "enum": ["cat", "dog"]},
              "odd": {"type": "string", "enum": {"a": "b"}}, "none": {"type": "string", "enum": []},
              "age": {"type": "integer", "minimum": 3}, "weight": {"type": "number"},
              "alive": {"type": "boolean"}, "born": {"type": "string", "format": "date"},
              "owner": {"$ref": "#/components/schemas/Owner"},
              "tags": {"type": "array", "items": {"$ref": "#/components/schemas/Tag"}},
              "list": {"type": "array"}, "given": {"type": "string", "example": "G"},
              "fallback": {"default": {"d": 1}}, "mixed": {"allOf": [{"type": "string"}]},
              "choice": {"oneOf": [{"type": "integer"}]}, "plain": {"properties": {"x": {}}},
              "broken": {"$ref": "#/components/schemas/Missing"},
              "first": {"$ref": "#/components/list/0"}, "slash": {"$ref": "#/components/a~1b"},
              "chain": {"$ref": "#/components/schemas/Alias"}, "props": {"properties": 5},
              "notObject": 7}},
            "Owner": {"type": "object", "properties": {"pet": {"$ref": "#/components/schemas/Pet"}}},
            "Tag": {"type": "object", "properties": {"label": {"type": "string"}}},
            "Alias": {"$ref": "#/components/schemas/Tag"},
            "Self": {"$ref": "#/components/schemas/Self"}},
          "list": [{"type": "string", "enum": ["first"]}], "a/b": {"type": "integer"}},
          "paths": {"/pets": {
            "post": {"requestBody": {"content": {"application/json": {
              "schema": {"$ref": "#/components/schemas/Pet"}}}}},
            "put": {"requestBody": {"content": {"application/json": {
              "schema": {"$ref": "#/components/schemas/Self"}}}}},
            "patch": {"requestBody": {"content": {"application/json": {
              "schema": {"type": "array", "items": {"$ref": "#/components/schemas/Owner"}}}}}}}}})",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    const Json tree = Json::parse(document);
    auto fast = io::FastJsonDocument::parse(document, 200, 0);
    ASSERT_NE(fast, nullptr);
    // No expected value is written down: the tree's result is the reference, whether it is a
    // collection or an error object. The test proves agreement between the readers, not that the
    // collection is right.
    const Json fromTree = exportedShape(openApiToCollection(tree));
    EXPECT_EQ(exportedShape(openApiToCollection(fast->root())), fromTree);
    EXPECT_EQ(exportedShape(openApiTextToCollection(document)), fromTree);
  }
}

// Text the fast reader leaves alone falls to the general reader, which decides as before.
TEST(OpenApiToCollection, TextTheFastReaderRefusesIsReadAsBefore) {
  struct Case {
    std::string text;
    bool converts;
  };
  // Repeated keys, a negative zero, 300 nested arrays and YAML are all declined by the fast
  // reader. The general reader still accepts three of them; the deep nesting fails there too,
  // which is why converts is false for it.
  const Case cases[] = {
      {R"({"openapi": "3.0.0", "paths": {"/a": {"get": {}}}, "paths": {}})", true},  // repeated
      {R"({"openapi": "3.0.0", "paths": {"/a": {"get": {"parameters": [
          {"in": "query", "name": "z", "example": -0}]}}}})",
       true},
      {R"({"openapi": "3.0.0", "paths": {}, "x": )" + std::string(300, '[') +
           std::string(300, ']') + "}",
       false},
      {"openapi: 3.0.0\npaths:\n  /a:\n    get: {}\n", true},
  };
  for (const auto& c : cases) {
    // The cut keeps the trace short, since the nested case alone holds 600 brackets.
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(readFastJson(c.text), nullptr);
    auto collection = openApiTextToCollection(c.text);
    auto parsed = parseJsonOrYaml(c.text, false);
    // Both results are asserted before use, because the branches below read the collection and
    // parsed.data on success, or the two error texts on failure.
    ASSERT_EQ(bool(collection), c.converts) << collection.message();
    ASSERT_EQ(parsed.ok, c.converts);
    if (c.converts) {
      EXPECT_EQ(exportedShape(collection), exportedShape(openApiToCollection(parsed.data)));
    } else {
      // The message is a fixed prefix plus the general parser's own error, so users see that
      // parser's reason and nothing about the fast reader having declined first.
      EXPECT_EQ(collection.message(), "OpenAPI parsing error: " + parsed.error);
    }
  }
}

}  // namespace
}  // namespace vorlent::specs
