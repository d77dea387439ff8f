/*
 * Loads two small schema documents that refer to each other and checks JSON values against the
 * schemas inside them. One set, built on first use, serves the value checks, and each of those
 * picks its schema by document name and JSON Pointer. The parameterized cases pin the exact text
 * of the reported mismatch, or that there is none. The remaining tests cover sets that must not
 * load, a location with no schema, and values nested too deeply.
 */
#include "model/json_schema.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/json_pointer.h"

namespace vorlent::model {
namespace {

// Two documents that refer to each other the way the wire schema's files do.
const std::vector<SchemaDocument> kDocuments = {
    {"records.json", R"({
      "$defs": {
        "Row": {
          "type": "object",
          "properties": {
            "key": {"type": "string"},
            "value": {"type": ["string", "null"]},
            "enabled": {"type": "boolean"}
          },
          "required": ["key", "value"]
        },
        "Method": {"enum": ["GET", "POST"]},
        "Node": {
          "anyOf": [
            {"type": "object", "properties": {"id": {"type": "string"}, "items": {"type": "array", "items": {"$ref": "#/$defs/Node"}}}, "required": ["id", "items"]},
            {"type": "object", "properties": {"id": {"type": "string"}, "url": {"type": "string"}}, "required": ["id", "url"]}
          ]
        },
        "Tags": {"type": "object", "additionalProperties": {"type": "string"}}
      }
    })"},
    {"actions/edit.json", R"({
      "actions": {
        "edit/setUrl": {"type": "string"},
        "edit/updateRow": {
          "type": "object",
          "properties": {"index": {"type": "integer", "minimum": 0}, "row": {"$ref": "../records.json#/$defs/Row"}},
          "required": ["index", "row"]
        },
        "edit/setMethod": {"$ref": "../records.json#/$defs/Method"},
        "edit/setTree": {"type": "array", "items": {"$ref": "../records.json#/$defs/Node"}},
        "edit/setTags": {"$ref": "../records.json#/$defs/Tags"},
        "edit/pick": {"oneOf": [{"type": "integer"}, {"type": "number", "maximum": 1}]},
        "edit/flag": {"const": true},
        "edit/closed": {"type": "object", "properties": {"a": {"type": "string"}}, "additionalProperties": false}
      }
    })"},
};

// The set is built once, on the first call from a running test, and later calls get the same
// object. The reference stays valid until the program ends.
const SchemaSet& schemas() {
  static const SchemaSet set = [] {
    auto loaded = SchemaSet::load(kDocuments);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // lambda that returns one.
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.message());
    return std::move(loaded).value();
  }();
  return set;
}

// The action names contain a slash, which in a JSON Pointer separates steps. Escaping turns
// edit/setUrl into edit~1setUrl, giving /actions/edit~1setUrl; unescaped, the pointer would look
// for a member "edit" and then "setUrl" inside it.
SchemaLocation action(const std::string& type) {
  return {"actions/edit.json", "/actions/" + escapePointerSegment(type)};
}

struct Case {
  // Becomes the last part of the GoogleTest test name, so it must be unique within the table and
  // made of letters and digits, without spaces.
  const char* name;
  const char* action;
  // JSON text, parsed when the test runs. A string value therefore needs its own quotes inside the
  // raw literal.
  const char* value;
  const char* mismatch;  // nullptr: the value fits
  // The default lets a row leave this out. The same row with the extra member "note" appears twice
  // in the table: it fits by default and is a mismatch under Refused.
  UnlistedMembers unlisted = UnlistedMembers::AsDeclared;
};

class SchemaCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(SchemaCheckTest, NamesTheFirstMismatch) {
  const Case& c = GetParam();
  // "payload" is how the message names the value as a whole. A mismatch further in is named by its
  // JSON Pointer instead, as in "/row/value is missing".
  const Status status =
      schemas().check(ordered_json::parse(c.value), action(c.action), "payload", c.unlisted);
  if (c.mismatch == nullptr) {
    EXPECT_TRUE(status.ok()) << status.message();
  } else {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), c.mismatch);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, SchemaCheckTest,
    ::testing::Values(
        Case{"text", "edit/setUrl", R"("http://a.test")", nullptr},
        Case{"textGivenNumber", "edit/setUrl", "5", "payload must be a string"},
        Case{"rowThroughRelativeRef", "edit/updateRow",
             R"({"index": 2, "row": {"key": "a", "value": null}})", nullptr},
        Case{"wholeFloatIsInteger", "edit/updateRow",
             R"({"index": 2.0, "row": {"key": "a", "value": "b"}})", nullptr},
        Case{"fractionIsNoInteger", "edit/updateRow",
             R"({"index": 1.5, "row": {"key": "a", "value": "b"}})", "/index must be an integer"},
        Case{"belowMinimum", "edit/updateRow",
             R"({"index": -1, "row": {"key": "a", "value": "b"}})", "/index must be at least 0"},
        Case{"missingMember", "edit/updateRow", R"({"index": 0})", "/row is missing"},
        Case{"nestedMissingMember", "edit/updateRow", R"({"index": 0, "row": {"key": "a"}})",
             "/row/value is missing"},
        Case{"nestedWrongType", "edit/updateRow",
             R"({"index": 0, "row": {"key": "a", "value": 3}})",
             "/row/value must be a string or null"},
        Case{"objectGivenList", "edit/updateRow", "[]", "payload must be an object"},
        Case{"unlistedMemberAllowedByDefault", "edit/updateRow",
             R"({"index": 0, "row": {"key": "a", "value": "b", "note": 1}})", nullptr},
        Case{"unlistedMemberRefusedWhenAsked", "edit/updateRow",
             R"({"index": 0, "row": {"key": "a", "value": "b", "note": 1}})",
             "/row/note is not in the schema", UnlistedMembers::Refused},
        Case{"closedObject", "edit/closed", R"({"a": "x", "b": "y"})", "/b is not allowed"},
        Case{"enumMember", "edit/setMethod", R"("POST")", nullptr},
        Case{"enumOutsider", "edit/setMethod", R"("BREW")",
             R"(payload must be one of "GET", "POST")"},
        Case{"recursiveTree", "edit/setTree",
             R"([{"id": "f", "items": [{"id": "r", "url": "u"}, {"id": "g", "items": []}]}])",
             nullptr},
        // The node fits neither shape deep inside: the deepest mismatch says where.
        Case{"treeNodeDeepInside", "edit/setTree",
             R"([{"id": "f", "items": [{"id": "r", "url": 7}]}])",
             "/0/items/0/url must be a string"},
        Case{"treeNodeOfNoShape", "edit/setTree", R"([3])", "/0 must be an object"},
        Case{"mapValues", "edit/setTags", R"({"a": "x", "b/c": 1})", "/b~1c must be a string"},
        Case{"oneOfSingleMatch", "edit/pick", "0.5", nullptr},
        Case{"oneOfTwoMatches", "edit/pick", "1", "payload matches more than one choice"},
        Case{"oneOfNoMatch", "edit/pick", "2.5", "payload must be an integer or at most 1"},
        Case{"constMatch", "edit/flag", "true", nullptr},
        Case{"constOther", "edit/flag", "false", "payload must be true"}),
    [](const ::testing::TestParamInfo<Case>& named) { return std::string(named.param.name); });

// References are resolved while loading, so a bad one fails the load and not some later check. The
// message names both the referring document and the reference as it was written.
TEST(SchemaSetTest, RefusesASetItCannotResolve) {
  struct LoadCase {
    const char* why;
    std::vector<SchemaDocument> documents;
    const char* error;
  };
  // In "climbing out" the document does hold $defs/X, but ../ from a.json leads above the top of
  // the set, so the reference must not fall back to a.json. In "twice" even two identical
  // documents under one name are refused.
  const std::vector<LoadCase> cases = {
      {"dangling",
       {{"a.json", R"({"$defs": {"X": {"$ref": "b.json#/$defs/Y"}}})"}},
       "schema `a.json` refers to `b.json#/$defs/Y`, which is not there"},
      {"climbing out",
       {{"a.json", R"({"$defs": {"X": {"$ref": "../a.json#/$defs/X"}}})"}},
       "schema `a.json` refers to `../a.json#/$defs/X`, which is not there"},
      {"not JSON", {{"a.json", "{"}}, "schema `a.json` is not a JSON object"},
      {"twice", {{"a.json", "{}"}, {"a.json", "{}"}}, "schema `a.json` is given twice"},
  };
  for (const auto& c : cases) {
    const auto loaded = SchemaSet::load(c.documents);
    ASSERT_FALSE(loaded.ok()) << c.why;
    EXPECT_EQ(loaded.message(), c.error) << c.why;
  }
}

// A location that leads nowhere gives a failed status, not a fit. The message joins document and
// pointer with #, and the pointer keeps its ~1 escape.
TEST(SchemaSetTest, AnswersAMismatchForALocationWithoutSchema) {
  const Status status = schemas().check(ordered_json("x"), action("edit/none"));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "no schema at `actions/edit.json#/actions/edit~1none`");
}

TEST(SchemaSetTest, RefusesAValueNestedBeyondAnyDeclaredShape) {
  // A tree of arrays far deeper than any record: the check stops instead of exhausting the stack.
  std::string deep;
  // Each round opens an object and its items list, so 5000 rounds give 10000 levels, and the outer
  // list that edit/setTree expects adds one. The innermost items list is empty, so the value is
  // valid apart from its depth.
  for (int i = 0; i < 5000; ++i) deep += R"({"id": "f", "items": [)";
  for (int i = 0; i < 5000; ++i) deep += "]}";
  const auto value = ordered_json::parse("[" + deep + "]");
  const Status status = schemas().check(value, action("edit/setTree"));
  ASSERT_FALSE(status.ok());
  // Only this part of the message is compared, so the test does not fix the depth at which the
  // check gives up.
  EXPECT_NE(status.message().find("nests too deeply"), std::string::npos) << status.message();
}

}  // namespace
}  // namespace vorlent::model
