#pragma once
// Deciding whether one value, or any value of a request, is a credential.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "secrets/types.h"

namespace vorlent::secrets {

// The name the value belongs to; at most one is set. An empty name counts as no name.
struct ClassifyContext {
  std::optional<std::string> headerName;
  std::optional<std::string> paramName;
  std::optional<std::string> variableName;
};

SecretFinding classify(std::string_view value, const ClassifyContext& context = {});
SecretFinding classifyHeader(std::string_view name, std::string_view value);
SecretFinding classifyParameter(std::string_view name, std::string_view value);
SecretFinding classifyEnvironmentVariable(std::string_view name, std::string_view value);
// A header that must not follow a redirect to another origin: a sensitive name whatever the
// value (a placeholder left in it included), or a value that reads as a credential.
bool isCredentialHeader(std::string_view name, std::string_view value);
// By the name alone, for masking values of secret-named variables in the panels.
SecretFinding classifyVariableName(std::string_view name);

struct ScanOptions {
  bool includeLowConfidence = false;
  bool skipEntropy = false;
};

// Whether a scan lists the finding: secrets always, guesses only when asked for.
bool keepFinding(const SecretFinding& finding, const ScanOptions& options = {});

// Findings over header and parameter rows, the URL's query, the authentication and a text body.
std::vector<SecretFinding> scanRequest(const GuardRequest& request,
                                       const ScanOptions& options = {});

// The query of a URL as decoded name and value pairs (a relative URL is read as one).
std::vector<std::pair<std::string, std::string>> queryPairs(std::string_view url);

}  // namespace vorlent::secrets
