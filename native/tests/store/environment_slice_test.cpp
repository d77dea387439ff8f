/*
 * Checks how environments and their variables change through actions, and how secret values are
 * kept apart from them. Tables of actions run against a shared JSON fixture and compare the
 * resulting state by JSON pointer, while the runtime secrets are followed through one running
 * sequence of steps. The later tests join both slices in a store with the capture middleware,
 * which moves a secret's value to the runtime slice while the environment record keeps an empty
 * one. The last test writes that store through persistence and searches the written text for the
 * value.
 */
#include "store/environment_slice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_slices.h"
#include "store/collection_slice.h"
#include "store/manual_executor.h"
#include "store/persistence.h"
#include "store/request_slice.h"
#include "store/secret_runtime_slice.h"

namespace vorlent::store {
namespace {

using Strings = std::vector<std::string>;

// Dev (active, plain variables), Stage (typed, one secret), Prod (no variables).
const char* const fixture = R"j({
  "environments": [
    {"id": "e1", "name": "Dev", "variables": {"host": "dev.local", "token": "abc"}},
    {"id": "e2", "name": "Stage", "variables": {
      "host": {"value": "stage.local", "type": "config", "source": "auto"},
      "key": {"value": "", "type": "secret", "source": "user"}}},
    {"id": "e3", "name": "Prod", "variables": {}}],
  "activeEnvironmentId": "e1"
})j";

// Builds a new slice from the fixture on every call, so changes made by one case cannot reach the
// next.
std::unique_ptr<EnvironmentSlice> makeSlice() {
  auto slice = std::make_unique<EnvironmentSlice>();
  EXPECT_TRUE(slice->restoreFrom(Json::parse(fixture)));
  return slice;
}

Json at(const SliceBase& slice, const std::string& pointer) {
  // The result is returned by value, so it does not depend on the temporary that toJson produces.
  // A pointer to a missing element throws, which fails the test at that point.
  return slice.toJson().at(Json::json_pointer(pointer));
}

Strings environmentIds(const EnvironmentSlice& slice) {
  Strings ids;
  for (const auto& environment : slice.state().environments) ids.push_back(environment.id);
  return ids;
}

// The defaults are what a plain value becomes on conversion: "abc" turns into value abc, type
// config, source auto.
Json typed(const char* value, const char* type = "config", const char* source = "auto") {
  return {{"value", value}, {"type", type}, {"source", source}};
}

// One action against the fixture. The payload is JSON text, applied is the result expected from
// reduce, and expect pairs a JSON pointer with the value to be found there afterwards.
struct Case {
  const char* label;
  const char* type;
  const char* payload;
  bool applied;
  std::vector<std::pair<std::string, Json>> expect;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Names the case in any failure reported below, since all cases share the same lines.
    SCOPED_TRACE(c.label);
    auto slice = makeSlice();
    // Taken before the action so that a refusal can be compared with the complete earlier state,
    // not just with the fields a case lists.
    const Json before = slice->toJson();
    EXPECT_EQ(slice->reduce(Action(c.type, Json::parse(c.payload))), c.applied);
    if (!c.applied) {
      EXPECT_EQ(slice->toJson(), before) << "a refused action changes nothing";
    }
    for (const auto& [pointer, value] : c.expect) EXPECT_EQ(at(*slice, pointer), value) << pointer;
  }
}

