#include "engine/variables.h"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/text.h"

namespace vorlent::engine {

namespace {

using model::ordered_json;

// A body nested deeper than this is substituted as text: serialising and walking the parsed
// value recurse once per level, and no hand-written request body comes near it.
constexpr std::size_t kMaxJsonDepth = 512;

// Calls `found(begin, end, name)` for each placeholder, left to right and without overlap: "{{",
// one or more characters other than braces, "}}". In "{{{a}}}" that is the inner "{{a}}".
template <typename Found>
void forEachPlaceholder(std::string_view text, Found&& found) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find("{{", pos);
    if (open == std::string_view::npos) return;
    std::size_t end = open + 2;
    while (end < text.size() && text[end] != '{' && text[end] != '}') ++end;
    if (end > open + 2 && end + 1 < text.size() && text[end] == '}' && text[end + 1] == '}') {
      found(open, end + 2, platform::trim(text.substr(open + 2, end - open - 2)));
      pos = end + 2;
    } else {
      pos = open + 1;
    }
  }
}

// The deepest nesting of arrays and objects in JSON text, strings skipped.
std::size_t jsonDepth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// Answers whether any string took a value.
bool substituteStrings(ordered_json& value, const VariableScope& scope) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    std::string filled = substituteVariables(text, scope);
    if (filled == text) return false;
    value = std::move(filled);
    return true;
  }
  bool changed = false;
  if (value.is_structured()) {
    // Object keys are names the API defines, not data: only values are filled.
    for (auto& member : value) changed = substituteStrings(member, scope) || changed;
  }
  return changed;
}

std::string substituteJsonBody(const std::string& text, const VariableScope& scope) {
  if (jsonDepth(text) <= kMaxJsonDepth) {
    ordered_json parsed = ordered_json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) {
      // A body nothing is filled into goes out byte for byte, as the user wrote or pasted it;
      // only a filled one is written again, so that quotes in the values are escaped.
      if (!substituteStrings(parsed, scope)) return text;
      // A substituted value may carry bytes that are not UTF-8; they become U+FFFD rather than
      // losing the whole body.
      return parsed.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    }
  }
  // An unquoted placeholder where a number belongs, for instance: plain text it is.
  return substituteVariables(text, scope);
}

// Repairs "https://{{host}}" when `host` already carries a scheme.
std::string repairDoubledScheme(std::string url) {
  static constexpr std::pair<std::string_view, std::string_view> kDoubled[] = {
      {"http://https://", "https://"},
      {"https://https://", "https://"},
      {"http://http://", "http://"},
      {"https://http://", "http://"},
  };
  for (const auto& [doubled, single] : kDoubled) {
    if (url.starts_with(doubled)) return std::string(single) + url.substr(doubled.size());
  }
  return url;
}

void substituteRows(std::vector<model::KeyValueRow>& rows, const VariableScope& scope) {
  for (model::KeyValueRow& row : rows) {
    row.key = substituteVariables(row.key, scope);
    if (row.value) row.value = substituteVariables(*row.value, scope);
  }
}

void substituteAuth(model::AuthConfig& auth, const VariableScope& scope) {
  if (auth.type == "bearer" && auth.bearerToken && !auth.bearerToken->empty()) {
    auth.bearerToken = substituteVariables(*auth.bearerToken, scope);
  }
  if (auth.type == "basic" && auth.basicAuth) {
    model::BasicAuth fresh;
    fresh.username = substituteVariables(auth.basicAuth->username, scope);
    fresh.password = substituteVariables(auth.basicAuth->password, scope);
    auth.basicAuth = std::move(fresh);
  }
  if (auth.type == "basic" && auth.basicAuthToken && !auth.basicAuthToken->empty()) {
    auth.basicAuthToken = substituteVariables(*auth.basicAuthToken, scope);
  }
  if (auth.type == "oauth2" && auth.oauth2) {
    auth.oauth2->accessToken = substituteVariables(auth.oauth2->accessToken, scope);
  }
  if (auth.isApiKeyEnabled() && auth.apiKey) {
    auth.apiKey->key = substituteVariables(auth.apiKey->key, scope);
    auth.apiKey->value = substituteVariables(auth.apiKey->value, scope);
  }
}

class UnresolvedCollector {
 public:
  explicit UnresolvedCollector(const model::Environment* environment) : environment_(environment) {}

  void examine(std::string_view text, const std::string& location) {
    if (text.empty()) return;
    for (std::string& name : findMissingVariables(text, environment_)) {
      found_.push_back({std::move(name), location});
    }
  }

  void examineRows(const std::vector<model::KeyValueRow>& rows, std::string_view label) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string prefix = std::string(label) + " #" + std::to_string(i + 1);
      examine(rows[i].key, prefix + " key");
      if (rows[i].value) examine(*rows[i].value, prefix + " value");
    }
  }

  std::vector<UnresolvedVariable> take() { return std::move(found_); }

 private:
  const model::Environment* environment_;
  std::vector<UnresolvedVariable> found_;
};

}  // namespace

SecretValues secretValuesFrom(const store::SecretRuntimeState& state) {
  SecretValues values;
  for (const auto& [key, value] : state.secrets) values.emplace(key, value);
  return values;
}

bool VariableScope::defines(std::string_view name) const {
  return environment != nullptr && environment->variables.find(name) != nullptr;
}

