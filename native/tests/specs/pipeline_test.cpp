/*
 * Runs whole documents through runSpecPipeline and checks the outcome, the operation counts, the
 * ordered issue list and the resulting spec. Texts are built inline or loaded as fixtures, and
 * PipelineOptions lowers a limit or fixes the ids where a test needs it. Several tests build small
 * texts whose references would expand enormously, to show that the node budget stops the work and
 * still leaves a result. The Swagger 2 tests check the converter's JSON text and its warnings, and
 * feed that text back into the pipeline to show that it is accepted.
 */
#include <gtest/gtest.h>

#include "specs/spec_pipeline.h"
#include "specs/spec_test_support.h"
#include "specs/swagger2_convert.h"

namespace vorlent::specs {
namespace {

using testing::fixture;
using testing::issueKeys;

TEST(RunSpecPipeline, DecidesTheOutcomeFromTheIssues) {
  struct Case {
    const char* name;
    std::string text;
    SpecOutcome outcome;
    std::int64_t total;
  };
  // The pieces are joined per case so that one thing differs at a time. Leaving out servers costs
  // a warning, which is why the case meant to be Ok includes it.
  const std::string head = "openapi: 3.1.0\ninfo: {title: T, version: '1'}\n";
  const std::string servers = "servers: [{url: 'https://x.test'}]\n";
  const std::string op = "paths:\n  /a:\n    get: {operationId: a, summary: s, responses: {}}\n";
  // An operation without operationId and summary still ends as Ok, since info issues do not lower
  // the outcome. An error lowers it to OkWithWarnings while an operation remains, and to Failed
  // when none does.
  const Case cases[] = {
      {"empty", "", SpecOutcome::Failed, 0},
      {"syntax error", "{\"openapi\": ", SpecOutcome::Failed, 0},
      {"swagger", "swagger: '2.0'\n", SpecOutcome::Failed, 0},
      {"structure error", "openapi: 3.1.0\npaths: {}\n", SpecOutcome::Failed, 0},
      {"clean", head + servers + op, SpecOutcome::Ok, 1},
      {"only info issues", head + servers + "paths:\n  /a:\n    get: {responses: {}}\n",
       SpecOutcome::Ok, 1},
      {"3.0 warns", "openapi: 3.0.1\ninfo: {title: T, version: '1'}\n" + servers + op,
       SpecOutcome::OkWithWarnings, 1},
      {"no operations", head + "paths: {}\n", SpecOutcome::OkWithWarnings, 0},
      // Errors that leave operations usable still flag the result.
      {"error with usable operations",
       head + servers +
           "paths:\n  /u/{id}:\n    get: {operationId: a, summary: s, responses: {}}\n",
       SpecOutcome::OkWithWarnings, 1},
      {"error and no operations", head + servers + "paths:\n  nope: {}\n", SpecOutcome::Failed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = runSpecPipeline(c.text);
    // Comparing names instead of enum values makes a failed check print something readable.
    EXPECT_EQ(outcomeName(result.outcome), outcomeName(c.outcome));
    EXPECT_EQ(result.stats.totalOperations, c.total);
    // None of these cases blocks an operation, so the usable count must equal the total.
    EXPECT_EQ(result.stats.usableOperations, c.total);
    EXPECT_EQ(result.stats.blockedOperations, 0);
    // A spec is present exactly when the outcome is not Failed, so callers can test either one.
    EXPECT_EQ(result.spec.has_value(), c.outcome != SpecOutcome::Failed);
  }
}

TEST(RunSpecPipeline, EmptyPathsWithoutServersGiveExactlyTwoWarnings) {
  auto result = runSpecPipeline("openapi: 3.1.0\ninfo: {title: T, version: '1'}\npaths: {}\n");
  // Comparing the full list fixes the order of the two warnings and rules out any third issue.
  EXPECT_EQ(issueKeys(result.issues),
            (std::vector<std::string>{"warning:EMPTY_PATHS", "warning:MISSING_SERVERS"}));
  EXPECT_EQ(result.outcome, SpecOutcome::OkWithWarnings);
}

TEST(RunSpecPipeline, KeepsIssuesInTheOrderFoundAndResolvesBeforeNormalising) {
  auto result = runSpecPipeline(fixture("petstore3.yaml"));
  ASSERT_TRUE(result.spec.has_value());
  EXPECT_EQ(result.outcome, SpecOutcome::OkWithWarnings);
  // Owner.pets refers back to Pet: one warning in the component and more where it is used.
  ASSERT_NE(testing::findIssue(result.issues, "CIRCULAR_REF"), nullptr);
  EXPECT_EQ(result.stats.totalOperations, 4);
  const auto& ops = result.spec->operations;
  EXPECT_EQ(ops[0]["method"], "GET");
  EXPECT_EQ(ops[1]["method"], "POST");
  // The path walks from the request body straight into Pet's owner and back to pets, which works
  // only if references were expanded before the operations were built. Where the cycle closes, the
  // repeated Pet is replaced by an empty object.
  EXPECT_EQ(ops[1]["requestBody"]["content"]["application/json"]["schema"]["properties"]["owner"]
               ["properties"]["pets"]["items"],
            Json::object());
}

TEST(RunSpecPipeline, LargeDocumentsSwitchToLargeSpecMode) {
  std::string text =
      "openapi: 3.1.0\ninfo: {title: Big, version: '1'}\n"
      "servers: [{url: 'https://x.test'}]\npaths:\n"
      "  /a:\n    get:\n      operationId: a\n      summary: s\n"
      "      description: " +
      std::string(3000, 'd') +
      "\n      responses:\n        '200':\n          description: ok\n"
      "          content: {application/json: {schema: {type: string}}}\n";
  // A trailing YAML comment pads the text without changing its content. With the two leading
  // characters and the line break it comes to 6,291,456 + 3 bytes, which the message rounds to 6.0
  // MB.
  text += "# " + std::string(6 * 1024 * 1024 - text.size(), 'x') + "\n";
  auto result = runSpecPipeline(text);
  ASSERT_FALSE(result.issues.empty());
  EXPECT_EQ(result.issues[0].code, "LARGE_SPEC_MODE");
  EXPECT_EQ(result.issues[0].level, IssueLevel::Info);
  EXPECT_EQ(result.issues[0].message,
            "Large Spec Mode enabled (6.0 MB). Descriptions truncated, schemas simplified for "
            "memory efficiency.");
  ASSERT_TRUE(result.spec.has_value());
  const auto& op = result.spec->operations.at(0);
  // The 3,000 characters are cut to 1,997 plus three dots, so the limit of 2,000 includes the
  // dots.
  EXPECT_EQ(op["description"].get<std::string>().size(), 2000u);
  EXPECT_TRUE(op["description"].get<std::string>().ends_with("..."));
  // The response itself survives in this mode, but its content, and with it the schema, is
  // dropped.
  EXPECT_FALSE(op["responses"]["200"].contains("content"));
}

TEST(CutDescription, CountsCharactersNotBytes) {
  const std::string euro = "\xE2\x82\xAC";  // one character, three bytes
  std::string euros;
  for (int i = 0; i < 6; ++i) euros += euro;
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxLength;
    std::string expected;
  };
  // The limit includes the dots: six letters with a limit of 5 keep two and add three. Six euro
  // signs are 18 bytes but six characters, so a limit of 6 leaves them whole and a limit of 5
  // keeps two signs, or six bytes, before the dots.
  const Case cases[] = {
      {"short", "abc", 5, "abc"},
      {"exactly the limit", "abcde", 5, "abcde"},
      {"one over", "abcdef", 5, "ab..."},
      {"more bytes than the limit, not more characters", euros, 6, euros},
      {"cut between characters", euros, 5, euro + euro + "..."},
      {"empty", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cutDescription(c.text, c.maxLength), c.expected);
  }
}

TEST(RunSpecPipeline, AReferenceBombEndsWithAReportInsteadOfExhaustingMemory) {
  std::string text =
      "openapi: 3.1.0\ninfo: {title: Bomb, version: '1'}\nservers: [{url: 'https://x.test'}]\n"
      "components:\n  schemas:\n    L0: {type: string}\n";
  // Each schema refers to the one below it ten times, starting from the plain string L0, so
  // expanding L9 in full would give 10^9 copies of L0 from about a hundred short lines.
  for (int level = 1; level <= 9; ++level) {
    text += "    L" + std::to_string(level) + ":\n      properties:\n";
    for (int i = 0; i < 10; ++i) {
      text += "        p" + std::to_string(i) + ": {$ref: '#/components/schemas/L" +
              std::to_string(level - 1) + "'}\n";
    }
  }
  text +=
      "paths:\n  /a:\n    post:\n      operationId: a\n      summary: s\n      responses: {}\n"
      "      requestBody:\n        content:\n          application/json:\n"
      "            schema: {$ref: '#/components/schemas/L9'}\n";
  PipelineOptions options;
  // A low budget makes the limit trip early, whatever budget the text's size would give.
  options.maxExpandedNodes = 100'000;
  auto result = runSpecPipeline(text, options);
  const auto* limit = testing::findIssue(result.issues, "EXPANSION_LIMIT");
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->level, IssueLevel::Error);
  // Hitting the limit is an error, yet the operation stays in the result.
  EXPECT_EQ(result.stats.totalOperations, 1);
}

// S0 refers to S1 twice, S1 to S2 twice, ... down to S30: a few kilobytes of text that would
// expand to 2^30 copies.
std::string fanOfSchemas() {
  std::string text =
      "openapi: 3.1.0\ninfo: {title: Fan, version: '1'}\nservers: [{url: 'https://x.test'}]\n"
      "paths:\n  /deep:\n    post:\n      operationId: deep\n      summary: s\n"
      "      responses: {}\n      requestBody:\n        content:\n          application/json:\n"
      "            schema: {$ref: '#/components/schemas/S0'}\ncomponents:\n  schemas:\n";
  // Levels 0 to 29 each point twice at the next level, and S30, added after the loop, ends the
  // chain.
  for (int level = 0; level < 30; ++level) {
    std::string next = "{$ref: '#/components/schemas/S" + std::to_string(level + 1) + "'}";
    text += "    S" + std::to_string(level) + ": {type: object, properties: {a: " + next +
            ", b: " + next + "}}\n";
  }
  return text + "    S30: {type: string, format: uuid}\n";
}

TEST(RunSpecPipeline, ExpansionOfAFanOfSchemasIsBoundedByTheTextsSize) {
  const std::string yaml = fanOfSchemas();
  // Guards the premise of the test: the text must stay so small that the minimum budget applies,
  // which the issue message is checked for below.
  ASSERT_LT(yaml.size(), 4096u);
  // Writing the parsed YAML back as JSON gives the same document in the other syntax, so both
  // readers meet the same fan.
  const std::string json = Json(parseSpecText(yaml).data).dump();
  for (const std::string* text : {&yaml, &json}) {
    SCOPED_TRACE(text == &yaml ? "yaml" : "json");
    auto result = runSpecPipeline(*text);
    ASSERT_NE(result.outcome, SpecOutcome::Failed);
    EXPECT_EQ(result.stats.usableOperations, 1);
    const auto* limit = testing::findIssue(result.issues, "EXPANSION_LIMIT");
    ASSERT_NE(limit, nullptr);
    EXPECT_NE(limit->message.find(std::to_string(kMinExpandedNodes) + " nodes"), std::string::npos);
    const std::string reply = pipelineResultJson(result).dump();
    // The bound on the reply shows that the cut reaches the output and not just the issue list.
    // The search below is for exact text, so it also depends on type being written before $ref.
    EXPECT_LT(reply.size(), 1'000'000u);
    // What was cut is marked as the index marks a cut schema, keeping what it says of itself.
    EXPECT_NE(reply.find(R"({"type":"object","$ref":"__truncated__"})"), std::string::npos);
  }
}

TEST(RunSpecPipeline, TheExpansionBoundGrowsWithTheText) {
  // Empty and small texts get the fixed minimum, so a short document that reuses its schemas
  // normally is not cut; at four million bytes the budget is proportional to the size.
  EXPECT_EQ(expansionBudget(0), kMinExpandedNodes);
  EXPECT_EQ(expansionBudget(3'000), kMinExpandedNodes);
  EXPECT_EQ(expansionBudget(4'000'000), 4'000'000 * kExpandedNodesPerTextByte);
}

TEST(RunSpecPipeline, HugeNumbersImportFromJsonAsFromYaml) {
  const std::string yaml =
      "openapi: 3.1.0\ninfo: {title: T, version: '1'}\nservers: [{url: 'https://x.test'}]\n"
      "paths:\n  /a:\n    get:\n      operationId: a\n      summary: s\n      responses: {}\n"
      "      parameters:\n        - {name: n, in: query, schema: {type: number, maximum: 1e400, "
      "minimum: -1e400}}\n";
  const std::string json = R"({"openapi": "3.1.0", "info": {"title": "T", "version": "1"},
    "servers": [{"url": "https://x.test"}],
    "paths": {"/a": {"get": {"operationId": "a", "summary": "s", "responses": {},
      "parameters": [{"name": "n", "in": "query",
        "schema": {"type": "number", "maximum": 1e400, "minimum": -1e400}}]}}}})";
  PipelineOptions options;
  // The results are compared as text, so ids must be the same in both runs; a constant generator
  // takes them out of the comparison.
  options.newId = [] { return std::string("id"); };
  auto fromYaml = runSpecPipeline(yaml, options);
  auto fromJson = runSpecPipeline(json, options);
  ASSERT_EQ(fromJson.outcome, SpecOutcome::Ok) << issueKeys(fromJson.issues).size();
  EXPECT_EQ(pipelineResultJson(fromJson).dump(), pipelineResultJson(fromYaml).dump());
}

TEST(ConvertSwagger2, ConvertedTextPassesThePipeline) {
  auto conversion = convertSwagger2(fixture("swagger2_shop.yaml"));
  ASSERT_TRUE(conversion.ok) << conversion.errorMessage;
  // This pins the output form as well: indented by two spaces, with the version as the first key.
  EXPECT_TRUE(conversion.openapi3Content.starts_with("{\n  \"openapi\": \"3.0.3\""));
  auto result = runSpecPipeline(conversion.openapi3Content);
  EXPECT_NE(result.outcome, SpecOutcome::Failed);
  EXPECT_EQ(result.stats.totalOperations, 4);
}

TEST(ConvertSwagger2, MapsTheSwaggerDocumentPartByPart) {
  auto conversion = convertSwagger2(fixture("swagger2_shop.yaml"));
  ASSERT_TRUE(conversion.ok);
  // Json::parse throws on malformed text, so this line also requires the converter's output to be
  // valid JSON.
  Json doc = Json::parse(conversion.openapi3Content);
  EXPECT_EQ(doc["servers"], (Json::array({{{"url", "http://shop.example.test/v2"}},
                                          {{"url", "https://shop.example.test/v2"}}})));
  EXPECT_EQ(doc["x-owner"], "shop-team");

  const Json& schemas = doc["components"]["schemas"];
  // Swagger 2 names the discriminator property with a plain string, while OpenAPI 3 wraps that
  // name in an object.
  EXPECT_EQ(schemas["Pet"]["discriminator"], (Json{{"propertyName", "kind"}}));
  EXPECT_EQ(schemas["Pet"]["properties"]["tag"], (Json{{"type", "string"}, {"nullable", true}}));
  // A single-element allOf of a bare reference is inlined into the otherwise empty schema.
  EXPECT_EQ(schemas["Dog"], (Json{{"$ref", "#/components/schemas/Pet"}}));
  // For a parameter outside the body, Swagger 2 puts type and default on the parameter itself; in
  // OpenAPI 3 they move under schema.
  EXPECT_EQ(doc["components"]["parameters"],
            (Json{{"pageParam",
                   {{"name", "page"},
                    {"in", "query"},
                    {"schema", {{"type", "integer"}, {"default", 1}}}}}}));
  EXPECT_EQ(doc["components"]["responses"]["NotFound"]["content"]["application/json"]["schema"],
            (Json{{"$ref", "#/components/schemas/Error"}}));

  const Json& schemes = doc["components"]["securitySchemes"];
  EXPECT_EQ(schemes["basicAuth"], (Json{{"type", "http"}, {"scheme", "basic"}}));
  EXPECT_EQ(schemes["apiKey"],
            (Json{{"type", "apiKey"}, {"name", "X-Shop-Key"}, {"in", "header"}}));
  // The empty tokenUrl keeps the flow's shape when the source gives none; the converter also warns
  // about it, as the warnings test checks.
  EXPECT_EQ(schemes["oauth"]["flows"]["authorizationCode"],
            (Json{{"authorizationUrl", "https://auth.example.test/authorize"},
                  {"tokenUrl", ""},
                  {"scopes", {{"read", "read things"}}}}));

  const Json& pets = doc["paths"]["/pets"];
  EXPECT_EQ(pets["parameters"], (Json::array({{{"$ref", "#/components/parameters/pageParam"}}})));
  EXPECT_EQ(pets["x-path-note"], "kept");
  const Json& list = pets["get"];
  // Style form with explode repeats the name for every item, as in tag=a&tag=b.
  EXPECT_EQ(list["parameters"][0]["style"], "form");
  EXPECT_EQ(list["parameters"][0]["explode"], true);
  const Json& ok = list["responses"]["200"];
  EXPECT_EQ(ok["content"]["application/json"]["example"], (Json::array({{{"name", "Rex"}}})));
  EXPECT_EQ(ok["headers"]["X-Total"],
            (Json{{"schema", {{"type", "integer"}}}, {"description", "Total count"}}));
  EXPECT_EQ(list["responses"]["404"], (Json{{"$ref", "#/components/responses/NotFound"}}));

  // Two body parameters: the second wins.
  const Json& add = pets["post"];
  EXPECT_EQ(add["requestBody"]["content"]["application/json"]["schema"],
            (Json{{"type", "string"}}));
  EXPECT_EQ(add["security"], (Json::array({{{"apiKey", Json::array()}}})));

  const Json& upload = doc["paths"]["/pets/{petId}/photo"]["post"];
  EXPECT_EQ(upload["parameters"][0]["required"], true);
  // Form fields become properties of a single object schema. A file field turns into a binary
  // string, and the required mark on a field moves to the schema's required list, so caption is
  // absent from it.
  const Json& form = upload["requestBody"]["content"]["multipart/form-data"]["schema"];
  EXPECT_EQ(form["properties"]["file"], (Json{{"type", "string"}, {"format", "binary"}}));
  EXPECT_EQ(form["properties"]["caption"], (Json{{"type", "string"}, {"maxLength", 80}}));
  EXPECT_EQ(form["required"], Json::array({"file"}));
  EXPECT_TRUE(doc["paths"]["/login"]["post"]["requestBody"]["content"].contains(
      "application/x-www-form-urlencoded"));
  // The check uses contains because doc is mutable, and indexing it with a missing key would add
  // that key.
  EXPECT_FALSE(doc["paths"].contains("/broken"));
}

TEST(ConvertSwagger2, WarnsAboutWhatItCannotCarryOver) {
  auto conversion = convertSwagger2(fixture("swagger2_shop.yaml"));
  ASSERT_TRUE(conversion.ok);
  const std::vector<std::string> expected = {
      "Path-level body/formData $ref \"#/parameters/petBody\" skipped (not supported at path "
      "level in OAS3)",
      "Unknown collectionFormat \"tsv\" for parameter \"fields\"",
      "Multiple body parameters found in operation \"addPet\". Only the last one is used.",
      "1 global body/formData parameter(s) resolved inline into operations",
      "OAuth2 authorizationCode flow \"oauth\" missing tokenUrl",
      "Unknown security scheme type \"application\" in \"legacy\"",
  };
  // The whole list is compared, so both the wording and the order in which warnings are raised are
  // part of the contract.
  EXPECT_EQ(conversion.warnings, expected);
}

TEST(ConvertSwagger2, FailuresAreReportedNotThrown) {
  struct Case {
    const char* text;
    const char* prefix;
  };
  // A list and a bare word are valid YAML, so they get past parsing and fail at the check for an
  // object; empty text already fails in parsing. Only the prefix is compared, since the parser's
  // own wording may follow it.
  const Case cases[] = {
      {"{\"swagger\": ", "Failed to parse input: "},
      {"", "Failed to parse input: "},
      {"- a\n- b\n", "Input is not a valid object"},
      {"plain text", "Input is not a valid object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto conversion = convertSwagger2(c.text);
    EXPECT_FALSE(conversion.ok);
    EXPECT_TRUE(conversion.errorMessage.starts_with(c.prefix)) << conversion.errorMessage;
  }
  // The version line alone is enough to convert: title, version, server and an empty paths object
  // are filled in, because OpenAPI 3.0 requires info and paths.
  auto bare = convertSwagger2("swagger: '2.0'\n");
  ASSERT_TRUE(bare.ok);
  Json doc = Json::parse(bare.openapi3Content);
  EXPECT_EQ(doc["info"], (Json{{"title", "Converted API"}, {"version", "1.0.0"}}));
  EXPECT_EQ(doc["servers"], (Json::array({{{"url", "https://localhost"}}})));
  EXPECT_EQ(doc["paths"], Json::object());
  // With nothing to put in it, components is left out rather than written as an empty object.
  EXPECT_FALSE(doc.contains("components"));
}

}  // namespace
}  // namespace vorlent::specs
