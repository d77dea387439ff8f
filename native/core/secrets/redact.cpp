#include "secrets/redact.h"

#include <algorithm>
#include <utility>

#include "platform/text.h"
#include "secrets/classify.h"
#include "secrets/text.h"

namespace vorlent::secrets {
namespace {

constexpr std::size_t kKeptLength = 3;
constexpr std::size_t kMaxStars = 4;

// The replacement for a secret row value, by format.
std::string replacementFor(std::string_view value, const std::string& placeholder,
                           RedactionFormat format, std::optional<std::string_view> hint) {
  switch (format) {
    case RedactionFormat::Placeholder:
      return placeholderForm(placeholder);
    case RedactionFormat::Masked:
      return maskValue(value);
    case RedactionFormat::Display:
      return displayForm(hint);
  }
  return displayForm();
}

Redacted<std::vector<GuardRow>> redactRows(const std::vector<GuardRow>& rows,
                                           const RowRedaction& options, bool asHeaders) {
  Redacted<std::vector<GuardRow>> out;
  out.payload.reserve(rows.size());
  for (const auto& row : rows) {
    // A row is judged as if it were sent, whether it is enabled or not.
    const bool checked = !row.key.empty() && !row.value.empty() &&
                         !(options.keepAsIs && options.keepAsIs(row.value));
    const SecretFinding finding = checked ? (asHeaders ? classifyHeader(row.key, row.value)
                                                       : classifyParameter(row.key, row.value))
                                          : SecretFinding{};
    if (finding.classification != Classification::Secret) {
      out.payload.push_back(row);
      continue;
    }
    const std::string hintText = finding.matchedPattern.value_or("secret");
    std::optional<std::string_view> hint;
    if (asHeaders) hint = hintText;
    const std::string replacement = replacementFor(
        row.value, placeholderName(row.key, asHeaders ? options.prefix : ""), options.format, hint);
    out.payload.push_back(GuardRow{row.key, replacement, row.enabled});
    out.report.items.push_back(RedactionItem{
        toString(asHeaders ? Location::Header : Location::QueryParam), row.key, replacement});
  }
  return out;
}

void redactField(std::optional<std::string>& field, const char* path, const char* name,
                 RedactionFormat format, RedactionReport& report) {
  if (!field || field->empty() || isVariableReference(*field)) return;
  std::string replacement = replacementFor(*field, name, format, std::nullopt);
  report.items.push_back(RedactionItem{toString(Location::AuthConfig), path, replacement});
  field = std::move(replacement);
}

// The same for a member of a nested record, which is plain text there.
void redactMember(std::string& field, const char* path, const char* name, RedactionFormat format,
                  RedactionReport& report) {
  std::optional<std::string> value = field;
  redactField(value, path, name, format, report);
  field = std::move(*value);
}

}  // namespace

std::string displayForm(std::optional<std::string_view> hint) {
  if (!hint) return "[REDACTED]";
  return "[REDACTED: " + std::string(*hint) + "]";
}

std::string placeholderForm(std::string_view name) {
  return "{{" + std::string(name) + "}}";
}

std::string maskValue(std::string_view value) {
  const auto chars = characters(value);
  if (chars.size() <= 2 * kKeptLength) return std::string(chars.size(), '*');
  std::string out;
  for (std::size_t i = 0; i < kKeptLength; ++i) out += chars[i];
  out.append(std::min(chars.size() - 2 * kKeptLength, kMaxStars), '*');
  for (std::size_t i = chars.size() - kKeptLength; i < chars.size(); ++i) out += chars[i];
  return out;
}

std::string placeholderName(std::string_view key, std::string_view prefix) {
  std::string name;
  for (const char c : key) {
    const char upper = platform::toUpperAscii(c);
    const bool kept = (upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9');
    if (kept) {
      name += upper;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  if (prefix.empty()) return name;
  return std::string(prefix) + "_" + name;
}

Redacted<std::vector<GuardRow>> redactHeaders(const std::vector<GuardRow>& rows,
                                              const RowRedaction& options) {
  return redactRows(rows, options, true);
}

Redacted<std::vector<GuardRow>> redactParameters(const std::vector<GuardRow>& rows,
                                                 const RowRedaction& options) {
  return redactRows(rows, options, false);
}

Redacted<model::AuthConfig> redactAuth(const model::AuthConfig& auth, RedactionFormat format) {
  Redacted<model::AuthConfig> out{auth, {}};
  model::AuthConfig& copy = out.payload;
  redactField(copy.bearerToken, "bearerToken", "BEARER_TOKEN", format, out.report);
  redactField(copy.basicAuthToken, "basicAuthToken", "BASIC_AUTH_TOKEN", format, out.report);
  if (copy.basicAuth) {
    redactMember(copy.basicAuth->password, "basicAuth.password", "BASIC_PASSWORD", format,
                 out.report);
  }
  if (copy.apiKey) {
    redactMember(copy.apiKey->value, "apiKey.value", "API_KEY", format, out.report);
  }
  if (copy.oauth2) {
    redactMember(copy.oauth2->accessToken, "oauth2.accessToken", "OAUTH_ACCESS_TOKEN", format,
                 out.report);
  }
  return out;
}

Redacted<GuardRequest> redactRequest(const GuardRequest& request, const RowRedaction& options) {
  Redacted<GuardRequest> out{request, {}};
  auto headers = redactHeaders(request.headers, options);
  auto params = redactParameters(request.params, options);
  out.payload.headers = std::move(headers.payload);
  out.payload.params = std::move(params.payload);
  auto& items = out.report.items;
  items.insert(items.end(), headers.report.items.begin(), headers.report.items.end());
  items.insert(items.end(), params.report.items.begin(), params.report.items.end());
  if (request.auth) {
    auto auth = redactAuth(*request.auth, options.format);
    out.payload.auth = std::move(auth.payload);
    items.insert(items.end(), auth.report.items.begin(), auth.report.items.end());
  }
  return out;
}

Redacted<model::Environment> redactEnvironment(const model::Environment& environment,
                                               RedactionFormat format) {
  Redacted<model::Environment> out{environment, {}};
  model::Variables variables;
  for (auto& [name, value] : model::flatten(environment.variables)) {
    if (!value.empty() &&
        classifyEnvironmentVariable(name, value).classification == Classification::Secret) {
      std::string replacement = replacementFor(value, name, format, std::nullopt);
      out.report.items.push_back(RedactionItem{toString(Location::EnvVariable), name, replacement});
      value = std::move(replacement);
    }
    variables.set(std::move(name), std::move(value));
  }
  out.payload.variables = std::move(variables);
  return out;
}

std::vector<std::string> summarise(const RedactionReport& report) {
  const auto count = [&report](Location location) {
    return std::count_if(report.items.begin(), report.items.end(), [location](const auto& item) {
      return item.location == toString(location);
    });
  };
  static constexpr std::pair<Location, const char*> kLines[] = {
      {Location::Header, "sensitive header(s)"},
      {Location::QueryParam, "sensitive query param(s)"},
      {Location::AuthConfig, "auth credential(s)"},
      {Location::Body, "sensitive value(s) in body"},
      {Location::EnvVariable, "secret variable(s)"},
  };
  std::vector<std::string> lines;
  for (const auto& [location, text] : kLines) {
    if (const auto n = count(location); n > 0) lines.push_back(std::to_string(n) + " " + text);
  }
  return lines;
}

}  // namespace vorlent::secrets
