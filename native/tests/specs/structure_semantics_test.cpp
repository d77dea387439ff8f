/*
 * Checks two validators of API descriptions against tables of small documents: one judges the
 * shape of the whole document, the other what its paths, operations, parameters and security
 * entries mean. The tables reduce the reported issues to "level:CODE" keys and compare the
 * complete list, so a missing, extra or reordered issue fails the case. Separate tests then read
 * the messages, pointers and suggestions of a few chosen issues, since the keys leave those out.
 */
#include <gtest/gtest.h>

#include "specs/spec_semantics.h"
#include "specs/spec_structure.h"
#include "specs/spec_test_support.h"

namespace vorlent::specs {
namespace {

using testing::issueKeys;
using Keys = std::vector<std::string>;

// The baseline that validates without issues at version 3.1.0. The cases below break one thing in
// it at a time, so a new required field must be added here too, or it would show up in their
// expected lists.
Json minimal(const char* version = "3.1.0") {
  return Json{{"openapi", version},
              {"info", {{"title", "T"}, {"version", "1"}}},
              {"servers", Json::array({{{"url", "https://x"}}})},
              {"paths", {{"/a", {{"get", {{"responses", Json::object()}}}}}}}};
}

TEST(ValidateSpecStructure, FindsEachShapeProblem) {
  struct Case {
    const char* name;
    Json document;
    Keys expected;
  };
  // Works on a fresh copy of the baseline, so the erased key is the one difference from a document
  // without issues.
  auto without = [](const char* key) {
    Json d = minimal();
    d.erase(key);
    return d;
  };
  // Replaces the value under a key the baseline already has, which tests a wrong type or an empty
  // container rather than an absent field.
  auto with = [](const char* key, Json value) {
    Json d = minimal();
    d[key] = std::move(value);
    return d;
  };
  // A document with no usable version stops early: {"info": {}} also lacks paths and servers, yet
  // yields just MISSING_OPENAPI_FIELD. An "openapi" of "2.0" gets the same code as a "swagger"
  // field, and the number 3.1 is accepted like the text. An empty info object yields MISSING_INFO
  // twice, once for the title and once for the version.
  const Case cases[] = {
      {"complete", minimal(), {}},
      {"list", Json::array(), {"error:NOT_OBJECT"}},
      {"text", Json("openapi"), {"error:NOT_OBJECT"}},
      {"swagger 2.0", Json{{"swagger", "2.0"}}, {"error:SWAGGER_2_DETECTED"}},
      {"neither field", Json{{"info", Json::object()}}, {"error:MISSING_OPENAPI_FIELD"}},
      {"openapi 2.x", with("openapi", "2.0"), {"error:SWAGGER_2_DETECTED"}},
      {"unknown version", with("openapi", "4.0.0"), {"error:UNSUPPORTED_VERSION"}},
      {"numeric 3 version", with("openapi", 3.1), {}},
      {"3.0 warns", minimal("3.0.3"), {"warning:UNSUPPORTED_VERSION"}},
      {"no info", without("info"), {"error:MISSING_INFO"}},
      {"info not object", with("info", "x"), {"error:MISSING_INFO"}},
      {"info without title and version",
       with("info", Json::object()),
       {"error:MISSING_INFO", "error:MISSING_INFO"}},
      {"no paths", without("paths"), {"error:MISSING_PATHS"}},
      {"paths not object", with("paths", Json::array()), {"error:MISSING_PATHS"}},
      {"paths empty", with("paths", Json::object()), {"warning:EMPTY_PATHS"}},
      {"no servers", without("servers"), {"warning:MISSING_SERVERS"}},
      {"servers empty", with("servers", Json::array()), {"warning:MISSING_SERVERS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(issueKeys(validateSpecStructure(c.document)), c.expected);
  }
}

TEST(ValidateSpecStructure, MessagesAndPathsAreTheUsersTexts) {
  // Version 3.0.1 gives a warning that lets the later checks run. They add the absent title, the
  // empty paths and the absent servers, which makes four issues in that order.
  auto issues = validateSpecStructure(
      Json{{"openapi", "3.0.1"}, {"info", {{"version", "1"}}}, {"paths", Json::object()}});
  // Stops the test here if the count is wrong, because the lines below index the list.
  ASSERT_EQ(issues.size(), 4u);
  EXPECT_EQ(issues[0].message, "OpenAPI 3.0.1 supported, but 3.1.x recommended");
  EXPECT_EQ(issues[1].message, "Missing required 'info.title' field");
  EXPECT_EQ(issues[1].path, "/info/title");
  EXPECT_EQ(issues[2].message, "No paths defined in spec");
  EXPECT_EQ(issues[3].suggestion,
            "A {{baseUrl}} variable will be required when rendering requests");

  auto swagger = validateSpecStructure(Json{{"swagger", "2.0"}});
  EXPECT_EQ(swagger[0].message,
            "This is a Swagger 2.0 specification. It can be converted to OpenAPI 3.0.");
  EXPECT_EQ(swagger[0].suggestion, "Click \"Convert to OpenAPI 3.0\" to auto-convert");
  // This document lacks info and paths as well. Just the first issue is read, so the test does not
  // settle whether others follow.
  EXPECT_EQ(validateSpecStructure(Json{{"openapi", "9"}})[0].message, "Unknown OpenAPI version: 9");
}

TEST(ValidateSpecSemantics, ChecksPathsOperationsParametersAndSecurity) {
  struct Case {
    const char* name;
    Json paths;
    Keys expected;
  };
  // An operation complete enough to raise no issue of its own, so each case below shows the effect
  // of its one change.
  const Json ok = {{"operationId", "x"}, {"summary", "s"}, {"responses", Json::object()}};
  // Lays the extra members over a copy of `ok`, replacing those already there. A member cannot be
  // removed this way, so the case without responses sets it to null, which the validator must
  // treat as absent.
  auto op = [&ok](Json extra) {
    Json o = ok;
    for (auto& [k, v] : extra.items()) o[k] = v;
    return o;
  };
  // A parameter declared on the path item covers the operations under it, but one declared with
  // "in": "query" does not satisfy {id} in the path. The bare operation fixes the order of its
  // three issues: responses, operation id, summary. In the last case the document has no
  // components at all, so the scheme "key" counts as undefined.
  const Case cases[] = {
      {"clean", {{"/a", {{"get", ok}}}}, {}},
      {"no leading slash", {{"a", {{"get", ok}}}}, {"error:INVALID_PATH_FORMAT"}},
      {"item not object", {{"/a", 5}}, {"error:INVALID_PATH_FORMAT"}},
      {"unknown method", {{"/a", {{"fetch", ok}}}}, {"warning:INVALID_METHOD"}},
      {"meta keys skipped",
       {{"/a", {{"summary", "s"}, {"parameters", Json::array()}, {"get", ok}}}},
       {}},
      {"upper-case method counts", {{"/a", {{"GET", ok}}}}, {}},
      {"no responses",
       {{"/a", {{"get", op({{"responses", nullptr}})}}}},
       {"error:MISSING_RESPONSES"}},
      {"bare operation",
       {{"/a", {{"get", Json::object()}}}},
       {"error:MISSING_RESPONSES", "info:MISSING_OPERATION_ID", "info:MISSING_SUMMARY"}},
      {"deprecated",
       {{"/a", {{"get", op({{"deprecated", true}})}}}},
       {"info:DEPRECATED_OPERATION"}},
      {"undeclared path param", {{"/u/{id}", {{"get", ok}}}}, {"error:MISSING_PARAM_DEFINITION"}},
      {"path param on item",
       {{"/u/{id}",
         {{"parameters", Json::array({{{"name", "id"}, {"in", "path"}}})}, {"get", ok}}}},
       {}},
      {"param in query does not count",
       {{"/u/{id}",
         {{"get", op({{"parameters", Json::array({{{"name", "id"}, {"in", "query"}}})}})}}}},
       {"error:MISSING_PARAM_DEFINITION"}},
      {"undefined scheme",
       {{"/a", {{"get", op({{"security", Json::array({{{"key", Json::array()}}})}})}}}},
       {"error:UNDEFINED_SECURITY_SCHEME"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The document holds nothing but paths. The absent version, info and servers must not be
    // reported here, as they belong to the structure check.
    EXPECT_EQ(issueKeys(validateSpecSemantics(Json{{"paths", c.paths}})), c.expected);
  }
}

TEST(ValidateSpecSemantics, LabelsPointersAndTopLevelSecurity) {
  // {id} is declared nowhere and "ghost" is missing from securitySchemes, while "known" is defined
  // and must stay unreported. That leaves two issues, the one about the path first.
  Json document = {
      {"paths",
       {{"/users/{id}",
         {{"get", {{"responses", Json::object()}, {"operationId", "g"}, {"summary", "s"}}}}}}},
      {"components", {{"securitySchemes", {{"known", {{"type", "http"}}}}}}},
      {"security", Json::array({{{"known", Json::array()}}, {{"ghost", Json::array()}}})}};
  auto issues = validateSpecSemantics(document);
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].message, "Path parameter {id} not defined for GET /users/{id}");
  // A JSON Pointer writes "/" inside a key as "~1", so the key "/users/{id}" becomes
  // "~1users~1{id}".
  EXPECT_EQ(issues[0].path, "/paths/~1users~1{id}/get");
  EXPECT_EQ(issues[0].affectedOperations, std::vector<std::string>{"GET /users/{id}"});
  EXPECT_EQ(issues[0].suggestion, "Add a parameter with name: \"id\" and in: \"path\"");
  EXPECT_EQ(issues[1].message,
            "Security scheme 'ghost' is not defined in components/securitySchemes");
  // The index is the position in the security list: "known" is 0 and "ghost" is 1.
  EXPECT_EQ(issues[1].path, "/security/1");
  // Paths of the wrong type are passed over in silence here; the structure check reports them as
  // MISSING_PATHS.
  EXPECT_TRUE(validateSpecSemantics(Json{{"paths", Json::array()}}).empty());
}

}  // namespace
}  // namespace vorlent::specs