TEST(EnvironmentSlice, AddingEnvironments) {
  EnvironmentSlice empty;
  // Only a name is given, so the slice has to supply the id and an empty variables object.
  ASSERT_TRUE(empty.reduce({"environment/addEnvironment", {{"name", "First"}}}));
  const Json first = at(empty, "/environments/0");
  EXPECT_EQ(first.at("id").get<std::string>().size(), 36U);
  EXPECT_EQ(first.at("variables"), Json::object());
  EXPECT_EQ(at(empty, "/activeEnvironmentId"), first.at("id")) << "the only one becomes active";

  // Names are compared without regard to case, so dEV collides with Dev. An environment does not
  // collide with itself, though: e3 may go from Prod to PROD but not to stage, which e2 holds. An
  // update replaces the whole environment, and an unknown id is refused rather than added.
  runCases({
      {"a later one does not take over",
       "environment/addEnvironment",
       R"j({"id": "e4", "name": "QA", "variables": {"a": "1"}})j",
       true,
       {{"/environments/3", Json::parse(R"j({"id": "e4", "name": "QA",
           "variables": {"a": "1"}})j")},
        {"/activeEnvironmentId", "e1"}}},
      {"a name taken in other case",
       "environment/addEnvironment",
       R"j({"name": "dEV"})j",
       false,
       {}},
      {"an id already there",
       "environment/addEnvironment",
       R"j({"id": "e2", "name": "New"})j",
       false,
       {}},
      {"variables that are no object",
       "environment/addEnvironment",
       R"j({"name": "New", "variables": [1]})j",
       false,
       {}},
      {"replace whole by id",
       "environment/updateEnvironment",
       R"j({"id": "e3", "name": "Production", "variables": {"x": "y"}})j",
       true,
       {{"/environments/2", Json::parse(R"j({"id": "e3", "name": "Production",
           "variables": {"x": "y"}})j")}}},
      {"rename onto another's name",
       "environment/updateEnvironment",
       R"j({"id": "e3", "name": "stage", "variables": {}})j",
       false,
       {}},
      {"same name in other case",
       "environment/updateEnvironment",
       R"j({"id": "e3", "name": "PROD", "variables": {}})j",
       true,
       {{"/environments/2/name", "PROD"}}},
      {"unknown id",
       "environment/updateEnvironment",
       R"j({"id": "e9", "name": "Nine", "variables": {}})j",
       false,
       {}},
  });
}

TEST(EnvironmentSlice, DeletingTheActiveEnvironmentHandsOver) {
  // Each row makes one environment active, deletes one and names the id expected to be active
  // then. If the active one goes, the first of those left takes over: without e2 that is e1.
  // Deleting another one leaves the choice alone.
  const struct {
    const char* active;
    const char* deleted;
    Json nextActive;
  } cases[] = {
      {"e1", "e1", "e2"},  // the first of three: the second takes over
      {"e2", "e2", "e1"},
      {"e1", "e3", "e1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.active) + " active, deleting " + c.deleted);
    auto slice = makeSlice();
    // Fatal, because the deletion proves nothing about the handover unless the intended
    // environment was active first.
    ASSERT_TRUE(slice->reduce({"environment/setActiveEnvironment", c.active}));
    ASSERT_TRUE(slice->reduce({"environment/deleteEnvironment", c.deleted}));
    EXPECT_EQ(at(*slice, "/activeEnvironmentId"), c.nextActive);
  }

  auto slice = makeSlice();
  EXPECT_FALSE(slice->reduce({"environment/deleteEnvironment", "e9"}));
  EXPECT_FALSE(slice->reduce({"environment/setActiveEnvironment", "e9"}));
  // Null is refused like an unknown id, so this action cannot leave a filled list without an
  // active environment.
  EXPECT_FALSE(slice->reduce({"environment/setActiveEnvironment", nullptr}));
  // The unknown e9 in the list does not stop the other two from being deleted. The active e1 is
  // among them, so e2 takes over as the only one left.
  ASSERT_TRUE(slice->reduce({"environment/deleteEnvironmentsByIds", Strings{"e1", "e3", "e9"}}));
  EXPECT_EQ(environmentIds(*slice), Strings{"e2"});
  EXPECT_EQ(at(*slice, "/activeEnvironmentId"), "e2");
  ASSERT_TRUE(slice->reduce({"environment/deleteEnvironment", "e2"}));
  // With no environment left the active id is null, not the id of the one just deleted.
  EXPECT_EQ(at(*slice, "/activeEnvironmentId"), nullptr);
}

TEST(EnvironmentSlice, PlainVariableActions) {
  // These actions write bare strings and never convert, so in e2 a plain value can stand beside
  // typed ones. Writing an existing key keeps its place, while a rename removes the old key and
  // puts the new one last: host and token become token and base. A missing key or environment is
  // refused.
  runCases({
      {"add without conversion",
       "environment/addVariable",
       R"j({"environmentId": "e2", "key": "plain", "value": "p"})j",
       true,
       {{"/environments/1/variables/plain", "p"},
        {"/environments/1/variables/host/type", "config"}}},
      {"add replaces in place",
       "environment/addVariable",
       R"j({"environmentId": "e1", "key": "host", "value": "x"})j",
       true,
       {{"/environments/0/variables", Json::parse(R"j({"host": "x", "token": "abc"})j")}}},
      {"rename",
       "environment/updateVariable",
       R"j({"environmentId": "e1", "oldKey": "host", "newKey": "base", "value": "b"})j",
       true,
       {{"/environments/0/variables", Json::parse(R"j({"token": "abc", "base": "b"})j")}}},
      {"update under the same name",
       "environment/updateVariable",
       R"j({"environmentId": "e1", "oldKey": "host", "newKey": "host", "value": "h"})j",
       true,
       {{"/environments/0/variables", Json::parse(R"j({"host": "h", "token": "abc"})j")}}},
      {"delete",
       "environment/deleteVariable",
       R"j({"environmentId": "e1", "key": "token"})j",
       true,
       {{"/environments/0/variables", Json::parse(R"j({"host": "dev.local"})j")}}},
      {"delete a missing variable",
       "environment/deleteVariable",
       R"j({"environmentId": "e1", "key": "nope"})j",
       false,
       {}},
      {"a missing environment",
       "environment/addVariable",
       R"j({"environmentId": "e9", "key": "a", "value": "b"})j",
       false,
       {}},
  });
}

TEST(EnvironmentSlice, TypedVariableActionsConvertAndEmptySecrets) {
  // A typed action first converts the plain values of the environment it touches. That explains
  // the two cases with a missing key: on e1 the action still applies because host and token were
  // converted, on e2 it is refused because nothing was left to convert. Whatever ends up as a
  // secret is stored with an empty value, here hunter2 and the abc of token.
  runCases({
      {"add converts plain values first",
       "environment/addTypedVariable",
       R"j({"environmentId": "e1", "key": "port", "value": "80", "type": "config"})j",
       true,
       {{"/environments/0/variables/host", typed("dev.local")},
        {"/environments/0/variables/port", typed("80")}}},
      {"a secret keeps no value in the record",
       "environment/addTypedVariable",
       R"j({"environmentId": "e1", "key": "pw", "value": "hunter2", "type": "secret",
           "source": "user"})j",
       true,
       {{"/environments/0/variables/pw", typed("", "secret", "user")}}},
      {"update renames and converts",
       "environment/updateTypedVariable",
       R"j({"environmentId": "e1", "oldKey": "host", "newKey": "base", "value": "b",
           "type": "config", "source": "user"})j",
       true,
       {{"/environments/0/variables",
         Json{{"token", typed("abc")}, {"base", typed("b", "config", "user")}}}}},
      {"type change keeps the value",
       "environment/setVariableType",
       R"j({"environmentId": "e2", "key": "host", "type": "config", "source": "user"})j",
       true,
       {{"/environments/1/variables/host", typed("stage.local", "config", "user")}}},
      {"to secret empties it",
       "environment/setVariableType",
       R"j({"environmentId": "e1", "key": "token", "type": "secret"})j",
       true,
       {{"/environments/0/variables/token", typed("", "secret")},
        {"/environments/0/variables/host", typed("dev.local")}}},
      {"a missing key only converts",
       "environment/setVariableType",
       R"j({"environmentId": "e1", "key": "nope", "type": "secret"})j",
       true,
       {{"/environments/0/variables",
         Json{{"host", typed("dev.local")}, {"token", typed("abc")}}}}},
      {"a missing key of a typed object changes nothing",
       "environment/setVariableType",
       R"j({"environmentId": "e2", "key": "nope", "type": "secret"})j",
       false,
       {}},
      {"migrate converts every environment",
       "environment/migrateEnvironmentsToTyped",
       "null",
       true,
       {{"/environments/0/variables/token", typed("abc")},
        {"/environments/1/variables/key", typed("", "secret", "user")}}},
  });
}

