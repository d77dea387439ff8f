/*
 * Reports what an export of a request, a collection or an environment would give away, as findings
 * plus short summary lines. findingsOf inspects one request and yields at most one finding each
 * for authentication, headers and URL parameters. The request and collection checks then count
 * these by their type string, so the strings written there and the ones counted must stay the
 * same. Findings carry labels and names, not the values themselves.
 */
#include "secrets/export_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "model/tree.h"
#include "platform/text.h"
#include "secrets/classify.h"
#include "secrets/patterns.h"
#include "secrets/text.h"

namespace vorlent::secrets {
namespace {

// Compares the whole name, trimmed and lowered, so entries in the list must be lower case.
bool isListedHeader(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kNames{
      "authorization", "x-api-key", "x-auth-token", "x-access-token",
      "api-key",       "apikey",    "x-token",      "x-secret",
      "x-password",    "cookie",    "x-csrf-token", "x-xsrf-token"};
  const std::string n = platform::toLowerAscii(platform::trim(name));
  return std::find(kNames.begin(), kNames.end(), n) != kNames.end();
}

// Matches a word anywhere in the name, so it casts wide: "Author" contains "auth" and counts.
bool hasKeyWord(std::string_view key) {
  static constexpr std::array<std::string_view, 12> kWords{
      "api_key", "apikey",   "api-key", "token", "access_token", "auth_token",
      "secret",  "password", "key",     "auth",  "credential",   "client_secret"};
  const std::string k = platform::toLowerAscii(key);
  return std::any_of(kWords.begin(), kWords.end(),
                     [&k](std::string_view word) { return k.find(word) != std::string::npos; });
}

// A blank value or a variable reference gives nothing away by being exported.
bool usable(std::string_view value) {
  return !platform::trim(value).empty() && !isVariableReference(value);
}

std::optional<std::string> authFinding(const model::AuthConfig& auth) {
  std::optional<std::string> found;
  if (auth.type == "bearer") {
    if (usable(auth.bearerToken.value_or(""))) found = "Bearer token";
  } else if (auth.type == "basic") {
    const model::BasicAuth basic = auth.basicAuthOrDefault();
    if (auth.basicAuthModeOrDefault() == "encoded" && usable(auth.basicAuthToken.value_or(""))) {
      found = "Basic auth token";
    } else if (usable(basic.username) || usable(basic.password)) {
      found = "Basic auth credentials";
    }
  } else if (auth.type == "oauth2") {
    if (usable(auth.oauth2OrDefault().accessToken)) found = "OAuth2 access token";
  } else if (auth.type == "apikey") {
    if (usable(auth.apiKeyOrDefault().value)) found = "API key in auth config";
  }
  // One label per request: an API key enabled beside another type is named only when that type
  // yielded nothing.
  if (!found && auth.isApiKeyEnabled() && usable(auth.apiKeyOrDefault().value)) found = "API key";
  return found;
}

// Distinct names, the first two and "and <n> more" beyond that.
std::string describeNames(const std::vector<std::string>& names) {
  std::vector<std::string> distinct;
  for (const auto& name : names) {
    if (std::find(distinct.begin(), distinct.end(), name) == distinct.end())
      distinct.push_back(name);
  }
  // Names keep the order of first appearance and are compared exactly: a, b, a, c, d becomes "a, b
  // and 2 more".
  if (distinct.size() <= 2) {
    std::string out;
    for (const auto& name : distinct) out += (out.empty() ? "" : ", ") + name;
    return out;
  }
  return distinct[0] + ", " + distinct[1] + " and " + std::to_string(distinct.size() - 2) + " more";
}

std::vector<ExportFinding> findingsOf(const model::RequestSpec& request, const std::string& name) {
  std::vector<ExportFinding> findings;
  if (auto auth = authFinding(request.auth)) {
    findings.push_back({"auth", std::move(*auth), 1, name});
  }

  std::vector<std::string> headers;
  for (const auto& row : request.headers) {
    const std::string value = row.valueText();
    // The reference test comes before the name test, so a listed header holding only a placeholder
    // is not reported.
    if (!row.isEnabled() || isVariableReference(value)) continue;
    if (isListedHeader(row.key) || looksLikeCredential(value)) headers.push_back(row.key);
  }
  // The count takes in each matching row while the text names a repeated one once: two "Cookie"
  // rows give "Cookie" with a count of 2.
  if (!headers.empty())
    findings.push_back({"header", describeNames(headers), headers.size(), name});

  // Filled from the URL's query and from the parameter rows alike, so a parameter present in both
  // counts twice.
  std::vector<std::string> params;
  // Either a telling name or a telling value is enough. Both callers drop variable references
  // beforehand.
  const auto consider = [&params](const std::string& key, const std::string& value) {
    if (hasKeyWord(key) || looksLikeCredential(value)) params.push_back(key);
  };
  for (const auto& [key, value] : queryPairs(request.url)) {
    if (!isVariableReference(value)) consider(key, value);
  }
  for (const auto& row : request.params) {
    const std::string value = row.valueText();
    if (row.isEnabled() && !value.empty() && !isVariableReference(value)) consider(row.key, value);
  }
  if (!params.empty())
    findings.push_back({"url_param", describeNames(params), params.size(), name});
  return findings;
}

std::size_t countOf(const std::vector<ExportFinding>& findings, std::string_view type) {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                [type](const auto& f) { return f.type == type; }));
}

}  // namespace

