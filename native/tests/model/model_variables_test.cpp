/*
 * Pins how a set of variables behaves in its two JSON forms, plain text values and typed entries
 * with value, type and source. The first entry alone decides which form the set counts as, and
 * several cases mix both forms to show what follows from that. The other tests cover conversion to
 * the typed form, reading from either form, and edits that must keep the entries in place. Where
 * order or absent members matter, results are compared as dumped JSON.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "model/environment.h"

namespace vorlent::model {
namespace {

Variables variablesFrom(const char* json) {
  Result<Variables> variables = parseVariables(ordered_json::parse(json));
  EXPECT_TRUE(variables.ok()) << variables.message();
  // A failed parse gives an empty set, so value() is not called on an error and the test can go on
  // to its own checks.
  return variables.ok() ? variables.value() : Variables{};
}

TEST(ModelVariables, TypedFormIsDecidedByTheFirstValue) {
  // The last two cases mix the forms in opposite order, and the answer flips with whichever entry
  // comes first. An empty set counts as typed.
  const struct {
    const char* json;
    bool typed;
  } cases[] = {
      {R"({})", true},
      {R"({"a":{"value":"1","type":"config","source":"auto"}})", true},
      {R"({"a":"1"})", false},
      {R"({"a":"1","b":{"value":"2","type":"secret","source":"auto"}})", false},
      {R"({"b":{"value":"2","type":"secret"},"a":"1"})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(isTyped(variablesFrom(c.json)), c.typed);
  }
}

TEST(ModelVariables, ToTypedWrapsPlainValuesAndLeavesTypedAlone) {
  // host comes first and is plain, so the set gets converted: host gains type config and source
  // auto. key is typed already and stays as it is, without a source.
  const Variables plain = variablesFrom(R"({"host":"h","key":{"value":"","type":"secret"}})");
  EXPECT_EQ(ordered_json(toTyped(plain)).dump(),
            R"({"host":{"value":"h","type":"config","source":"auto"},)"
            R"("key":{"value":"","type":"secret"}})");

  // Already typed: returned as it is, even a later text value.
  const Variables typed = variablesFrom(R"({"a":{"value":"1","type":"config"},"b":"2"})");
  EXPECT_EQ(toTyped(typed), typed);
}

TEST(ModelVariables, TextFlattenAndSecretNamesReadBothForms) {
  const Variables mixed =
      variablesFrom(R"({"host":"h","token":{"value":"","type":"secret","source":"auto"},)"
                    R"("user":{"value":"ana","type":"config","source":"panel"}})");
  EXPECT_EQ(getText(mixed, "host"), "h");
  EXPECT_EQ(getText(mixed, "user"), "ana");
  // A variable that is present but empty gives an empty string, as distinct from the nullopt of a
  // name that is not there.
  EXPECT_EQ(getText(mixed, "token"), "");
  EXPECT_EQ(getText(mixed, "missing"), std::nullopt);
  EXPECT_EQ(flatten(mixed), (TextMap{{"host", "h"}, {"token", ""}, {"user", "ana"}}));
  EXPECT_EQ(secretNames(mixed), std::set<std::string>{"token"});
  // A plain value has no type, so it is not secret, whatever its name suggests.
  EXPECT_TRUE(secretNames(variablesFrom(R"({"token":"abc"})")).empty());
}

TEST(ModelVariables, SettingASecretEmptiesItsValue) {
  Variables variables = variablesFrom(R"({"host":"h"})");
  // The set starts out plain, and setting one typed variable converts the entries already there:
  // host gains type config and source auto.
  setTypedVariable(variables, "token", "s3cr3t", "secret", "auto");
  setTypedVariable(variables, "user", "ana", "config", "panel");
  EXPECT_EQ(ordered_json(variables).dump(),
            R"({"host":{"value":"h","type":"config","source":"auto"},)"
            R"("token":{"value":"","type":"secret","source":"auto"},)"
            R"("user":{"value":"ana","type":"config","source":"panel"}})");

  // Re-setting an existing name keeps its place.
  setTypedVariable(variables, "host", "h2", "secret", "auto");
  EXPECT_EQ(variables.entries().front().first, "host");
  // The type changed from config to secret, so the new text h2 is dropped like that of a new
  // secret.
  EXPECT_EQ(getText(variables, "host"), "");
}

TEST(ModelVariables, SetReplacesInPlaceAndEraseReports) {
  Variables variables{{"a", std::string("1")}, {"b", std::string("2")}};
  variables.set("a", std::string("3"));
  variables.set("c", std::string("4"));
  EXPECT_EQ(flatten(variables), (TextMap{{"a", "3"}, {"b", "2"}, {"c", "4"}}));
  EXPECT_TRUE(variables.erase("b"));
  // erase tells whether the name was there, so the second call for b gives false and leaves a and
  // c alone.
  EXPECT_FALSE(variables.erase("b"));
  EXPECT_EQ(variables.size(), 2U);
}

TEST(ModelVariables, BuiltFromEntriesAsSetInTurnWouldBuildThem) {
  using Entries = std::vector<Variables::Entry>;
  // The last case shows that the empty name is a key like the others: it is repeated and ends up
  // with the value again.
  const Entries cases[] = {
      {},
      {{"a", std::string("1")}, {"b", std::string("2")}},
      // A repeated name keeps its first place and takes the last value, of whatever form.
      {{"a", std::string("1")},
       {"b", std::string("2")},
       {"a", TypedVariable{"3", "secret", {}, {}}}},
      {{"", std::string("empty")}, {"x", std::string("1")}, {"", std::string("again")}},
  };
  for (const Entries& entries : cases) {
    Variables expected;
    // Setting the entries one by one gives the reference that the constructor has to match. In the
    // third case that is a with the typed value 3, followed by b with 2.
    for (const auto& [name, value] : entries) expected.set(name, value);
    EXPECT_EQ(Variables(entries), expected) << ordered_json(expected).dump();
  }
}

}  // namespace
}  // namespace vorlent::model