TEST(EnvironmentSlice, ImportSnapshotsAndDefault) {
  // Import never overwrites: e2 stays Stage, and of the two entries with id e5 the first one wins.
  // A merge does overwrite: e1 is replaced whole, so host and token are gone and just the sent
  // variable remains. After a replace that drops the active e1, the first environment of the
  // snapshot becomes active, or null if the snapshot is empty.
  runCases({
      {"import skips ids already there and repeated ones",
       "environment/importEnvironments",
       R"j([{"id": "e2", "name": "Stage copy", "variables": {}},
            {"id": "e5", "name": "Five", "variables": {"a": "1"}},
            {"id": "e5", "name": "Five again", "variables": {}}])j",
       true,
       {{"/environments/1/name", "Stage"},
        {"/environments/1/variables/host/value", "stage.local"},
        {"/environments/3/name", "Five"},
        {"/activeEnvironmentId", "e1"}}},
      {"import of only known ids",
       "environment/importEnvironments",
       R"j([{"id": "e1", "name": "X", "variables": {}}])j",
       false,
       {}},
      {"replace without the active one",
       "environment/applyEnvironmentsSnapshot",
       R"j({"mode": "replace", "environments": [{"id": "e7", "name": "Seven", "variables": {}}]})j",
       true,
       {{"/environments/0/id", "e7"}, {"/activeEnvironmentId", "e7"}}},
      {"replace with nothing",
       "environment/applyEnvironmentsSnapshot",
       R"j({"mode": "replace", "environments": []})j",
       true,
       {{"/environments", Json::array()}, {"/activeEnvironmentId", nullptr}}},
      {"merge by id",
       "environment/applyEnvironmentsSnapshot",
       R"j({"mode": "merge", "environments": [
           {"id": "e1", "name": "Development", "variables": {"only": "this"}},
           {"id": "e7", "name": "Seven", "variables": {}}]})j",
       true,
       {{"/environments/0", Json::parse(R"j({"id": "e1", "name": "Development",
           "variables": {"only": "this"}})j")},
        {"/environments/3/id", "e7"},
        {"/activeEnvironmentId", "e1"}}},
      {"default only when there is none",
       "environment/initializeDefaultEnvironment",
       "null",
       false,
       {}},
  });

  EnvironmentSlice empty;
  // The default environment is created and made active only while the list is empty, which is why
  // the same action is refused the second time.
  ASSERT_TRUE(empty.reduce({"environment/initializeDefaultEnvironment", nullptr}));
  EXPECT_EQ(at(empty, "/environments/0/name"), "Default");
  EXPECT_EQ(at(empty, "/environments/0/variables"), Json::object());
  EXPECT_EQ(at(empty, "/activeEnvironmentId"), at(empty, "/environments/0/id"));
  EXPECT_FALSE(empty.reduce({"environment/initializeDefaultEnvironment", nullptr}));
}

