/*
 * Pins down what the quick conversions make of OpenAPI text: whether it is recognized as version
 * 3, which single request its first operation gives, and which collection the whole document
 * gives. The tests are independent and mostly carry small inline documents, with the pet store
 * fixture for folders and nested bodies. Between them they fix the fallbacks for absent or empty
 * values, the exact error messages, and the limits that keep recursive or heavily shared schemas
 * from growing without end.
 */
#include "specs/quick_convert.h"

#include <gtest/gtest.h>

#include <variant>

#include "specs/spec_test_support.h"

namespace vorlent::specs {
namespace {

using testing::fixture;

// The check answers with a plain false for anything unsuitable, including empty text and text that
// is no document at all. An "openapi" key is not enough: the version must be a 3.x one and "paths"
// must be an object, so an empty object passes and an empty array does not.
TEST(IsOpenApi3Text, AcceptsOnlyOpenApi3WithPaths) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {R"({"openapi":"3.0.0","paths":{}})", true},
      {"openapi: 3.1.0\npaths: {}\n", true},
      {"openapi: '2.0'\npaths: {}\n", false},
      {"swagger: '2.0'\npaths: {}\n", false},
      {"openapi: 3.1.0\npaths: []\n", false},
      {"openapi: 3.1.0\npaths: {}\npaths: {}\n", false},  // duplicate key
      {"curl https://x.test", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isOpenApi3Text(c.text), c.expected) << c.text;
}

TEST(FirstOperationToRequest, FillsExampleValues) {
  // References are chained on purpose: the operation's body points to NewPet, whose schema points
  // to Pet, whose parent points to Pet again. The parameter petId is declared on the path rather
  // than on the operation, so it reaches the request only if both levels are read.
  const char* text = R"(openapi: 3.0.0
info: {title: T, version: '1'}
servers:
  - url: https://{region}.api.test/{version}
    variables:
      region: {default: eu}
      version: {default: v2}
components:
  securitySchemes:
    key: {type: apiKey, name: X-Key, in: query}
  parameters:
    Trace: {name: X-Trace, in: header, example: abc}
  requestBodies:
    NewPet:
      content:
        application/json:
          schema: {$ref: '#/components/schemas/Pet'}
  schemas:
    Pet:
      type: object
      properties:
        name: {type: string}
        born: {type: string, format: date}
        age: {type: integer, minimum: 1}
        tags: {type: array, items: {type: string, enum: [a, b]}}
        parent: {$ref: '#/components/schemas/Pet'}
security: [{key: []}]
paths:
  /pets/{petId}:
    parameters:
      - {name: petId, in: path, example: 42}
    post:
      parameters:
        - $ref: '#/components/parameters/Trace'
        - {name: verbose, in: query, schema: {example: true}, deprecated: true}
      requestBody: {$ref: '#/components/requestBodies/NewPet'}
      responses: {}
)";
  auto spec = openApiFirstOperationToRequest(text);
  ASSERT_TRUE(spec) << spec.message();
  EXPECT_EQ(spec->method, "POST");
  EXPECT_EQ(spec->url, "https://eu.api.test/v2/pets/42");
  // The referenced X-Trace parameter comes first, followed by the header for the body's media
  // type.
  ASSERT_EQ(spec->headers.size(), 2u);
  EXPECT_EQ(spec->headers[0].key, "X-Trace");
  EXPECT_EQ(spec->headers[0].value, "abc");
  EXPECT_EQ(spec->headers[1].value, "application/json");
  // Only "verbose" lands here: petId went into the URL and the API key is kept under auth. Its
  // value comes from the example inside the schema, turned into text, and being deprecated leaves
  // it listed but switched off.
  ASSERT_EQ(spec->params.size(), 1u);
  EXPECT_EQ(spec->params[0].value, "true");
  EXPECT_EQ(spec->params[0].enabled, false);
  // Properties without an example get a value from their schema: the type name for "name", a fixed
  // date for the date format, the minimum 1 for "age", and for "tags" an array with one element,
  // the first enum value.
  EXPECT_EQ(spec->bodyType, "json");
  // The self-reference stops instead of recursing forever.
  EXPECT_EQ(Json::parse(spec->body.json), (Json{{"name", "string"},
                                                {"born", "2024-01-01"},
                                                {"age", 1},
                                                {"tags", Json::array({"a"})},
                                                {"parent", nullptr}}));
  // The operation has no security of its own, so the document's list applies. Its entry "key" is
  // looked up under securitySchemes, which supplies the name X-Key and the place, query.
  EXPECT_EQ(spec->auth.type, "apikey");
  EXPECT_EQ(spec->auth.apiKey->key, "X-Key");
  EXPECT_EQ(spec->auth.apiKey->in, "query");
  EXPECT_EQ(spec->auth.apiKey->value, "your-api-key-here");
  // Without the flag request assembly would never send the key.
  EXPECT_EQ(spec->auth.apiKeyEnabled, true);
}

TEST(FirstOperationToRequest, RefusesWhatItCannotConvert) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A path that holds nothing but shared parameters has no operation, so the second document is
  // valid and still gives no request.
  const Case cases[] = {
      {"swagger: '2.0'\npaths: {}\n",
       "Invalid OpenAPI specification. Must be a valid OpenAPI 3.x spec in JSON or YAML format."},
      {"openapi: 3.0.0\npaths:\n  /a: {parameters: []}\n",
       "No operations found in the OpenAPI specification"},
  };
  for (const auto& c : cases) {
    auto spec = openApiFirstOperationToRequest(c.text);
    ASSERT_FALSE(spec);
    EXPECT_EQ(spec.message(), c.error);
  }
  // With no servers listed, the URL starts from kExampleBaseUrl, and an empty security list means
  // no authentication.
  auto noServer = openApiFirstOperationToRequest(
      "openapi: 3.0.0\npaths:\n  /a:\n    trace: {}\n    get:\n      security: []\n");
  ASSERT_TRUE(noServer);
  EXPECT_EQ(noServer->url, std::string(kExampleBaseUrl) + "/a");
  EXPECT_EQ(noServer->auth.type, "none");
}

