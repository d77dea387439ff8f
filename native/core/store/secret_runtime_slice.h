#pragma once

// The `secretRuntime` slice: values of secret-typed variables, which the environment records
// never keep. Lives in memory only.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/slice.h"
#include "store/store.h"

namespace vorlent::store {

// "<environment id>:<variable name>", the key of one value.
std::string secretKey(std::string_view environmentId, std::string_view variableName);

struct SecretRuntimeState {
  // Key to value, in the order first set.
  std::vector<std::pair<std::string, std::string>> secrets;
  // Keys set since the values were last saved, in the order first marked.
  std::vector<std::string> modifiedKeys;

  [[nodiscard]] const std::string* find(std::string_view key) const;

  bool operator==(const SecretRuntimeState&) const = default;
};

// {"secrets": {key: value}, "modifiedKeys": {key: true}}.
void to_json(Json& json, const SecretRuntimeState& state);

class SecretRuntimeSlice : public TypedSlice<SecretRuntimeState> {
 public:
  SecretRuntimeSlice();

  [[nodiscard]] std::string_view key() const override { return "secretRuntime"; }
  [[nodiscard]] bool persisted() const override { return false; }

  [[nodiscard]] std::optional<std::string> value(std::string_view environmentId,
                                                 std::string_view variableName) const;

 protected:
  // Secret values never come from the persisted record; `secretRuntime/hydrateSecrets` loads
  // them from wherever they are kept.
  bool restore(const Json&) override { return false; }
};

// Keeps the values the typed variable actions would otherwise destroy: before an
// `environment/addTypedVariable`, `environment/updateTypedVariable` or
// `environment/setVariableType` empties a secret's value in the record, the value goes to
// `secretRuntime/setSecretValue`. A renamed secret takes its value along, and values of
// variables or environments that went away are dropped. A secret-typed variable that arrives
// with a value by any other environment action (whole environments added, replaced, imported or
// applied, a typed value given to a plain variable action) has its value moved the same way and
// blanked in the record, so the persisted state never holds it. Works on a store holding both the
// `environment` and the `secretRuntime` slice, and passes everything on otherwise.
Middleware secretCaptureMiddleware();

}  // namespace vorlent::store