TEST(EnvironmentSlice, StateJsonAndRestore) {
  EnvironmentSlice fresh;
  // Compared as text, so the order of the two keys is checked as well, and the active id must be
  // written as null rather than left out.
  EXPECT_EQ(fresh.toJson().dump(), R"j({"environments":[],"activeEnvironmentId":null})j");
  EXPECT_EQ(fresh.key(), "environment");
  EXPECT_TRUE(fresh.persisted());
  // Restoring and writing back must give the fixture unchanged. Reading must not convert Dev's
  // plain strings to the typed form.
  EXPECT_EQ(makeSlice()->toJson(), Json::parse(fixture)) << "plain and typed forms are kept";
  // Three ways to be unusable: not an object at all, an environment without an id, and an active
  // id that is not a string.
  for (const char* unusable : {R"j("x")j", R"j({"environments": [{"name": "no id"}]})j",
                               R"j({"activeEnvironmentId": 1})j"}) {
    SCOPED_TRACE(unusable);
    EnvironmentSlice target;
    EXPECT_FALSE(target.restoreFrom(Json::parse(unusable)));
    // A failed restore must leave the slice as a new one, with nothing taken over from the part
    // that could be read.
    EXPECT_EQ(target.toJson(), fresh.toJson());
  }
}

// --- secretRuntime ----------------------------------------------------------------------------

