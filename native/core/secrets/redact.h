#pragma once
// Changed copies with credentials replaced, and a report of what was replaced.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/environment.h"
#include "model/request.h"
#include "secrets/types.h"

namespace vorlent::secrets {

// "[REDACTED]", or "[REDACTED: <hint>]" with a hint.
std::string displayForm(std::optional<std::string_view> hint = std::nullopt);
// "{{<name>}}".
std::string placeholderForm(std::string_view name);
// First and last three characters around at most four "*"; all "*" for six characters or
// fewer, so short values give nothing away.
std::string maskValue(std::string_view value);
// A key as a placeholder name: upper case, runs of other characters as one "_", none at either
// end; with a prefix, "<prefix>_<name>".
std::string placeholderName(std::string_view key, std::string_view prefix = {});

template <typename T>
struct Redacted {
  T payload;
  RedactionReport report;
};

struct RowRedaction {
  RedactionFormat format = RedactionFormat::Placeholder;
  std::string prefix;  // placeholder names of header rows only
  // Rows whose value this accepts are copied unchecked.
  std::function<bool(std::string_view value)> keepAsIs;
};

Redacted<std::vector<GuardRow>> redactHeaders(const std::vector<GuardRow>& rows,
                                              const RowRedaction& options = {});
Redacted<std::vector<GuardRow>> redactParameters(const std::vector<GuardRow>& rows,
                                                 const RowRedaction& options = {});
// Token, password and key fields whatever the auth type; user names stay.
Redacted<model::AuthConfig> redactAuth(const model::AuthConfig& auth,
                                       RedactionFormat format = RedactionFormat::Placeholder);
// Headers, parameters and authentication; the URL and body are left as they are.
Redacted<GuardRequest> redactRequest(const GuardRequest& request, const RowRedaction& options = {});
// Variables flattened to text; a secret one becomes a reference to itself in placeholder form.
Redacted<model::Environment> redactEnvironment(
    const model::Environment& environment, RedactionFormat format = RedactionFormat::Placeholder);

// "<n> sensitive header(s)", "<n> sensitive query param(s)", "<n> auth credential(s)",
// "<n> sensitive value(s) in body", "<n> secret variable(s)", each only when n is above 0.
std::vector<std::string> summarise(const RedactionReport& report);

}  // namespace vorlent::secrets
