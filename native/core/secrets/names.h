#pragma once
// Names that tell a value is a credential: header names, parameter names and variable names.
#include <string_view>

namespace vorlent::secrets {

// Authorization, cookies, API-key and token headers; compared lower-cased and trimmed.
bool isSensitiveHeaderName(std::string_view name);

// A parameter named like a credential as a whole ("api_key", "token", "signature", ...).
bool isSecretParameterName(std::string_view name);

// A variable named like a credential ("GITHUB_TOKEN", "SIGNING_KEY"), unless its name says it
// is public or plain configuration ("PUBLIC_KEY", "BASE_URL", "TIMEOUT").
bool isSecretVariableName(std::string_view name);

}  // namespace vorlent::secrets