TEST(SecretRuntimeSlice, Actions) {
  SecretRuntimeSlice slice;
  EXPECT_EQ(slice.key(), "secretRuntime");
  // The slice declares itself as not persisted, which keeps its values out of the written record.
  EXPECT_FALSE(slice.persisted());
  EXPECT_EQ(slice.toJson().dump(), R"j({"secrets":{},"modifiedKeys":{}})j");

  // The steps share one slice, so each state is the sum of all steps so far and their order
  // matters. Values are stored under the environment id, a colon and the key, and the key may hold
  // colons itself, as in e1:b:c. A rename marks the new key as modified even after a save.
  // Deleting the secrets of e1 must spare e10:a, so the match has to include the colon. Hydrated
  // values do not count as modified.
  const struct {
    const char* type;
    Json payload;
    bool applied;
    const char* state;
  } steps[] = {
      {"secretRuntime/setSecretValue",
       {{"environmentId", "e1"}, {"key", "a"}, {"value", "1"}},
       true,
       R"j({"secrets":{"e1:a":"1"},"modifiedKeys":{"e1:a":true}})j"},
      {"secretRuntime/setSecretValue",
       {{"environmentId", "e1"}, {"key", "b:c"}, {"value", "2"}},
       true,
       R"j({"secrets":{"e1:a":"1","e1:b:c":"2"},"modifiedKeys":{"e1:a":true,"e1:b:c":true}})j"},
      {"secretRuntime/markSecretsAsSaved", nullptr, true,
       R"j({"secrets":{"e1:a":"1","e1:b:c":"2"},"modifiedKeys":{}})j"},
      {"secretRuntime/renameSecretKey",
       {{"environmentId", "e1"}, {"oldKey", "a"}, {"newKey", "z"}},
       true,
       R"j({"secrets":{"e1:b:c":"2","e1:z":"1"},"modifiedKeys":{"e1:z":true}})j"},
      {"secretRuntime/renameSecretKey",
       {{"environmentId", "e1"}, {"oldKey", "a"}, {"newKey", "y"}},
       false,
       R"j({"secrets":{"e1:b:c":"2","e1:z":"1"},"modifiedKeys":{"e1:z":true}})j"},
      {"secretRuntime/setSecretValue",
       {{"environmentId", "e10"}, {"key", "a"}, {"value", "3"}},
       true,
       R"j({"secrets":{"e1:b:c":"2","e1:z":"1","e10:a":"3"},"modifiedKeys":{"e1:z":true,"e10:a":true}})j"},
      {"secretRuntime/deleteEnvironmentSecrets", "e1", true,
       R"j({"secrets":{"e10:a":"3"},"modifiedKeys":{"e10:a":true}})j"},
      {"secretRuntime/deleteSecretValue",
       {{"environmentId", "e10"}, {"key", "a"}},
       true,
       R"j({"secrets":{},"modifiedKeys":{}})j"},
      {"secretRuntime/hydrateSecrets",
       {{"e2:k", "v"}},
       true,
       R"j({"secrets":{"e2:k":"v"},"modifiedKeys":{}})j"},
      {"secretRuntime/hydrateSecrets",
       {{"e2:k", 1}},
       false,
       R"j({"secrets":{"e2:k":"v"},"modifiedKeys":{}})j"},
      {"secretRuntime/clearAllSecrets", nullptr, true, R"j({"secrets":{},"modifiedKeys":{}})j"},
  };
  for (const auto& step : steps) {
    // The action type alone would not tell the steps apart, as several repeat it, so the payload
    // is added.
    SCOPED_TRACE(std::string(step.type) + " " + step.payload.dump());
    EXPECT_EQ(slice.reduce({step.type, step.payload}), step.applied);
    // Also checked after a refused step, where the expected text repeats the state of the step
    // before.
    EXPECT_EQ(slice.toJson().dump(), step.state);
  }
  EXPECT_FALSE(slice.restoreFrom(Json::parse(R"j({"secrets": {"e:a": "1"}})j")))
      << "runtime values never come back from the persisted record";
}

