/*
 * Checks how resolveSpecRefs replaces "$ref" objects in a document and what it reports when it
 * cannot. Each test builds a JSON document, resolves it, and looks at both halves of the result:
 * the resolved tree and the list of issues. References that cannot be followed leave a marker in
 * the tree, with separate markers for unresolved, circular and truncated ones. The later tests
 * cover the limits on depth and size and the options that leave parts of the document as written.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "specs/spec_refs.h"
#include "specs/spec_test_support.h"

namespace vorlent::specs {
namespace {

using testing::issueKeys;

TEST(ResolveSpecRefs, ReplacesLocalReferencesWithTheirTargets) {
  // The key "a/b~c" needs escaping in a pointer, where "~1" stands for a slash and "~0" for a
  // tilde, so it is addressed as "a~1b~0c". In "#/list/1" the last part is a zero-based array
  // index and picks the object after "zero".
  Json document = {
      {"components",
       {{"schemas",
         {{"Id", {{"type", "string"}}},
          {"a/b~c", {{"type", "integer"}}},
          {"User", {{"properties", {{"id", {{"$ref", "#/components/schemas/Id"}}}}}}}}}}},
      {"list", Json::array({"zero", {{"k", "one"}}})},
      {"use",
       {{"user", {{"$ref", "#/components/schemas/User"}, {"description", "dropped"}}},
        {"escaped", {{"$ref", "#/components/schemas/a~1b~0c"}}},
        {"indexed", {{"$ref", "#/list/1"}}}}}};
  auto result = resolveSpecRefs(document);
  EXPECT_TRUE(result.issues.empty());
  const Json& use = result.resolved["use"];
  // The reference is replaced as a whole, so the "description" written beside it is lost. The
  // target's own reference to Id is followed too, which leaves no "$ref" in the user.
  EXPECT_EQ(use["user"], (Json{{"properties", {{"id", {{"type", "string"}}}}}}));
  EXPECT_EQ(use["escaped"], (Json{{"type", "integer"}}));
  EXPECT_EQ(use["indexed"], (Json{{"k", "one"}}));
}

TEST(ResolveSpecRefs, ReportsEveryKindOfReferenceItCannotFollow) {
  struct Case {
    const char* name;
    std::string ref;
    RefOptions options;
    const char* key;
    const char* message;
  };
  // These options move a case from error to warning, not to success: with a base URI or with
  // remote references allowed, the reference is acceptable but its target is still not loaded.
  RefOptions withBase;
  withBase.baseUri = "/tmp/specs";
  RefOptions remote;
  remote.allowRemote = true;
  const Case cases[] = {
      {"missing target",
       "#/components/schemas/Missing",
       {},
       "error:UNRESOLVED_REF",
       "Cannot resolve ref: #/components/schemas/Missing"},
      {"index out of range",
       "#/list/7",
       {},
       "error:UNRESOLVED_REF",
       "Cannot resolve ref: #/list/7"},
      {"not a pointer",
       "#components",
       {},
       "error:INVALID_REF_FORMAT",
       "Invalid JSON pointer: #components"},
      {"file ref",
       "other.yaml#/X",
       {},
       "error:INVALID_REF_FORMAT",
       "Invalid $ref format: other.yaml#/X"},
      {"relative without base",
       "./common.yaml",
       {},
       "error:UNRESOLVED_REF",
       "Cannot resolve relative ref without base URI: ./common.yaml"},
      {"relative with base", "../common.yaml", withBase, "warning:UNRESOLVED_REF",
       "External file refs not yet supported: ../common.yaml"},
      {"remote refused",
       "https://example.com/s.json",
       {},
       "error:UNRESOLVED_REF",
       "Remote ref not allowed: https://example.com/s.json"},
      {"remote allowed, still not fetched", "http://example.com/s.json", remote,
       "warning:UNRESOLVED_REF", "Remote ref fetching not implemented: http://example.com/s.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The document has no "components" and its list has one element, so the first two cases fail
    // on a missing key and on an index past the end.
    Json document = {{"list", Json::array({1})}, {"x", {{"y", {{"$ref", c.ref}}}}}};
    auto result = resolveSpecRefs(document, c.options);
    EXPECT_EQ(issueKeys(result.issues), std::vector<std::string>{c.key});
    EXPECT_EQ(result.issues[0].message, c.message);
    EXPECT_EQ(result.issues[0].path, "/x/y");
    // Whatever the reason, the place keeps the original reference text under "$unresolved", so a
    // reader of the tree can still see what was meant.
    EXPECT_EQ(result.resolved["x"]["y"], (Json{{"$unresolved", c.ref}}));
  }
}

TEST(ResolveSpecRefs, MarksCyclesPerBranchAndExpandsSharedPartsEverywhere) {
  // Leaf is reached from Node, from "b" and from "c", but never while Leaf itself is being
  // expanded. Treating every target seen before as a cycle would wrongly mark these repeats.
  Json document = {{"components",
                    {{"schemas",
                      {{"Node",
                        {{"properties",
                          {{"next", {{"$ref", "#/components/schemas/Node"}}},
                           {"other", {{"$ref", "#/components/schemas/Leaf"}}}}}}},
                       {"Leaf", {{"type", "string"}}}}}}},
                   {"a", {{"$ref", "#/components/schemas/Node"}}},
                   {"b", {{"$ref", "#/components/schemas/Leaf"}}},
                   {"c", {{"$ref", "#/components/schemas/Leaf"}}}};
  auto result = resolveSpecRefs(document);
  // One place of recursion inside the Node component itself and one under "a".
  EXPECT_EQ(issueKeys(result.issues),
            (std::vector<std::string>{"warning:CIRCULAR_REF", "warning:CIRCULAR_REF"}));
  EXPECT_EQ(result.issues[0].message, "Circular reference detected: #/components/schemas/Node");
  // Expanding "a" opens Node, and its "next" leads back to Node while that is still open, so the
  // marker appears there. The sibling "other" is expanded as usual.
  EXPECT_EQ(result.resolved["a"]["properties"]["next"],
            (Json{{"$circularRef", "#/components/schemas/Node"}}));
  EXPECT_EQ(result.resolved["a"]["properties"]["other"], (Json{{"type", "string"}}));
  EXPECT_EQ(result.resolved["b"], result.resolved["c"]);
}

TEST(ResolveSpecRefs, ChainsLongerThanTheDepthLimitStop) {
  Json defs = Json::object();
  // d0 to d59 each point to the next definition and d60 ends the chain. From "use" that makes 61
  // references to follow, more than the limit of 50.
  for (int i = 0; i < 60; ++i) {
    defs["d" + std::to_string(i)] = Json{{"$ref", "#/defs/d" + std::to_string(i + 1)}};
  }
  defs["d60"] = Json{{"type", "string"}};
  Json document = {{"defs", defs}, {"use", {{"$ref", "#/defs/d0"}}}};
  auto result = resolveSpecRefs(document);
  // Looked up by path because definitions early in the chain can exceed the limit as well: d0
  // alone has 60 references ahead of it.
  auto atUse = std::find_if(result.issues.begin(), result.issues.end(),
                            [](const SpecIssue& i) { return i.path == "/use"; });
  ASSERT_NE(atUse, result.issues.end());
  // The depth limit shares its code with real cycles, though this chain has none. The level tells
  // them apart: an error here, a warning for a detected cycle.
  EXPECT_EQ(atUse->code, "CIRCULAR_REF");
  EXPECT_EQ(atUse->level, IssueLevel::Error);
  EXPECT_EQ(atUse->message, "Max $ref resolution depth (50) exceeded at /use");
  EXPECT_EQ(atUse->suggestion, "Check for deeply nested or circular references");
  // A chain within the limit resolves in full.
  Json shortDefs = {{"d0", {{"$ref", "#/defs/d1"}}}, {"d1", {{"type", "string"}}}};
  auto ok = resolveSpecRefs(Json{{"defs", shortDefs}, {"use", {{"$ref", "#/defs/d0"}}}});
  EXPECT_TRUE(ok.issues.empty());
  EXPECT_EQ(ok.resolved["use"], (Json{{"type", "string"}}));
}

TEST(ResolveSpecRefs, AReferenceBombIsBoundedAndReported) {
  // Each level refers to the previous one ten times: 10^8 leaves when fully expanded.
  Json schemas = {{"L0", {{"type", "string"}}}};
  // Builds L1 to L8, each with p0 to p9 referring to the level below, so the document stays small
  // while its expansion grows tenfold per level.
  for (int level = 1; level <= 8; ++level) {
    Json properties = Json::object();
    for (int i = 0; i < 10; ++i) {
      properties["p" + std::to_string(i)] =
          Json{{"$ref", "#/components/schemas/L" + std::to_string(level - 1)}};
    }
    schemas["L" + std::to_string(level)] = Json{{"properties", properties}};
  }
  Json document = {{"components", {{"schemas", schemas}}},
                   {"use", {{"$ref", "#/components/schemas/L8"}}}};
  RefOptions options;
  // The limit is far below the full size: L5 alone would have 10^5 leaves. The number appears in
  // the message, which is checked below, so the two must be changed together.
  options.maxExpandedNodes = 50'000;
  auto result = resolveSpecRefs(document, options);
  const auto* issue = testing::findIssue(result.issues, "EXPANSION_LIMIT");
  ASSERT_NE(issue, nullptr);
  EXPECT_EQ(issue->level, IssueLevel::Error);
  EXPECT_NE(issue->message.find("50000 nodes"), std::string::npos);
  // The limit is reported once for the whole run, not once for each reference cut after it.
  // Otherwise the issue list could grow as large as the expansion being prevented.
  EXPECT_EQ(std::count_if(result.issues.begin(), result.issues.end(),
                          [](const SpecIssue& i) { return i.code == "EXPANSION_LIMIT"; }),
            1);
  EXPECT_LT(testing::issueKeys(result.issues).size(), 5u);
  // Beyond the bound, references are cut: a marker with what the target says of its own kind.
  EXPECT_NE(result.resolved.dump().find(R"({"$ref":"__truncated__"})"), std::string::npos);
  EXPECT_EQ(result.resolved.dump().find("$unresolved"), std::string::npos);
}

TEST(ResolveSpecRefs, SchemaSkippingKeepsSchemaReferencesAsWritten) {
  Json document = {
      {"components",
       {{"schemas", {{"A", {{"$ref", "#/components/schemas/B"}}}, {"B", {{"type", "string"}}}}},
        {"parameters", {{"P", {{"name", "p"}, {"in", "query"}}}}}}},
      {"paths",
       {{"/a",
         {{"get",
           {{"parameters", Json::array({{{"$ref", "#/components/parameters/P"}}})},
            {"responses",
             {{"200",
               {{"content",
                 {{"application/json",
                   {{"schema", {{"$ref", "#/components/schemas/A"}}}}}}}}}}}}}}}}}};
  // A refers to B, and that reference must survive in both places: under components/schemas and
  // behind the "schema" member of the response. The parameter reference is no schema and is still
  // replaced by its target.
  RefOptions options;
  options.skipSchemaResolution = true;
  auto result = resolveSpecRefs(document, options);
  EXPECT_TRUE(result.issues.empty());
  // Compared with the input itself, which the call must leave unchanged for this to mean anything.
  EXPECT_EQ(result.resolved["components"]["schemas"], document["components"]["schemas"]);
  const Json& get = result.resolved["paths"]["/a"]["get"];
  EXPECT_EQ(get["parameters"][0], (Json{{"name", "p"}, {"in", "query"}}));
  EXPECT_EQ(get["responses"]["200"]["content"]["application/json"]["schema"],
            (Json{{"$ref", "#/components/schemas/A"}}));
}

TEST(ResolveSpecRefs, ReadPartsOnlyReportsTheSameButBuildsOnlyWhatIsRead) {
  // Problems are placed in parts that may stay unexpanded: "big" contains itself, while the tag
  // and the example "m" point to nothing. Each has to be reported even where the tree keeps the
  // reference as written.
  Json document = {
      {"openapi", "3.1.0"},
      {"x-webhooks", {{"w", {{"$ref", "#/components/examples/big"}}}}},
      {"tags", Json::array({{{"$ref", "#/nowhere"}}})},
      {"paths",
       {{"/a",
         {{"get",
           {{"parameters", Json::array({{{"$ref", "#/components/parameters/P"}}})},
            {"responses",
             {{"200",
               {{"description", "ok"},
                {"content",
                 {{"application/json",
                   {{"examples",
                     {{"e", {{"$ref", "#/components/examples/big"}}},
                      {"m", {{"$ref", "#/components/examples/missing"}}}}}}}}}}}}}}}}}}},
      {"components",
       {{"parameters", {{"P", {{"name", "p"}, {"in", "query"}}}}},
        {"examples",
         {{"big", {{"value", {{"self", {{"$ref", "#/components/examples/big"}}}}}}},
          {"copy", {{"$ref", "#/components/examples/big"}}}}}}}};
  RefOptions full;
  full.skipSchemaResolution = true;
  // The run that expands everything but schemas is the yardstick, both for the issues and for the
  // response content when that is read.
  auto reference = resolveSpecRefs(document, full);

  struct Case {
    const char* name;
    bool responseContentUnread;
    bool contentExpanded;
  };
  const Case cases[] = {{"response content read", false, true},
                        {"response content unread", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from a copy of the full options keeps schema skipping on, so differences from the
    // reference come from the two settings below.
    RefOptions options = full;
    options.expandReadPartsOnly = true;
    options.responseContentUnread = c.responseContentUnread;
    auto result = resolveSpecRefs(document, options);
    // Cycles and broken references in unread parts are still found, in the same order.
    EXPECT_EQ(result.issues, reference.issues);
    const Json& resolved = result.resolved;
    EXPECT_EQ(resolved["paths"]["/a"]["get"]["parameters"][0],
              (Json{{"name", "p"}, {"in", "query"}}));
    // These three parts stay as written in both cases, whatever is set for response content, while
    // the parameter checked above is expanded in both.
    EXPECT_EQ(resolved["x-webhooks"], document["x-webhooks"]);
    EXPECT_EQ(resolved["tags"], document["tags"]);
    EXPECT_EQ(resolved["components"]["examples"], document["components"]["examples"]);
    const Json& examples = resolved["paths"]["/a"]["get"]["responses"]["200"]["content"]
                                   ["application/json"]["examples"];
    // When response content is read, the examples must equal the fully resolved ones, markers
    // included. When it is not, they must equal the input, with both references untouched.
    const Json& expected = c.contentExpanded
                               ? reference.resolved["paths"]["/a"]["get"]["responses"]["200"]
                                                   ["content"]["application/json"]["examples"]
                               : document["paths"]["/a"]["get"]["responses"]["200"]["content"]
                                         ["application/json"]["examples"];
    EXPECT_EQ(examples, expected);
  }
  // Taking the document instead of copying it gives the same result.
  auto moved = resolveSpecRefs(Json(document), full);
  EXPECT_EQ(moved.resolved, reference.resolved);
  EXPECT_EQ(moved.issues, reference.issues);
}

}  // namespace
}  // namespace vorlent::specs
