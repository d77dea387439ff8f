/*
 * Holds the fast JSON reader to the results of the general one. The same text goes down both
 * routes, and the outcomes are compared at three levels: the parsed tree, the document with its
 * references resolved, and the finished import. Where the fast reader declines a text, parse
 * returns null and the pipeline must still give the general reader's result. Generated ids would
 * spoil such comparisons, so the runs being compared each get a fresh CountingIds.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/json_view.h"
#include "platform/posix_io.h"
#include "specs/spec_normalise.h"
#include "specs/spec_parse.h"
#include "specs/spec_pipeline.h"
#include "specs/spec_refs.h"
#include "specs/spec_semantics.h"
#include "specs/spec_test_support.h"

namespace vorlent::specs {
namespace {

using testing::fixture;

// A null result is a refusal and not necessarily a syntax error: repeated keys and -0 are valid
// JSON, but the two readers would represent them differently. Whatever is taken must give the same
// tree.
TEST(FastJsonReader, TakesOnlyTextsBothReadersReadAlike) {
  struct Case {
    const char* name;
    std::string text;
    bool taken;
  };
  // Sixty nested arrays, put inside an object below, go past the depth of 50 passed to parse.
  std::string deep = std::string(60, '[') + std::string(60, ']');
  const Case cases[] = {
      {"plain object", R"({"a":[1,-2,2.5,true,null,"x"],"b":{}})", true},
      {"escapes and a raw multi-byte text", "{\"a\":\"\\n\\u00e9\\u20ac \xE2\x82\xAC\"}", true},
      {"a big unsigned number", R"({"a":18446744073709551615})", true},
      // The general reader keeps a repeated key's first place with the last value.
      {"repeated key", R"({"a":1,"b":2,"a":3})", false},
      {"repeated key in a big object",
       R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,
           "k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k3":{},"k17":17})",
       false},
      {"repeated key deep down", R"({"a":[{"b":{"c":1,"c":2}}]})", false},
      // "-0" is a signed whole number to the general reader, an unsigned one here.
      {"negative zero", R"({"a":-0})", false},
      {"negative zero at the end of an array", R"({"a":[1,-0]})", false},
      {"negative zero with a fraction", R"({"a":-0.0})", true},
      {"text ending like negative zero", R"({"a":"x-0f"})", true},
      {"surrogate pair", R"({"a":"\ud83d\ude00"})", true},
      {"lone low surrogate", R"({"a":"\udc00"})", false},
      {"short escape", R"({"a":"\u00"})", false},
      {"top-level array", R"([{"a":1}])", true},
      {"too deep", "{\"a\":" + deep + "}", false},
      {"syntax error", R"({"a":1,})", false},
      {"trailing text", R"({"a":1} x)", false},
      {"invalid UTF-8", "{\"a\":\"\xC3\x28\"}", false},
      {"number out of range", R"({"a":1e400})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fast = io::FastJsonDocument::parse(c.text, 50, 0);
    EXPECT_EQ(fast != nullptr, c.taken);
    if (fast) {
      // Dumped text is a stricter test than comparing values, because 1 and 1.0 compare equal as
      // JSON values but are written differently.
      EXPECT_EQ(fast->root().toJson().dump(), Json::parse(c.text).dump());
    }
  }
}

TEST(FastJsonReader, KeepsTheGeneralReadersKindsOfNumber) {
  auto fast =
      io::FastJsonDocument::parse(R"({"u":7,"s":-7,"f":1.5,"big":18446744073709551615})", 50, 0);
  ASSERT_NE(fast, nullptr);
  Json json = fast->root().toJson();
  EXPECT_TRUE(json["u"].is_number_unsigned());
  // is_number_integer is also true for unsigned numbers, so the second check is needed to show
  // that -7 is held as signed.
  EXPECT_TRUE(json["s"].is_number_integer() && !json["s"].is_number_unsigned());
  EXPECT_TRUE(json["f"].is_number_float());
  // 18446744073709551615 is the largest unsigned 64-bit value; it fits no signed integer and would
  // lose digits as a double.
  EXPECT_TRUE(json["big"].is_number_unsigned());
}

// Everything the import takes from a resolved document: the semantic checks and the normalised
// operations.
Json whatTheImportReads(const Json& resolved, const LargeSpecInfo& large) {
  Json out = Json::object();
  out["issues"] = validateSpecSemantics(resolved);
  // Each call starts a new counter, so two calls on equal documents give equal operation ids.
  auto normalised = normaliseSpec(resolved, large, testing::CountingIds{});
  out["spec"] = normalisedSpecJson(normalised.spec);
  out["normaliseIssues"] = normalised.issues;
  return out;
}

TEST(FastJsonReader, ResolvesReferencesAsTheTreeDoes) {
  // Working references are mixed with ones that lead back to themselves (Node and big), name
  // nothing, point to another document or are malformed. In "#/paths/~1a~1{id}/parameters/0" each
  // ~1 is JSON Pointer's escape for a slash, so the path meant is /a/{id}.
  Json document = Json::parse(R"({
    "openapi": "3.1.0",
    "info": {"title": "T", "version": "1"},
    "servers": [{"url": "https://x.test"}],
    "tags": [{"$ref": "#/nowhere"}],
    "x-hooks": {"w": {"$ref": "#/components/examples/big"}},
    "paths": {
      "/a/{id}": {
        "parameters": [{"$ref": "#/components/parameters/Id"}],
        "get": {
          "parameters": [
            {"$ref": "#/components/parameters/Q"},
            {"$ref": "#/components/parameters/d0"},
            {"$ref": "#/paths/~1a~1{id}/parameters/0"},
            {"$ref": "https://remote.test/p.json"},
            {"$ref": "./local.json#/p"},
            {"$ref": "#bad"},
            {"$ref": "not a ref"}
          ],
          "requestBody": {"$ref": "#/components/requestBodies/Body"},
          "responses": {
            "200": {
              "description": "ok",
              "content": {"application/json": {
                "schema": {"$ref": "#/components/schemas/Node"},
                "examples": {
                  "e": {"$ref": "#/components/examples/big"},
                  "m": {"$ref": "#/components/examples/missing"}
                }
              }}
            },
            "404": {"$ref": "#/components/responses/NotFound"}
          }
        },
        "post": {
          "requestBody": {"content": {"application/json": {
            "schema": {"$ref": "#/components/schemas/L4"}
          }}},
          "responses": {"201": {"description": "made"}}
        }
      }
    },
    "components": {
      "parameters": {
        "Id": {"name": "id", "in": "path"},
        "Q": {"name": "q", "in": "query", "schema": {"type": "string"}}
      },
      "requestBodies": {
        "Body": {"required": true, "content": {"application/json": {
          "schema": {"$ref": "#/components/schemas/Node"}
        }}}
      },
      "responses": {
        "NotFound": {"description": "gone", "content": {"application/json": {
          "examples": {"e": {"$ref": "#/components/examples/big"}}
        }}}
      },
      "schemas": {
        "Node": {"properties": {
          "next": {"$ref": "#/components/schemas/Node"},
          "n": {"type": "integer"}
        }}
      },
      "examples": {"big": {"value": {"self": {"$ref": "#/components/examples/big"}}}}
    }
  })");
  // A chain of references longer than the depth limit.
  auto& parameters = document["components"]["parameters"];
  // d0 refers to d1, d1 to d2 and so on, so it takes sixty steps from d0, which the GET operation
  // uses, to the real parameter in d60.
  for (int i = 0; i < 60; ++i) {
    parameters["d" + std::to_string(i)] =
        Json{{"$ref", "#/components/parameters/d" + std::to_string(i + 1)}};
  }
  parameters["d60"] = Json{{"name", "deep"}, {"in", "query"}};
  // Each level refers to the one below ten times.
  auto& schemas = document["components"]["schemas"];
  schemas["L0"] = Json{{"type", "string"}};
  // L4 holds ten L3, each of them ten L2, and so on: fully expanded it has 10 x 10 x 10 x 10 =
  // 10,000 copies of L0. One use of it therefore passes the bound of 5,000 nodes in the cases
  // below, while 2,000,000 is not reached.
  for (int level = 1; level <= 4; ++level) {
    Json properties = Json::object();
    for (int i = 0; i < 10; ++i) {
      properties["p" + std::to_string(i)] =
          Json{{"$ref", "#/components/schemas/L" + std::to_string(level - 1)}};
    }
    schemas["L" + std::to_string(level)] = Json{{"properties", properties}};
  }
  // More paths with the same faults, so that a walk in two halves meets them in both.
  for (int i = 0; i < 3; ++i) {
    document["paths"]["/b" + std::to_string(i) + "/{id}"] = document["paths"]["/a/{id}"];
  }
  // Both readers start from this one text, so a difference can only come from reading or resolving
  // it.
  const std::string text = document.dump();

  struct Case {
    const char* name;
    bool largeMode;
    bool readPartsOnly;
    std::size_t maxExpandedNodes;
    std::size_t maxNesting;
    bool boundReached;
  };
  // The last two cases each lower one bound while the other stays high, so EXPANSION_LIMIT can be
  // traced to the bound being tested.
  const Case cases[] = {
      {"everything expanded", false, false, 2'000'000, 400, false},
      {"read parts only", false, true, 2'000'000, 400, false},
      {"large mode", true, true, 2'000'000, 400, false},
      {"node bound reached", false, true, 5'000, 400, true},
      {"nesting bound reached", false, true, 2'000'000, 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefOptions options;
    options.skipSchemaResolution = c.largeMode;
    options.expandReadPartsOnly = c.readPartsOnly;
    options.responseContentUnread = c.largeMode;
    options.maxExpandedNodes = c.maxExpandedNodes;
    options.maxNesting = c.maxNesting;
    LargeSpecInfo large;
    large.enabled = c.largeMode;

    auto fromTree = resolveSpecRefs(Json::parse(text), options);
    auto fast = io::FastJsonDocument::parse(text, 50, 0);
    ASSERT_NE(fast, nullptr);
    auto fromFast = resolveFastRefs(*fast, options);
    // The lists are compared in order, so the fast walk has to meet the faults in the same
    // sequence as the tree walk.
    EXPECT_EQ(fromFast.issues, fromTree.issues);
    // Two threads over the paths give what one walk gives, the issues in the same order.
    RefOptions halves = options;
    halves.expandInHalvesFromPaths = 2;
    auto inHalves = resolveFastRefs(*fast, halves);
    EXPECT_EQ(inHalves.issues, fromFast.issues);
    EXPECT_EQ(inHalves.resolved, fromFast.resolved);
    EXPECT_NE(testing::findIssue(fromFast.issues, "CIRCULAR_REF"), nullptr);
    EXPECT_EQ(testing::findIssue(fromFast.issues, "EXPANSION_LIMIT") != nullptr, c.boundReached);
    // With only the read parts expanded, the rest of the two documents may differ, so whole trees
    // are compared only when everything is expanded. What the import reads has to match in every
    // case, as checked next.
    if (!c.readPartsOnly) {
      EXPECT_EQ(fromFast.resolved, fromTree.resolved);
    }
    EXPECT_EQ(whatTheImportReads(fromFast.resolved, large).dump(),
              whatTheImportReads(fromTree.resolved, large).dump());
  }
}

// The pipeline reads JSON through the fast reader and YAML through the general one: one
// document in either form imports alike.
TEST(FastJsonReader, AJsonDocumentImportsAsItsYamlForm) {
  const std::string yaml = fixture("petstore3.yaml");
  auto parsed = parseSpecText(yaml);
  ASSERT_TRUE(parsed.valid);
  const std::string json = parsed.data.dump(2);
  // Without this check the JSON might be refused and go through the general reader too, and the
  // comparison below would show nothing about the fast one.
  ASSERT_NE(io::FastJsonDocument::parse(json, 50, 0), nullptr);

  struct Case {
    const char* name;
    std::optional<std::size_t> largeFrom;
  };
  // A threshold of one byte puts the fixture into large mode; without a value the default
  // threshold stays.
  const Case cases[] = {{"normal", std::nullopt}, {"large mode", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PipelineOptions options;
    options.largeSpec.fileSizeBytes = c.largeFrom;
    options.newId = testing::CountingIds{};
    Json fromYaml = pipelineResultJson(runSpecPipeline(yaml, options));
    // The counter is started again so that the second run's operations get the same ids as the
    // first's.
    options.newId = testing::CountingIds{};
    Json fromJson = pipelineResultJson(runSpecPipeline(json, options));
    // Only the size in the large mode notice differs.
    if (c.largeFrom) {
      // The notice is the first issue in both lists, and the YAML and JSON texts differ in length.
      fromYaml["issues"].erase(0);
      fromJson["issues"].erase(0);
    }
    EXPECT_EQ(fromJson.dump(), fromYaml.dump());
  }
}

// A file's text is read where it lies, using its spare capacity as the reader's padding; what
// trimming leaves after the text counts too. The import must be the copy's, and the reader must
// stay inside the string (the sanitizer build checks that).
TEST(FastJsonReader, ATextReadInPlaceImportsAsACopy) {
  auto parsed = parseSpecText(fixture("petstore3.yaml"));
  ASSERT_TRUE(parsed.valid);
  const std::string json = parsed.data.dump(2);
  struct Case {
    const char* name;
    std::string text;
  };
  // Blanks after the text add to what may be read past its end, and the byte order mark makes the
  // JSON start later than the string does.
  const Case cases[] = {
      {"as written", json},
      {"blank lines after", json + "\n\n  \n"},
      {"byte order mark and blanks before", "\xEF\xBB\xBF  " + json},
      {"one line", parsed.data.dump()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string spare;
    // Reserving comes before assigning, so the text is stored in a buffer that already has
    // kReadSpareBytes of room behind it.
    spare.reserve(c.text.size() + platform::posix::kReadSpareBytes);
    spare.assign(c.text);
    PipelineOptions inPlace;
    inPlace.newId = testing::CountingIds{};
    // The bytes allocated behind the text. The other run leaves this option at its default.
    inPlace.readableAfterText = spare.capacity() - spare.size();
    PipelineOptions copied;
    copied.newId = testing::CountingIds{};
    EXPECT_EQ(pipelineResultJson(runSpecPipeline(spare, inPlace)).dump(),
              pipelineResultJson(runSpecPipeline(c.text, copied)).dump());
  }
}

TEST(FastJsonReader, TextsItRefusesImportAsBefore) {
  struct Case {
    const char* name;
    std::string text;
    const char* title;  // nullptr when the import fails
  };
  const Case cases[] = {
      {"repeated key keeps the last value",
       R"({"openapi":"3.1.0","info":{"title":"first","version":"1","title":"last"},"paths":{}})",
       "last"},
      {"surrogate pair",
       R"({"openapi":"3.1.0","info":{"title":"\ud83d\ude00","version":"1"},"paths":{}})",
       "\xF0\x9F\x98\x80"},
      {"broken text", R"({"openapi":"3.1.0","info":{"title":"x",}})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = runSpecPipeline(c.text);
    if (c.title == nullptr) {
      ASSERT_FALSE(result.issues.empty());
      // Broken JSON is reported under the YAML code as well, so callers cannot tell the two
      // formats apart by this code.
      EXPECT_EQ(result.issues[0].code, "INVALID_YAML");
      EXPECT_EQ(result.outcome, SpecOutcome::Failed);
      continue;
    }
    ASSERT_TRUE(result.spec.has_value());
    EXPECT_EQ(result.spec->info["title"], c.title);
  }
}

}  // namespace
}  // namespace vorlent::specs