// A store with the environment and secretRuntime slices and the capture middleware.
struct SecretStore {
  Store store;
  SecretStore() : store(makeSlices()) {
    // The middleware has to be in place before the first dispatch, because it captures a value
    // from the action as it passes through.
    store.use(secretCaptureMiddleware());
    // Loads the fixture straight into the slice and not by an action, so the runtime slice starts
    // without secrets.
    EXPECT_TRUE(store.get<EnvironmentSlice>().restoreFrom(Json::parse(fixture)));
  }
  // Static because the constructor calls it while the store member is still being initialised. The
  // slices are pushed one at a time since a unique_ptr cannot be copied out of an initializer
  // list.
  static std::vector<std::unique_ptr<SliceBase>> makeSlices() {
    std::vector<std::unique_ptr<SliceBase>> slices;
    slices.push_back(std::make_unique<RequestSlice>());
    slices.push_back(std::make_unique<EnvironmentSlice>());
    slices.push_back(std::make_unique<CollectionSlice>());
    slices.push_back(std::make_unique<SecretRuntimeSlice>());
    return slices;
  }
  [[nodiscard]] Json secrets() const { return store.get<SecretRuntimeSlice>().toJson()["secrets"]; }
  [[nodiscard]] Json variable(const char* pointer) const {
    return at(store.get<EnvironmentSlice>(), pointer);
  }
};

TEST(SecretCapture, TypedActionsKeepTheSecretValueAtRuntime) {
  // Each row gives the runtime secrets expected after one action, and the value the environment
  // record must show at the pointer. For a captured secret the two differ: hunter2 at runtime, an
  // empty string in the record.
  const struct {
    const char* label;
    const char* type;
    const char* payload;
    Json secrets;
    const char* pointer;
    Json record;
  } cases[] = {
      {"a new secret",
       "environment/addTypedVariable",
       R"j({"environmentId": "e1", "key": "pw", "value": "hunter2", "type": "secret"})j",
       {{"e1:pw", "hunter2"}},
       "/environments/0/variables/pw/value",
       ""},
      {"a variable made secret",
       "environment/setVariableType",
       R"j({"environmentId": "e1", "key": "token", "type": "secret"})j",
       {{"e1:token", "abc"}},
       "/environments/0/variables/token/value",
       ""},
      {"a secret updated with a value",
       "environment/updateTypedVariable",
       R"j({"environmentId": "e2", "oldKey": "key", "newKey": "key", "value": "k1",
           "type": "secret"})j",
       {{"e2:key", "k1"}},
       "/environments/1/variables/key/value",
       ""},
      {"a config variable is not captured", "environment/addTypedVariable",
       R"j({"environmentId": "e1", "key": "port", "value": "80", "type": "config"})j",
       Json::object(), "/environments/0/variables/port/value", "80"},
      {"an empty value has nothing to keep", "environment/addTypedVariable",
       R"j({"environmentId": "e1", "key": "pw", "value": "", "type": "secret"})j", Json::object(),
       "/environments/0/variables/pw/type", "secret"},
      {"a missing environment", "environment/addTypedVariable",
       R"j({"environmentId": "e9", "key": "pw", "value": "x", "type": "secret"})j", Json::object(),
       "/environments/0/variables/token", "abc"},
      {"a payload the slice refuses", "environment/addTypedVariable",
       R"j({"environmentId": "e1", "key": 5, "value": "x", "type": "secret"})j", Json::object(),
       "/environments/0/variables/token", "abc"},
  };
  // For setVariableType the payload carries no value, so abc has to be read from the record before
  // the slice empties it. In the last two rows the slice refuses the action, and then nothing may
  // be captured either, or a value would stay behind with no variable to own it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SecretStore s;
    // The result is not checked here, because some rows are refused on purpose; the state
    // afterwards shows the outcome.
    s.store.dispatch({c.type, Json::parse(c.payload)});
    EXPECT_EQ(s.secrets(), c.secrets);
    EXPECT_EQ(s.variable(c.pointer), c.record);
  }
}