std::optional<std::string> VariableScope::lookup(std::string_view name) const {
  if (environment == nullptr) return std::nullopt;
  const model::VariableValue* value = environment->variables.find(name);
  if (value == nullptr) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(value)) return *text;
  const auto& typed = std::get<model::TypedVariable>(*value);
  if (!typed.isSecret()) return typed.value;
  std::string text = typed.value;
  if (text.empty() && secrets != nullptr) {
    const auto secret = secrets->find(store::secretKey(environment->id, name));
    if (secret != secrets->end()) text = secret->second;
  }
  if (withholdSecrets && !text.empty()) return std::nullopt;
  return text;
}

std::vector<std::string> extractVariableNames(std::string_view text) {
  std::vector<std::string> names;
  forEachPlaceholder(text, [&names](std::size_t, std::size_t, std::string_view name) {
    names.emplace_back(name);
  });
  return names;
}

std::vector<PlaceholderSpan> findPlaceholders(std::string_view text) {
  std::vector<PlaceholderSpan> spans;
  forEachPlaceholder(text, [&spans](std::size_t begin, std::size_t end, std::string_view) {
    spans.push_back({begin, end});
  });
  return spans;
}

std::vector<std::string> findMissingVariables(std::string_view text,
                                              const model::Environment* environment) {
  const VariableScope scope{environment};
  std::vector<std::string> missing;
  forEachPlaceholder(text, [&](std::size_t, std::size_t, std::string_view name) {
    if (!scope.defines(name)) missing.emplace_back(name);
  });
  return missing;
}

std::string substituteVariables(std::string_view text, const VariableScope& scope) {
  if (text.empty() || scope.environment == nullptr) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  forEachPlaceholder(text, [&](std::size_t begin, std::size_t end, std::string_view name) {
    std::optional<std::string> value = scope.lookup(name);
    if (!value) return;
    out.append(text.substr(copied, begin - copied));
    out.append(*value);
    copied = end;
  });
  out.append(text.substr(copied));
  return out;
}

std::string substituteVariables(std::string_view text, const model::Environment* environment) {
  return substituteVariables(text, VariableScope{environment});
}

std::vector<UnresolvedVariable> findUnresolvedVariables(const model::RequestSpec& request,
                                                        const model::Environment* environment) {
  UnresolvedCollector collector(environment);
  collector.examine(request.url, "URL");
  collector.examineRows(request.headers, "Header");
  collector.examineRows(request.params, "Query Param");
  if (request.bodyType == "json") collector.examine(request.body.json, "JSON Body");
  if (request.bodyType == "raw") collector.examine(request.body.raw, "Raw Body");

  const model::AuthConfig& auth = request.auth;
  if (auth.type == "bearer" && auth.bearerToken) {
    collector.examine(*auth.bearerToken, "Bearer Token");
  }
  if (auth.type == "basic" && auth.basicAuth) {
    collector.examine(auth.basicAuth->username, "Basic Auth Username");
    collector.examine(auth.basicAuth->password, "Basic Auth Password");
  }
  if (auth.type == "oauth2" && auth.oauth2) {
    collector.examine(auth.oauth2->accessToken, "OAuth2 Access Token");
  }
  if (auth.isApiKeyEnabled() && auth.apiKey) {
    collector.examine(auth.apiKey->key, "API Key Name");
    collector.examine(auth.apiKey->value, "API Key Value");
  }
  return collector.take();
}

std::string unresolvedMessage(const std::vector<UnresolvedVariable>& unresolved,
                              const model::Environment* environment) {
  std::string message = "Unresolved environment variables: ";
  for (std::size_t i = 0; i < unresolved.size(); ++i) {
    if (i > 0) message += ", ";
    message += "{{" + unresolved[i].variable + "}} in " + unresolved[i].location;
  }
  message += ". ";
  message += environment != nullptr ? "\"" + environment->name + "\"" : "No environment selected";
  message += ".";
  return message;
}

model::RequestSpec resolveRequestVariables(const model::RequestSpec& request,
                                           const VariableScope& scope) {
  model::RequestSpec out = request;
  if (scope.environment == nullptr) return out;

  out.url = repairDoubledScheme(substituteVariables(request.url, scope));
  substituteRows(out.headers, scope);
  substituteRows(out.params, scope);

  model::RequestBody& body = out.body;
  if (out.bodyType == "json" && !body.json.empty()) {
    body.json = substituteJsonBody(body.json, scope);
  } else if (out.bodyType == "raw" && !body.raw.empty()) {
    body.raw = substituteVariables(body.raw, scope);
  }
  // The other body modes keep their rows filled too, so switching modes after a preview shows
  // the same values. A file part's value is a path on disk and stays literal, as does the
  // binary body's path.
  for (model::FormDataRow& row : body.formData) {
    row.key = substituteVariables(row.key, scope);
    if (row.type == "text") row.value = substituteVariables(row.value, scope);
  }
  substituteRows(body.urlencoded, scope);

  substituteAuth(out.auth, scope);
  return out;
}

Result<model::RequestSpec> resolveRequestVariablesValidated(const model::RequestSpec& request,
                                                            const VariableScope& scope) {
  const auto unresolved = findUnresolvedVariables(request, scope.environment);
  if (!unresolved.empty()) {
    return Result<model::RequestSpec>::failure(unresolvedMessage(unresolved, scope.environment),
                                               "UNRESOLVED_VARIABLES");
  }
  return resolveRequestVariables(request, scope);
}

std::set<std::string> getSecretVariableNames(const model::Environment* environment) {
  // Every secret-typed variable counts, even in an object whose first value is plain text: its
  // value is substituted all the same, so history must know to hide it.
  if (environment == nullptr) return {};
  return model::secretNames(environment->variables);
}

}  // namespace vorlent::engine
