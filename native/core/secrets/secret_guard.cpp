/*
 * Turns a request or an environment into the copy that goes to history, workspace files or an
 * export, leaving the replacement of secrets to redactRequest and redactEnvironment. Sync and
 * export package the redacted payload with its report, and an export that includes secrets skips
 * redaction and carries a warning instead. History does more: given a template and secret names,
 * it merges the template with the request as sent, scans the result, redacts it if a secret is
 * found and flattens it into the history record. No state is kept between calls.
 */
#include "secrets/secret_guard.h"

#include <algorithm>
#include <utility>

#include "secrets/classify.h"
#include "secrets/redact.h"

namespace vorlent::secrets {
namespace {

// Disabled headers are dropped, while disabled parameters stay and keep their flag. The auth block
// is not copied into the result.
model::HistoryRequest flatten(const GuardRequest& request) {
  model::HistoryRequest out;
  out.method = request.method.empty() ? "GET" : request.method;
  out.url = request.url;
  for (const auto& row : request.headers) {
    if (row.enabled) out.headers.emplace_back(row.key, row.value);
  }
  std::vector<model::KeyValueRow> params;
  params.reserve(request.params.size());
  for (const auto& row : request.params) {
    model::KeyValueRow kv;
    kv.key = row.key;
    kv.value = row.value;
    kv.enabled = row.enabled;
    params.push_back(std::move(kv));
  }
  out.params = model::HistoryParams(std::move(params));
  out.body = request.body;
  return out;
}

// Whether the text holds "{{name}}" for one of the names.
bool referencesAny(std::string_view text, const std::set<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [text](const std::string& name) {
    return text.find(placeholderForm(name)) != std::string_view::npos;
  });
}

// Position by position: the template's row where it refers to a secret, else the row as sent.
// Rows the send added after the template's (such as a generated Authorization header) follow.
std::vector<GuardRow> mergeRows(const std::vector<GuardRow>& resolved,
                                const std::vector<GuardRow>& original,
                                const std::set<std::string>& names) {
  std::vector<GuardRow> merged;
  merged.reserve(std::max(resolved.size(), original.size()));
  for (std::size_t i = 0; i < original.size(); ++i) {
    // The value alone is tested, but the whole row is taken, key and enabled flag included. The
    // size test keeps resolved[i] in range. For the name token, template values "{{token}}", "a"
    // and sent values "x", "b", "c" give "{{token}}", "b", "c".
    if (referencesAny(original[i].value, names) || i >= resolved.size()) {
      merged.push_back(original[i]);
    } else {
      merged.push_back(resolved[i]);
    }
  }
  for (std::size_t i = original.size(); i < resolved.size(); ++i) merged.push_back(resolved[i]);
  return merged;
}

// The template's URL (unless empty) and auth win without a look at the names, whereas its body is
// taken just when it refers to a secret. The method stays as sent.
GuardRequest mergeForHistory(const GuardRequest& resolved, const GuardRequest& original,
                             const std::set<std::string>& names) {
  GuardRequest merged = resolved;
  if (!original.url.empty()) merged.url = original.url;
  merged.headers = mergeRows(resolved.headers, original.headers, names);
  merged.params = mergeRows(resolved.params, original.params, names);
  if (original.body && referencesAny(*original.body, names)) merged.body = original.body;
  if (original.auth) merged.auth = original.auth;
  return merged;
}

// An Unknown finding does not count, so it alone does not lead forHistory to redact.
bool holdsSecret(const std::vector<SecretFinding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const SecretFinding& finding) {
    return finding.classification == Classification::Secret;
  });
}

std::vector<SecretLocation> locationsOf(const RedactionReport& report) {
  std::vector<SecretLocation> locations;
  locations.reserve(report.items.size());
  for (const auto& item : report.items) locations.push_back({item.path, item.location});
  return locations;
}

constexpr const char* kSecretsIncludedWarning = "Warning: Export includes actual secret values";

}  // namespace

HistoryForm forHistory(const GuardRequest& resolved, const GuardRequest* original,
                       const std::set<std::string>& secretNames) {
  HistoryForm form;
  // Without names there is no reference to preserve, so the template is ignored and the request as
  // sent is redacted below.
  if (original != nullptr && !secretNames.empty()) {
    const GuardRequest merged = mergeForHistory(resolved, *original, secretNames);
    // Set even when nothing gets replaced, so the flag can be true beside an empty report.
    form.secretsInvolved = true;
    if (!holdsSecret(scanRequest(merged))) {
      form.request = flatten(merged);
      return form;
    }
    // Rows carrying the template's references to secret variables hold no secret value, and
    // the reference is what lets a replay resolve them again: they stay as written.
    RowRedaction options;
    // Capturing by reference is enough because the options do not outlive this call.
    options.keepAsIs = [&secretNames](std::string_view value) {
      return referencesAny(value, secretNames);
    };
    auto redacted = redactRequest(merged, options);
    form.request = flatten(redacted.payload);
    form.report = std::move(redacted.report);
    return form;
  }
  auto redacted = redactRequest(resolved);
  form.request = flatten(redacted.payload);
  // Read before the next line moves the report away.
  form.secretsInvolved = !redacted.report.empty();
  form.report = std::move(redacted.report);
  return form;
}

EnvironmentSyncForm forEnvironmentWorkspaceSync(const model::Environment& environment) {
  auto redacted = redactEnvironment(environment);
  const bool modified = !redacted.report.empty();
  return EnvironmentSyncForm{std::move(redacted.payload), std::move(redacted.report), modified};
}

EnvironmentExportForm forEnvironmentExport(const model::Environment& environment,
                                           bool includeSecrets) {
  // The input is copied unchanged, with an empty report and no locations; the warning takes the
  // place of the summary.
  if (includeSecrets) return EnvironmentExportForm{environment, {}, {kSecretsIncludedWarning}, {}};
  auto redacted = redactEnvironment(environment);
  EnvironmentExportForm form;
  form.summary = summarise(redacted.report);
  for (const auto& item : redacted.report.items) {
    // The item's path serves as the variable name, and the location is fixed because the items
    // come from an environment.
    form.secretLocations.push_back({item.path, toString(Location::EnvVariable)});
  }
  form.environment = std::move(redacted.payload);
  form.report = std::move(redacted.report);
  return form;
}

RequestExportForm forExport(const GuardRequest& request, bool includeSecrets,
                            const SecretPolicy& /*policy*/) {
  if (includeSecrets) return RequestExportForm{request, {}, {kSecretsIncludedWarning}, {}};
  auto redacted = redactRequest(request);
  RequestExportForm form;
  // The summary and the locations are both built from the report, so they must precede its move
  // into the form.
  form.summary = summarise(redacted.report);
  form.secretLocations = locationsOf(redacted.report);
  form.request = std::move(redacted.payload);
  form.report = std::move(redacted.report);
  return form;
}

RequestSyncForm forWorkspaceSync(const GuardRequest& request) {
  auto redacted = redactRequest(request);
  // Follows the report, not a comparison of the two requests: one replaced item makes it true.
  const bool modified = !redacted.report.empty();
  return RequestSyncForm{std::move(redacted.payload), std::move(redacted.report), modified};
}

}  // namespace vorlent::secrets