TEST(SecretCapture, ValuesFollowRenamesAndLeaveWithTheirVariable) {
  SecretStore s;
  // The same key is used in two environments with different values, so a rename or deletion that
  // ignored the environment would show up below.
  s.store.dispatch({"environment/addTypedVariable",
                    {{"environmentId", "e1"}, {"key", "pw"}, {"value", "p1"}, {"type", "secret"}}});
  s.store.dispatch({"environment/addTypedVariable",
                    {{"environmentId", "e2"}, {"key", "pw"}, {"value", "p2"}, {"type", "secret"}}});

  // The editor sends the record's empty value back when only the name changes.
  s.store.dispatch({"environment/updateTypedVariable",
                    {{"environmentId", "e1"},
                     {"oldKey", "pw"},
                     {"newKey", "password"},
                     {"value", ""},
                     {"type", "secret"}}});
  // The empty value sent with the rename must not overwrite p1. The value moves to the new key,
  // and the pw of e2 stays where it was.
  EXPECT_EQ(s.secrets(), (Json{{"e2:pw", "p2"}, {"e1:password", "p1"}}));
  EXPECT_EQ(s.store.get<SecretRuntimeSlice>().value("e1", "password"), "p1");

  // Deleting the variable by the plain action has to remove the runtime value too, although that
  // action knows nothing of types.
  s.store.dispatch({"environment/deleteVariable", {{"environmentId", "e1"}, {"key", "password"}}});
  EXPECT_EQ(s.secrets(), (Json{{"e2:pw", "p2"}}));

  // Gives e2 a second secret, so that deleting the environment has to remove more than one value.
  s.store.dispatch({"environment/addTypedVariable",
                    {{"environmentId", "e2"}, {"key", "x"}, {"value", "p3"}, {"type", "secret"}}});
  s.store.dispatch({"environment/deleteEnvironment", "e2"});
  EXPECT_EQ(s.secrets(), Json::object());

  // e3 is still there at this point and holds the only secret, so the empty snapshot is what has
  // to remove it.
  s.store.dispatch({"environment/addTypedVariable",
                    {{"environmentId", "e3"}, {"key", "x"}, {"value", "p4"}, {"type", "secret"}}});
  s.store.dispatch({"environment/applyEnvironmentsSnapshot",
                    {{"mode", "replace"}, {"environments", Json::array()}}});
  EXPECT_EQ(s.secrets(), Json::object()) << "an environment gone with a snapshot takes its values";
}

TEST(SecretCapture, RuntimeValuesNeverReachThePersistedRecord) {
  SecretStore s;
  // Shared with the persistence, so the test can read the written text from it afterwards.
  auto target = std::make_shared<testing::MemoryTarget>();
  ManualExecutor executor;
  Persistence persistence(s.store, target, executor);
  // The target is still empty, so the fixture loaded by the store stays in place; the action below
  // needs its e1. Restoring is finished and marked complete before anything is dispatched.
  persistence.restore();
  persistence.markRestoreComplete();
  s.store.dispatch({"environment/addTypedVariable",
                    {{"environmentId", "e1"},
                     {"key", "pw"},
                     {"value", "correct-horse-battery"},
                     {"type", "secret"}}});
  // Flushing writes the record at once, so the test does not have to run the executor.
  ASSERT_TRUE(persistence.flush().ok());
  ASSERT_TRUE(target->value.has_value());
  // Shows first that the value was captured. Without this, the searches below would also succeed
  // if the secret had simply been lost.
  EXPECT_EQ(s.store.get<SecretRuntimeSlice>().value("e1", "pw"), "correct-horse-battery");
  EXPECT_EQ(target->value->find("correct-horse-battery"), std::string::npos);
  // The slice's own name must be missing as well, so not even an empty entry for it is written.
  EXPECT_EQ(target->value->find("secretRuntime"), std::string::npos);
  // The search is for pw between backslash-escaped quotes, because the slice's JSON is stored as a
  // string inside the outer JSON. It also shows that the record holds the environment, so the
  // missing secret is not due to an empty write.
  EXPECT_NE(target->value->find("\\\"pw\\\""), std::string::npos) << "the variable itself is kept";
}

}  // namespace
}  // namespace vorlent::store