ExportCheck checkRequestForExport(const model::RequestSpec& request,
                                  const std::string& requestName) {
  ExportCheck check;
  check.findings = findingsOf(request, requestName);
  check.hasSensitiveData = !check.findings.empty();
  check.totalRequestsWithSecrets = check.hasSensitiveData ? 1 : 0;
  if (countOf(check.findings, "auth") > 0)
    check.summary.emplace_back("Auth configuration detected");
  if (countOf(check.findings, "header") > 0)
    check.summary.emplace_back("Sensitive headers detected");
  if (countOf(check.findings, "url_param") > 0) {
    check.summary.emplace_back("Sensitive URL parameters detected");
  }
  return check;
}

ExportCheck checkCollectionForExport(const model::Collection& collection) {
  ExportCheck check;
  const std::vector<const model::SavedRequest*> requests = model::requestsIn(collection.items);
  for (const auto* saved : requests) {
    auto findings = findingsOf(saved->request, saved->name);
    if (findings.empty()) continue;
    // Counts the request once, however many findings it has.
    ++check.totalRequestsWithSecrets;
    std::move(findings.begin(), findings.end(), std::back_inserter(check.findings));
  }
  check.hasSensitiveData = !check.findings.empty();
  static constexpr std::pair<std::string_view, std::string_view> kLines[] = {
      {"auth", "with auth configuration"},
      {"header", "with sensitive headers"},
      {"url_param", "with sensitive URL parameters"},
  };
  for (const auto& [type, text] : kLines) {
    // Since a request adds at most one finding of a type, this is a number of requests, not of
    // headers or parameters: three requests with two listed headers each read "3 requests with
    // sensitive headers".
    const std::size_t n = countOf(check.findings, type);
    if (n == 0) continue;
    check.summary.push_back(std::to_string(n) + (n > 1 ? " requests " : " request ") +
                            std::string(text));
  }
  return check;
}

ExportCheck checkEnvironmentForExport(const model::Environment& environment) {
  ExportCheck check;
  for (const auto& [name, value] : model::flatten(environment.variables)) {
    if (hasKeyWord(name) || looksLikeCredential(value)) {
      // Each matching variable becomes a finding of its own, with no request name, so the number
      // of findings below is also the number of variables.
      check.findings.push_back({"body", name, 1, ""});
    }
  }
  const std::size_t n = check.findings.size();
  check.hasSensitiveData = n > 0;
  if (n > 0) {
    check.summary.push_back(std::to_string(n) + (n > 1 ? " variables" : " variable") +
                            " may contain secrets");
  }
  return check;
}

}  // namespace vorlent::secrets
