/*
 * Applies the environment actions to the slice's state and turns that state to and from stored
 * JSON. The table from handlers() maps action names to plain functions, and the constructor hands
 * it to TypedSlice. Small readers answer null or nullopt for a missing or mistyped member, so a
 * handler can check its payload before it touches the state; it returns false when the payload is
 * refused or finds nothing to do. Removing or replacing environments can leave the active id
 * pointing at none, which activateFirstIfActiveGone repairs.
 */
#include "store/environment_slice.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "model/id.h"
#include "store/name_match.h"

namespace vorlent::store {
namespace {

using model::Environment;

// The pointer refers into `payload`, so it must not outlive it. A payload that is no object reads
// like one without the member.
const Json* member(const Json& payload, const char* key) {
  if (!payload.is_object()) return nullptr;
  const auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

// A missing member and one of another type both give nullopt; callers that must tell them apart
// use member() first.
std::optional<std::string> text(const Json& payload, const char* key) {
  const Json* value = member(payload, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The pointer refers into the vector: adding or removing environments can invalidate it, so
// callers look the environment up again instead of keeping it.
Environment* findIn(EnvironmentState& state, std::string_view id) {
  for (Environment& environment : state.environments) {
    if (environment.id == id) return &environment;
  }
  return nullptr;
}

// The environment named by the payload's `environmentId`, or null.
Environment* target(EnvironmentState& state, const Json& payload) {
  const auto id = text(payload, "environmentId");
  return id ? findIn(state, *id) : nullptr;
}

// Excludes `self` by address, not by id, so it has to point at the element inside `state`. Null
// excludes nothing, which suits an environment not yet in the list.
bool nameTakenByOther(const EnvironmentState& state, const std::string& name,
                      const Environment* self) {
  return std::any_of(
      state.environments.begin(), state.environments.end(),
      [&](const Environment& other) { return &other != self && sameName(other.name, name); });
}

// All or nothing: one entry that does not parse rejects the whole list, so callers never apply
// half of it. An empty array is a valid, empty list.
std::optional<std::vector<Environment>> environmentList(const Json* json) {
  if (json == nullptr || !json->is_array()) return std::nullopt;
  std::vector<Environment> environments;
  environments.reserve(json->size());
  for (const Json& item : *json) {
    auto environment = model::parseEnvironment(item);
    if (!environment) return std::nullopt;
    environments.push_back(std::move(environment).value());
  }
  return environments;
}

// Keeps an active id that still names an environment. Otherwise, also when none was set, the first
// in the list takes over, or the id is cleared if the list is empty.
void activateFirstIfActiveGone(EnvironmentState& state) {
  if (state.activeEnvironmentId && findIn(state, *state.activeEnvironmentId) != nullptr) return;
  state.activeEnvironmentId = state.environments.empty()
                                  ? std::nullopt
                                  : std::optional<std::string>(state.environments.front().id);
}

// A variable's value as the plain actions take it: text, or a typed variable as it is.
std::optional<model::VariableValue> variableValue(const Json* json) {
  if (json == nullptr) return std::nullopt;
  if (json->is_string()) return model::VariableValue(json->get<std::string>());
  // The model parses whole variable maps, so a non-text value is wrapped as the only entry of a
  // temporary one and taken out again under the same key.
  auto variables = model::parseVariables(Json{{"v", *json}});
  if (!variables) return std::nullopt;
  return *variables->find("v");
}

// --- handlers -------------------------------------------------------------------------------

bool addEnvironment(EnvironmentState& state, const Json& payload) {
  auto name = text(payload, "name");
  if (!name || nameTakenByOther(state, *name, nullptr)) return false;
  Environment environment;
  // A missing, non-text or empty id counts as none given, and a new one is made below.
  if (auto id = text(payload, "id"); id && !id->empty()) {
    // A second environment under one id could be neither edited nor deleted on its own.
    if (findIn(state, *id) != nullptr) return false;
    environment.id = std::move(*id);
  } else {
    environment.id = model::newId();
  }
  environment.name = std::move(*name);
  // Null means the same as absent: no variables. Anything else must parse, and this happens before
  // the push, so bad variables add no environment at all.
  if (const Json* variables = member(payload, "variables");
      variables != nullptr && !variables->is_null()) {
    auto parsed = model::parseVariables(*variables);
    if (!parsed) return false;
    environment.variables = std::move(parsed).value();
  }
  state.environments.push_back(std::move(environment));
  // Only the first environment becomes active by being added; with one already there the size is 2
  // and the active id stays as it was.
  if (state.environments.size() == 1) state.activeEnvironmentId = state.environments.front().id;
  return true;
}

// Takes the payload as a complete environment and swaps it in under the same id, so variables
// missing from the payload are not carried over from the old one.
bool updateEnvironment(EnvironmentState& state, const Json& payload) {
  auto replacement = model::parseEnvironment(payload);
  if (!replacement) return false;
  Environment* existing = findIn(state, replacement->id);
  if (existing == nullptr) return false;
  // The clash check runs only when the name really changes. Imports do not compare names, so two
  // environments may share one, and each must still accept edits that keep it.
  if (!sameName(existing->name, replacement->name) &&
      nameTakenByOther(state, replacement->name, existing)) {
    return false;
  }
  *existing = std::move(replacement).value();
  return true;
}

// Shared by the single and the bulk delete. Ids that match nothing are ignored, and if none match
// the result is false.
bool removeEnvironments(EnvironmentState& state, const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> gone(ids.begin(), ids.end());
  const auto before = state.environments.size();
  std::erase_if(state.environments,
                [&gone](const Environment& environment) { return gone.count(environment.id) > 0; });
  if (state.environments.size() == before) return false;
  // The first one left takes over, which is the second of the old list when the first went.
  if (state.activeEnvironmentId && gone.count(*state.activeEnvironmentId) > 0) {
    // With A, B, C and C active, deleting C activates A; deleting A while B is active never gets
    // here and leaves B active.
    activateFirstIfActiveGone(state);
  }
  return true;
}

// The payload is the bare id, not an object with an `environmentId`.
bool deleteEnvironment(EnvironmentState& state, const Json& payload) {
  if (!payload.is_string()) return false;
  return removeEnvironments(state, {payload.get<std::string>()});
}

bool deleteEnvironmentsByIds(EnvironmentState& state, const Json& payload) {
  if (!payload.is_array()) return false;
  std::vector<std::string> ids;
  for (const Json& id : payload) {
    // Entries that are not text are skipped rather than failing the action, so the valid ids
    // beside them are still deleted.
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  return removeEnvironments(state, ids);
}

// An id without an environment is refused, so this action can switch the active environment but
// not unset it.
bool setActiveEnvironment(EnvironmentState& state, const Json& payload) {
  if (!payload.is_string() || findIn(state, payload.get<std::string>()) == nullptr) return false;
  state.activeEnvironmentId = payload.get<std::string>();
  return true;
}

bool addVariable(EnvironmentState& state, const Json& payload) {
  Environment* environment = target(state, payload);
  auto key = text(payload, "key");
  auto value = variableValue(member(payload, "value"));
  // Checked together before the first change: a missing environment, key or value leaves the state
  // alone.
  if (environment == nullptr || !key || !value) return false;
  environment->variables.set(std::move(*key), std::move(*value));
  return true;
}

bool updateVariable(EnvironmentState& state, const Json& payload) {
  Environment* environment = target(state, payload);
  const auto oldKey = text(payload, "oldKey");
  auto newKey = text(payload, "newKey");
  auto value = variableValue(member(payload, "value"));
  if (environment == nullptr || !oldKey || !newKey || !value) return false;
  // A rename drops the entry under the old key before the new one is written. With equal keys
  // there is nothing to drop and the value is set in place.
  if (*oldKey != *newKey) environment->variables.erase(*oldKey);
  environment->variables.set(std::move(*newKey), std::move(*value));
  return true;
}

bool deleteVariable(EnvironmentState& state, const Json& payload) {
  Environment* environment = target(state, payload);
  const auto key = text(payload, "key");
  if (environment == nullptr || !key) return false;
  return environment->variables.erase(*key);
}

struct TypedPayload {
  std::string value;
  std::string type;
  std::string source;
};

// `type` is required. `value` may be absent or null and then becomes empty text, but a number or
// object fails instead of being converted. `source` falls back to "auto" whenever it is not text.
std::optional<TypedPayload> typedPayload(const Json& payload) {
  auto type = text(payload, "type");
  if (!type) return std::nullopt;
  const Json* value = member(payload, "value");
  if (value != nullptr && !value->is_string() && !value->is_null()) return std::nullopt;
  return TypedPayload{text(payload, "value").value_or(""), std::move(*type),
                      text(payload, "source").value_or("auto")};
}

bool addTypedVariable(EnvironmentState& state, const Json& payload) {
  Environment* environment = target(state, payload);
  auto key = text(payload, "key");
  auto typed = typedPayload(payload);
  if (environment == nullptr || !key || !typed) return false;
  model::setTypedVariable(environment->variables, std::move(*key), std::move(typed->value),
                          std::move(typed->type), std::move(typed->source));
  return true;
}

bool updateTypedVariable(EnvironmentState& state, const Json& payload) {
  Environment* environment = target(state, payload);
  const auto oldKey = text(payload, "oldKey");
  auto newKey = text(payload, "newKey");
  auto typed = typedPayload(payload);
  if (environment == nullptr || !oldKey || !newKey || !typed) return false;
  // Converts the whole map, not just the edited variable, so editing one entry of a plain
  // environment changes the form of its neighbours too.
  environment->variables = model::toTyped(environment->variables);
  if (*oldKey != *newKey) environment->variables.erase(*oldKey);
  model::setTypedVariable(environment->variables, std::move(*newKey), std::move(typed->value),
                          std::move(typed->type), std::move(typed->source));
  return true;
}

bool setVariableType(EnvironmentState& state, const Json& payload) {
  Environment* environment = target(state, payload);
  const auto key = text(payload, "key");
  auto type = text(payload, "type");
  if (environment == nullptr || !key || !type) return false;
  // Has to be read before the conversion on the next line, which would hide whether the map was
  // plain.
  const bool wasTyped = model::isTyped(environment->variables);
  environment->variables = model::toTyped(environment->variables);
  const auto current = model::getText(environment->variables, *key);
  // The conversion has already happened by now. For an unknown key it is the only possible change:
  // a plain map reports true, an already typed one false.
  if (!current) return !wasTyped;
  model::setTypedVariable(environment->variables, *key, *current, std::move(*type),
                          text(payload, "source").value_or("auto"));
  return true;
}

// Ignores the payload. Reports true if at least one environment was converted.
bool migrateEnvironmentsToTyped(EnvironmentState& state, const Json&) {
  bool changed = false;
  for (Environment& environment : state.environments) {
    if (model::isTyped(environment.variables)) continue;
    environment.variables = model::toTyped(environment.variables);
    changed = true;
  }
  return changed;
}

bool importEnvironments(EnvironmentState& state, const Json& payload) {
  auto incoming = environmentList(&payload);
  if (!incoming) return false;
  bool changed = false;
  for (Environment& environment : *incoming) {
    // Existing environments win over imported ones with the same id. The lookup sees those pushed
    // in earlier rounds, so a repeated id within the import is also taken only once.
    if (findIn(state, environment.id) != nullptr) continue;
    state.environments.push_back(std::move(environment));
    changed = true;
  }
  return changed;
}

bool applyEnvironmentsSnapshot(EnvironmentState& state, const Json& payload) {
  auto incoming = environmentList(member(payload, "environments"));
  if (!incoming) return false;
  // Only the exact text "replace" discards the current list; a missing or different mode falls
  // through to the merge.
  if (text(payload, "mode") == "replace") {
    state.environments = std::move(*incoming);
    // The active id survives a replace if the new list still contains it.
    activateFirstIfActiveGone(state);
    return true;
  }
  // Merging overwrites name and variables where the id is known and appends the rest. Environments
  // the snapshot does not mention stay, and so does the active id.
  for (Environment& environment : *incoming) {
    if (Environment* existing = findIn(state, environment.id); existing != nullptr) {
      existing->name = std::move(environment.name);
      existing->variables = std::move(environment.variables);
    } else {
      state.environments.push_back(std::move(environment));
    }
  }
  return true;
}

bool initializeDefaultEnvironment(EnvironmentState& state, const Json&) {
  if (!state.environments.empty()) return false;
  Environment environment;
  environment.id = model::newId();
  environment.name = "Default";
  // Copied before the push below, which moves the environment and its id away.
  state.activeEnvironmentId = environment.id;
  state.environments.push_back(std::move(environment));
  return true;
}

// The transparent std::less<> lets the table be searched with a string_view without building a
// std::string.
std::map<std::string, TypedSlice<EnvironmentState>::Handler, std::less<>> handlers() {
  return {
      {"environment/addEnvironment", addEnvironment},
      {"environment/updateEnvironment", updateEnvironment},
      {"environment/deleteEnvironment", deleteEnvironment},
      {"environment/setActiveEnvironment", setActiveEnvironment},
      {"environment/addVariable", addVariable},
      {"environment/updateVariable", updateVariable},
      {"environment/deleteVariable", deleteVariable},
      {"environment/addTypedVariable", addTypedVariable},
      {"environment/updateTypedVariable", updateTypedVariable},
      {"environment/setVariableType", setVariableType},
      {"environment/migrateEnvironmentsToTyped", migrateEnvironmentsToTyped},
      {"environment/importEnvironments", importEnvironments},
      {"environment/applyEnvironmentsSnapshot", applyEnvironmentsSnapshot},
      {"environment/deleteEnvironmentsByIds", deleteEnvironmentsByIds},
      {"environment/initializeDefaultEnvironment", initializeDefaultEnvironment},
  };
}

}  // namespace

void to_json(Json& json, const EnvironmentState& state) {
  json = Json::object();
  json["environments"] = state.environments;
  json["activeEnvironmentId"] =
      state.activeEnvironmentId ? Json(*state.activeEnvironmentId) : Json(nullptr);
}

const model::Environment* findEnvironment(const EnvironmentState& state, std::string_view id) {
  for (const Environment& environment : state.environments) {
    if (environment.id == id) return &environment;
  }
  return nullptr;
}

EnvironmentSlice::EnvironmentSlice() : TypedSlice(EnvironmentState{}, handlers()) {}

// Reads into a local state first, so a failure at any point leaves the current one untouched.
// Missing members keep their defaults: an empty object restores to no environments and no active
// id.
bool EnvironmentSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  EnvironmentState state;
  if (const Json* environments = member(stored, "environments"); environments != nullptr) {
    auto list = environmentList(environments);
    if (!list) return false;
    state.environments = std::move(*list);
  }
  // Null is what to_json writes for an unset id, so it is accepted here, while a null
  // `environments` makes the restore fail.
  if (const Json* active = member(stored, "activeEnvironmentId");
      active != nullptr && !active->is_null()) {
    if (!active->is_string()) return false;
    state.activeEnvironmentId = active->get<std::string>();
  }
  mutableState() = std::move(state);
  return true;
}

}  // namespace vorlent::store
