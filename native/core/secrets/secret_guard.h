#pragma once
// The secret guard's entry points by purpose: what goes into history, into workspace files and
// into exports. Every entry hands back a changed copy and never touches its input.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/environment.h"
#include "model/history.h"
#include "model/request.h"
#include "secrets/types.h"

namespace vorlent::secrets {

struct HistoryForm {
  model::HistoryRequest request;
  RedactionReport report;
  bool secretsInvolved = false;
};

// `resolved` is the request as sent; `original` the template it came from, null when a failed
// send records the template alone. With secret variable names the template's references to
// them are kept instead of the resolved values (so a replay resolves them again), and rows the
// send added beyond the template's (a generated Authorization header) are kept, redacted.
HistoryForm forHistory(const GuardRequest& resolved, const GuardRequest* original,
                       const std::set<std::string>& secretNames);

// Where an export found a secret: the variable name, or the path of a request field.
struct SecretLocation {
  std::string varName;
  std::string location;  // a Location's wire name
  bool operator==(const SecretLocation&) const = default;
};

// Carried by the export entry point; no result depends on it.
struct ChannelPolicy {
  std::string runtimeUse;
  std::string persist;
  std::string exportUse;
  std::string clipboard;
};
struct SecretPolicy {
  std::string mode = "human";
  ChannelPolicy human{"allow", "block_unless_explicit", "placeholder_unless_explicit",
                      "warn_and_confirm"};
  ChannelPolicy agent{"allow", "deny", "deny", "deny"};
};

struct EnvironmentSyncForm {
  model::Environment environment;
  RedactionReport report;
  bool wasModified = false;
};
EnvironmentSyncForm forEnvironmentWorkspaceSync(const model::Environment& environment);

struct EnvironmentExportForm {
  model::Environment environment;
  RedactionReport report;
  std::vector<std::string> summary;
  std::vector<SecretLocation> secretLocations;
};
EnvironmentExportForm forEnvironmentExport(const model::Environment& environment,
                                           bool includeSecrets = false);

struct RequestExportForm {
  GuardRequest request;
  RedactionReport report;
  std::vector<std::string> summary;
  std::vector<SecretLocation> secretLocations;
};
RequestExportForm forExport(const GuardRequest& request, bool includeSecrets = false,
                            const SecretPolicy& policy = SecretPolicy{});

struct RequestSyncForm {
  GuardRequest request;
  RedactionReport report;
  bool wasModified = false;
};
RequestSyncForm forWorkspaceSync(const GuardRequest& request);

}  // namespace vorlent::secrets
