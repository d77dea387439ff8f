// Secret values that arrive inside whole environments move to the runtime slice.
#include <gtest/gtest.h>

#include <string>

#include "store/app_store.h"
#include "store/environment_slice.h"
#include "store/secret_runtime_slice.h"

namespace vorlent::store {
namespace {

// A distinctive text, so that a search through the dumped state cannot match anything else in
// these environments.
constexpr const char* kValue = "hunter2-secret";

Json secretVariable() {
  return {{"value", kValue}, {"type", "secret"}, {"source", "user"}};
}

// Holds one plain config variable and one secret, so each whole environment sent below mixes both
// kinds.
Json environmentWith(const char* id, const char* name) {
  return {{"id", id},
          {"name", name},
          {"variables",
           {{"host", {{"value", "api.test"}, {"type", "config"}, {"source", "auto"}}},
            {"pw", secretVariable()}}}};
}

TEST(SecretCapture, WholeEnvironmentsKeepNoSecretValue) {
  // Environment e1 exists before each action. Payloads for e1 overwrite or merge into it, and
  // those for e2 add a second environment or take its place.
  const struct {
    const char* label;
    const char* type;
    Json payload;
  } cases[] = {
      {"added", "environment/addEnvironment", environmentWith("e2", "Stage")},
      {"replaced", "environment/updateEnvironment", environmentWith("e1", "Dev")},
      {"imported", "environment/importEnvironments", Json::array({environmentWith("e2", "Stage")})},
      {"snapshot merged",
       "environment/applyEnvironmentsSnapshot",
       {{"mode", "merge"}, {"environments", Json::array({environmentWith("e1", "Dev")})}}},
      {"snapshot replacing",
       "environment/applyEnvironmentsSnapshot",
       {{"mode", "replace"}, {"environments", Json::array({environmentWith("e2", "Stage")})}}},
      {"typed value through a plain action",
       "environment/addVariable",
       {{"environmentId", "e1"}, {"key", "pw"}, {"value", secretVariable()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new store for each case, so a value found in the runtime slice can only come from that
    // case's action.
    auto app = createAppStore();
    Store& store = *app.store;
    store.dispatch({"environment/addEnvironment", {{"id", "e1"}, {"name", "Dev"}}});
    store.dispatch({c.type, c.payload});

    const Json environments = store.get<EnvironmentSlice>().toJson();
    // Searches the full text and not just the pw variable, so a copy left in any other member
    // fails too.
    EXPECT_EQ(environments.dump().find(kValue), std::string::npos) << environments.dump();
    const auto& runtime = store.get<SecretRuntimeSlice>();
    // The last environment is the one the action touched: e2 is either appended after e1 or the
    // only one left, and in the e1 cases e1 stands alone.
    const std::string id = environments["environments"].back()["id"];
    EXPECT_EQ(runtime.value(id, "pw"), kValue);
    const Json pw = environments["environments"].back()["variables"]["pw"];
    EXPECT_EQ(pw, (Json{{"value", ""}, {"type", "secret"}, {"source", "user"}}))
        << "the variable itself stays, with its type and source";
  }
}

TEST(SecretCapture, AddedEnvironmentWithoutIdAndRecordsBlankedByThePage) {
  auto app = createAppStore();
  Store& store = *app.store;
  Json payload = environmentWith("", "Dev");
  // Removes the member altogether, so the store has to make an id itself.
  payload.erase("id");
  store.dispatch({"environment/addEnvironment", payload});
  const auto& environments = store.get<EnvironmentSlice>().state().environments;
  ASSERT_EQ(environments.size(), 1U);
  // The generated id can only be read back from the state, and the secret must be filed under that
  // same id. This is a copy, so it stays valid through the update below.
  const std::string id = environments[0].id;
  EXPECT_EQ(store.get<SecretRuntimeSlice>().value(id, "pw"), kValue);

  // The page sends records back with the secret's value empty: the held value stays.
  Json blank = environmentWith(id.c_str(), "Dev");
  // The type is still secret and only the value is empty, which must be taken as unchanged and not
  // as a request to clear it.
  blank["variables"]["pw"]["value"] = "";
  store.dispatch({"environment/updateEnvironment", blank});
  EXPECT_EQ(store.get<SecretRuntimeSlice>().value(id, "pw"), kValue);
}

}  // namespace
}  // namespace vorlent::store