TEST(OpenApiToCollection, OneRequestPerOperationInFoldersByTag) {
  auto collection = openApiTextToCollection(fixture("petstore3.yaml"));
  ASSERT_TRUE(collection) << collection.message();
  EXPECT_EQ(collection->name, "Pet Store API");
  EXPECT_EQ(collection->description, "Pets and their owners");
  // Must stop the test on a mismatch, since items[0] and items[2] are indexed below. The std::get
  // calls also check the kind of item, as they throw when a folder stands where a request is
  // expected or the reverse.
  ASSERT_EQ(collection->items.size(), 3u);  // folders pets, users, then the untagged request
  const auto& pets = std::get<model::Folder>(collection->items[0]);
  EXPECT_EQ(pets.name, "pets");
  ASSERT_EQ(pets.items.size(), 2u);
  const auto& list = std::get<model::SavedRequest>(pets.items[0]);
  EXPECT_EQ(list.name, "List all pets");
  EXPECT_EQ(list.request.url, "https://api.pets.test/v1/pets");
  ASSERT_EQ(list.request.params.size(), 2u);
  EXPECT_EQ(list.request.params[0].value, "5");
  const auto& create = std::get<model::SavedRequest>(pets.items[1]);
  EXPECT_EQ(create.request.bodyType, "json");
  // Pet -> Owner -> Pet: the self-reference ends in an empty object.
  Json body = Json::parse(create.request.body.json);
  // The owner's list keeps one element for the cut-off Pet. The first-operation conversion tested
  // above ends the same kind of recursion with null instead.
  EXPECT_EQ(body["owner"]["pets"], Json::array({Json::object()}));
  EXPECT_EQ(body["status"], "available");
  EXPECT_EQ(create.request.auth.type, "none");
  const auto& byId = std::get<model::SavedRequest>(collection->items[2]);
  EXPECT_EQ(byId.name, "showPetById");
}

TEST(QuickConversions, SharedSchemasReferredToManyTimesOverStayBounded) {
  // Nine levels of ten references each: 10^9 leaves if every reference were expanded.
  std::string text = "openapi: 3.0.0\ncomponents:\n  schemas:\n    L0: {type: string}\n";
  // Writes L1 to L9, each with p0 to p9 pointing one level down, so 90 reference lines are enough
  // to describe the huge tree.
  for (int level = 1; level <= 9; ++level) {
    text += "    L" + std::to_string(level) + ":\n      type: object\n      properties:\n";
    for (int i = 0; i < 10; ++i) {
      text += "        p" + std::to_string(i) + ": {$ref: '#/components/schemas/L" +
              std::to_string(level - 1) + "'}\n";
    }
  }
  text +=
      "paths:\n  /a:\n    post:\n      requestBody:\n        content:\n"
      "          application/json:\n            schema: {$ref: '#/components/schemas/L9'}\n";
  auto request = openApiFirstOperationToRequest(text);
  ASSERT_TRUE(request) << request.message();
  // A full expansion could not fit: 10^9 leaves of even one byte each would be a hundred times
  // this limit.
  EXPECT_LT(request->body.json.size(), 10'000'000u);
  auto collection = openApiTextToCollection(text);
  ASSERT_TRUE(collection) << collection.message();
}

// An empty string counts as absent. The name is the summary, then the operationId, then method and
// path: post and put end at "POST /deep" and "PUT /deep", while patch stops at its operationId.
TEST(OpenApiToCollection, EmptyNamesFallBackToTheDefaults) {
  auto collection = openApiTextToCollection(R"(openapi: 3.0.0
info: {title: '', version: '1'}
paths:
  /deep:
    post: {summary: '', responses: {}}
    put: {summary: '', operationId: '', responses: {}}
    patch: {summary: '', operationId: patchDeep, responses: {}}
)");
  ASSERT_TRUE(collection) << collection.message();
  EXPECT_EQ(collection->name, "OpenAPI Import");
  std::vector<std::string> names;
  for (const auto& item : collection->items)
    names.push_back(std::get<model::SavedRequest>(item).name);
  EXPECT_EQ(names, (std::vector<std::string>{"POST /deep", "PUT /deep", "patchDeep"}));
}

// A missing "openapi", a missing "paths" and a top-level array share one message. An empty "paths"
// object is accepted and gives a collection without items.
TEST(OpenApiToCollection, RefusesDocumentsWithoutOpenapiAndPaths) {
  for (const char* text : {"swagger: '2.0'\npaths: {}\n", "openapi: 3.0.0\n", "- a\n"}) {
    auto collection = openApiTextToCollection(text);
    ASSERT_FALSE(collection) << text;
    EXPECT_EQ(collection.message(), "Invalid OpenAPI specification format");
  }
  auto bare = openApiTextToCollection("openapi: 3.0.0\npaths: {}\n");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->name, "OpenAPI Import");
  EXPECT_TRUE(bare->items.empty());
}

}  // namespace
}  // namespace vorlent::specs
