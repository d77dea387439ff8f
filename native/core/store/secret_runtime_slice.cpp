/*
 * Holds secret values in a list keyed by environment id and variable name, and keeps it in step
 * with the environment slice. The reducers come first; TypedSlice runs them on a draft copy, so a
 * false answer discards whatever they did. The middleware then wraps environment actions: it works
 * out follow-ups and notes the values held, passes the action on, and compares with the state it
 * left. Its own changes go through the store's queue, so the order of dispatch decides the result.
 */
#include "store/secret_runtime_slice.h"

#include <algorithm>
#include <map>
#include <variant>

#include "model/environment.h"
#include "store/environment_slice.h"

namespace vorlent::store {
namespace {

using Secrets = std::vector<std::pair<std::string, std::string>>;

const Json* member(const Json& payload, const char* key) {
  if (!payload.is_object()) return nullptr;
  const auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

std::optional<std::string> text(const Json& payload, const char* key) {
  const Json* value = member(payload, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The full key named by a payload's `environmentId` and the given member.
std::optional<std::string> keyOf(const Json& payload, const char* nameMember) {
  const auto environmentId = text(payload, "environmentId");
  const auto name = text(payload, nameMember);
  if (!environmentId || !name) return std::nullopt;
  return secretKey(*environmentId, *name);
}

Secrets::iterator findSecret(Secrets& secrets, std::string_view key) {
  return std::find_if(secrets.begin(), secrets.end(),
                      [key](const auto& entry) { return entry.first == key; });
}

void markModified(SecretRuntimeState& state, const std::string& key) {
  if (std::find(state.modifiedKeys.begin(), state.modifiedKeys.end(), key) ==
      state.modifiedKeys.end()) {
    state.modifiedKeys.push_back(key);
  }
}

bool unmark(SecretRuntimeState& state, std::string_view key) {
  return std::erase(state.modifiedKeys, std::string(key)) > 0;
}

bool setSecretValue(SecretRuntimeState& state, const Json& payload) {
  const auto key = keyOf(payload, "key");
  auto value = text(payload, "value");
  // An empty string is stored like any other value; a missing or non-string member refuses the
  // action. Skipping blanks is left to the middleware.
  if (!key || !value) return false;
  if (auto it = findSecret(state.secrets, *key); it != state.secrets.end()) {
    it->second = std::move(*value);
  } else {
    state.secrets.emplace_back(*key, std::move(*value));
  }
  // Setting a value equal to the one held still marks the key and answers true, so the revision
  // moves.
  markModified(state, *key);
  return true;
}

bool deleteSecretValue(SecretRuntimeState& state, const Json& payload) {
  const auto key = keyOf(payload, "key");
  if (!key) return false;
  // The mark goes even when no value is held, and either removal alone counts as a change.
  bool changed = unmark(state, *key);
  if (auto it = findSecret(state.secrets, *key); it != state.secrets.end()) {
    state.secrets.erase(it);
    changed = true;
  }
  return changed;
}

bool deleteEnvironmentSecrets(SecretRuntimeState& state, const Json& payload) {
  if (!payload.is_string()) return false;
  // The payload is the bare id, not an object. The colon closes it: "env1:" matches "env1:TOKEN"
  // but not "env10:TOKEN".
  const std::string prefix = payload.get<std::string>() + ":";
  const auto owned = [&prefix](std::string_view key) { return key.starts_with(prefix); };
  // Both lists are swept and their counts added, so one marked secret gives 2.
  const auto removed =
      std::erase_if(state.secrets, [&owned](const auto& entry) { return owned(entry.first); }) +
      std::erase_if(state.modifiedKeys, owned);
  return removed > 0;
}

bool renameSecretKey(SecretRuntimeState& state, const Json& payload) {
  const auto oldKey = keyOf(payload, "oldKey");
  const auto newKey = keyOf(payload, "newKey");
  if (!oldKey || !newKey || *oldKey == *newKey) return false;
  const auto it = findSecret(state.secrets, *oldKey);
  if (it == state.secrets.end()) return false;
  // The value is taken out before the erase destroys it, and the new key is looked up only
  // afterwards because erasing shifts later entries. With e:A=1 and e:B=2, renaming A to B leaves
  // just e:B=1: an existing target is overwritten in place, otherwise the entry goes to the end of
  // the list.
  std::string value = std::move(it->second);
  state.secrets.erase(it);
  if (auto existing = findSecret(state.secrets, *newKey); existing != state.secrets.end()) {
    existing->second = std::move(value);
  } else {
    state.secrets.emplace_back(*newKey, std::move(value));
  }
  // The new key counts as unsaved even if the old one had been saved, and the old key must not
  // stay marked without a value.
  unmark(state, *oldKey);
  markModified(state, *newKey);
  return true;
}

bool clearAllSecrets(SecretRuntimeState& state, const Json&) {
  if (state.secrets.empty() && state.modifiedKeys.empty()) return false;
  state = SecretRuntimeState{};
  return true;
}

bool markSecretsAsSaved(SecretRuntimeState& state, const Json&) {
  if (state.modifiedKeys.empty()) return false;
  state.modifiedKeys.clear();
  return true;
}

bool hydrateSecrets(SecretRuntimeState& state, const Json& payload) {
  if (!payload.is_object()) return false;
  // Built on the side, so one non-string member refuses the whole load and the values held stay.
  // Payload keys are already full keys and are taken as they come; an empty object is accepted and
  // empties the slice.
  Secrets secrets;
  for (const auto& [key, value] : payload.items()) {
    if (!value.is_string()) return false;
    secrets.emplace_back(key, value.get<std::string>());
  }
  state.secrets = std::move(secrets);
  state.modifiedKeys.clear();
  return true;
}

std::map<std::string, TypedSlice<SecretRuntimeState>::Handler, std::less<>> handlers() {
  return {
      {"secretRuntime/setSecretValue", setSecretValue},
      {"secretRuntime/deleteSecretValue", deleteSecretValue},
      {"secretRuntime/deleteEnvironmentSecrets", deleteEnvironmentSecrets},
      {"secretRuntime/renameSecretKey", renameSecretKey},
      {"secretRuntime/clearAllSecrets", clearAllSecrets},
      {"secretRuntime/markSecretsAsSaved", markSecretsAsSaved},
      {"secretRuntime/hydrateSecrets", hydrateSecrets},
  };
}

// --- capture --------------------------------------------------------------------------------

Json secretPayload(const std::string& environmentId, const std::string& name) {
  return Json{{"environmentId", environmentId}, {"key", name}};
}

bool isSecretType(const Json& payload) {
  return text(payload, "type") == "secret";
}

// What must happen to the runtime values because of one environment action, decided before the
// environment slice empties anything.
std::vector<Action> captureFor(const Action& action, const EnvironmentState& environments,
                               const SecretRuntimeSlice& runtime) {
  std::vector<Action> follow;
  const Json& payload = action.payload;
  const auto environmentId = text(payload, "environmentId");
  // An unknown environment gets no follow-ups, which also makes the dereference below valid.
  if (!environmentId || findEnvironment(environments, *environmentId) == nullptr) return follow;
  const model::Environment& environment = *findEnvironment(environments, *environmentId);

  auto keep = [&](const std::string& name, const std::string& value) {
    if (value.empty()) return;  // an edit that leaves the field blank keeps the value held
    Json set = secretPayload(*environmentId, name);
    set["value"] = value;
    follow.emplace_back("secretRuntime/setSecretValue", std::move(set));
  };

  const std::string_view name = action.name();
  if (name == "addTypedVariable") {
    const auto key = text(payload, "key");
    if (key && isSecretType(payload)) keep(*key, text(payload, "value").value_or(""));
  } else if (name == "updateTypedVariable") {
    const auto oldKey = text(payload, "oldKey");
    const auto newKey = text(payload, "newKey");
    if (!oldKey || !newKey) return follow;
    // The rename is queued ahead of the new value. Renaming TOKEN, held as "a", to KEY with value
    // "b" runs rename, then set, and ends with KEY as "b"; the other way round, the rename would
    // overwrite "b" with "a". With a blank value only the rename is queued and "a" lives on under
    // KEY.
    if (*oldKey != *newKey && runtime.value(*environmentId, *oldKey)) {
      Json rename{{"environmentId", *environmentId}, {"oldKey", *oldKey}, {"newKey", *newKey}};
      follow.emplace_back("secretRuntime/renameSecretKey", std::move(rename));
    }
    if (isSecretType(payload)) keep(*newKey, text(payload, "value").value_or(""));
  } else if (name == "setVariableType") {
    const auto key = text(payload, "key");
    if (key && isSecretType(payload)) {
      // The text comes from the record, not the payload, and must be read here while the action
      // has not yet run.
      keep(*key, model::getText(environment.variables, *key).value_or(""));
    }
  }
  return follow;
}

// Environment id and variable name of every runtime value that belongs to a variable now.
std::vector<std::pair<std::string, std::string>> heldValues(const EnvironmentState& environments,
                                                            const SecretRuntimeSlice& runtime) {
  std::vector<std::pair<std::string, std::string>> held;
  if (runtime.state().secrets.empty()) return held;
  for (const model::Environment& environment : environments.environments) {
    for (const auto& entry : environment.variables) {
      // Tests presence, not content, so an empty value counts as held. Values without a variable
      // at this point are left out, and the clean-up after this action does not touch them.
      if (runtime.value(environment.id, entry.first))
        held.emplace_back(environment.id, entry.first);
    }
  }
  return held;
}

// Secret-typed variables that hold a value in the record, which happens when whole
// environments land in the slice (added, replaced, imported, applied from a snapshot) or a plain
// variable action brings a typed value. Answers the follow-ups that move each value to the
// runtime slice and then blank it in the record: values first, so nothing is lost in between.
std::vector<Action> moveRecordedSecrets(const EnvironmentState& environments) {
  std::vector<Action> follow;
  for (const model::Environment& environment : environments.environments) {
    std::optional<model::Environment> blanked;
    for (const auto& [name, value] : environment.variables) {
      const auto* typed = std::get_if<model::TypedVariable>(&value);
      // Skipping blank values ends the cycle: the updateEnvironment queued below passes through
      // the middleware again, and the secrets it blanked are not moved a second time.
      if (typed == nullptr || !typed->isSecret() || typed->value.empty()) continue;
      Json set = secretPayload(environment.id, name);
      set["value"] = typed->value;
      follow.emplace_back("secretRuntime/setSecretValue", std::move(set));
      // The environment is copied once, at its first filled secret, and later ones are blanked in
      // the same copy. Two secrets in one environment give set, set, updateEnvironment.
      if (!blanked) blanked = environment;
      std::get<model::TypedVariable>(*blanked->variables.find(name)).value.clear();
    }
    if (blanked) follow.emplace_back("environment/updateEnvironment", Json(*blanked));
  }
  return follow;
}

}  // namespace

std::string secretKey(std::string_view environmentId, std::string_view variableName) {
  std::string key;
  key.reserve(environmentId.size() + 1 + variableName.size());
  key.append(environmentId).append(":").append(variableName);
  return key;
}

// The pointer leads into the list and holds only until the list next changes;
// SecretRuntimeSlice::value() hands out a copy instead.
const std::string* SecretRuntimeState::find(std::string_view key) const {
  const auto it = std::find_if(secrets.begin(), secrets.end(),
                               [key](const auto& entry) { return entry.first == key; });
  return it == secrets.end() ? nullptr : &it->second;
}

void to_json(Json& json, const SecretRuntimeState& state) {
  json = Json::object();
  Json secrets = Json::object();
  for (const auto& [key, value] : state.secrets) secrets[key] = value;
  Json modified = Json::object();
  for (const auto& key : state.modifiedKeys) modified[key] = true;
  json["secrets"] = std::move(secrets);
  json["modifiedKeys"] = std::move(modified);
}

SecretRuntimeSlice::SecretRuntimeSlice() : TypedSlice(SecretRuntimeState{}, handlers()) {}

std::optional<std::string> SecretRuntimeSlice::value(std::string_view environmentId,
                                                     std::string_view variableName) const {
  const std::string* found = state().find(secretKey(environmentId, variableName));
  return found != nullptr ? std::optional<std::string>(*found) : std::nullopt;
}

Middleware secretCaptureMiddleware() {
  return [](Store& store, const Action& action, const Next& next) {
    auto* environmentSlice = dynamic_cast<EnvironmentSlice*>(store.find("environment"));
    auto* runtime = dynamic_cast<SecretRuntimeSlice*>(store.find("secretRuntime"));
    // Follow-ups to secretRuntime leave here at once, so storing a value does not start another
    // round of capture.
    if (action.slice() != "environment" || environmentSlice == nullptr || runtime == nullptr) {
      next(action);
      return;
    }
    std::vector<Action> follow = captureFor(action, environmentSlice->state(), *runtime);
    const auto held = heldValues(environmentSlice->state(), *runtime);
    // If this is unchanged after next(), the action altered nothing in the environment slice, and
    // the values captured from it are dropped.
    const auto revision = environmentSlice->revision();

    next(action);

    // Dispatches made now run once this action is done, in this order.
    if (environmentSlice->revision() != revision) {
      for (Action& followUp : follow) store.dispatch(std::move(followUp));
    }
    // The store only queues dispatches while an action is running, so this reference shows the
    // state the action left throughout the loops below.
    const EnvironmentState& after = environmentSlice->state();
    for (const auto& [environmentId, name] : held) {
      const model::Environment* environment = findEnvironment(after, environmentId);
      // After a rename the old name is gone too, so a delete for it is queued behind the rename;
      // by then the rename has taken both value and mark, and the delete changes nothing.
      if (environment == nullptr || environment->variables.find(name) == nullptr) {
        store.dispatch(
            Action("secretRuntime/deleteSecretValue", secretPayload(environmentId, name)));
      }
    }
    if (environmentSlice->revision() != revision) {
      for (Action& followUp : moveRecordedSecrets(after)) store.dispatch(std::move(followUp));
    }
  };
}

}  // namespace vorlent::store
