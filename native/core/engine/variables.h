#pragma once

// `{{name}}` placeholders: finding them, filling them from the active environment and listing
// the ones that would stay in a request, each with the place the user has to look at.
// Everything here is a pure function of its arguments.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/environment.h"
#include "model/request.h"
#include "store/secret_runtime_slice.h"

namespace vorlent::engine {

// Values of secret-typed variables, which the environment records never hold, keyed as the
// `secretRuntime` slice keys them: "<environment id>:<variable name>" (`store::secretKey`).
using SecretValues = std::map<std::string, std::string, std::less<>>;

SecretValues secretValuesFrom(const store::SecretRuntimeState& state);

// The variables one resolution reads: the active environment, or none, and the secret values
// that stand in for the empty values of its secret-typed variables.
struct VariableScope {
  const model::Environment* environment = nullptr;
  const SecretValues* secrets = nullptr;
  // Leaves every secret-typed variable with a value as its `{{name}}` text: the request as
  // history may keep it. An empty one still fills in "", so the request keeps the shape of the
  // one that was sent (which headers and query rows it has).
  bool withholdSecrets = false;

  // Whether the environment has the name, whatever its value.
  [[nodiscard]] bool defines(std::string_view name) const;
  // The text that replaces the name; nothing when it is not defined.
  [[nodiscard]] std::optional<std::string> lookup(std::string_view name) const;
};

struct UnresolvedVariable {
  std::string variable;  // the trimmed name
  std::string location;  // "URL", "Header #2 value", "JSON Body", ...

  bool operator==(const UnresolvedVariable&) const = default;
};

// Every placeholder's trimmed name in order of appearance, repeats kept.
std::vector<std::string> extractVariableNames(std::string_view text);

// Where each placeholder stands in the text, "{{" to "}}" inclusive, left to right.
struct PlaceholderSpan {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the closing braces
};
std::vector<PlaceholderSpan> findPlaceholders(std::string_view text);

// The names of `extractVariableNames` the environment does not define (all of them without an
// environment).
std::vector<std::string> findMissingVariables(std::string_view text,
                                              const model::Environment* environment);

// Replaces each placeholder whose name is defined by its value, inserted as it is (not scanned
// again, not escaped); every other placeholder stays exactly as written. Without an
// environment the text comes back unchanged.
std::string substituteVariables(std::string_view text, const VariableScope& scope);
std::string substituteVariables(std::string_view text, const model::Environment* environment);

// The placeholders resolution would leave in the fields the user can see, in a fixed order of
// fields: URL, headers, query parameters, the JSON or raw body, then the credentials. Disabled
// rows are examined too, so switching a row on never reveals a surprise.
std::vector<UnresolvedVariable> findUnresolvedVariables(const model::RequestSpec& request,
                                                        const model::Environment* environment);

// "Unresolved environment variables: {{a}} in URL, ... "Env"." — the runner's failure text.
std::string unresolvedMessage(const std::vector<UnresolvedVariable>& unresolved,
                              const model::Environment* environment);

// A copy of the request with placeholders filled in its URL, rows, body and credentials. With
// an environment a parsable JSON body is re-serialised with two-space indentation, its strings
// substituted and its keys left alone. Path parameters are not touched.
model::RequestSpec resolveRequestVariables(const model::RequestSpec& request,
                                           const VariableScope& scope);
// As above, but first refuses a request that would keep a placeholder, with
// `unresolvedMessage` (code "UNRESOLVED_VARIABLES").
Result<model::RequestSpec> resolveRequestVariablesValidated(const model::RequestSpec& request,
                                                            const VariableScope& scope);

// Names of the secret-typed variables, whose values history and exports must not show.
std::set<std::string> getSecretVariableNames(const model::Environment* environment);

}  // namespace vorlent::engine
