#pragma once
// The records the secret guard reads and hands back: findings, the request shape it scans and
// the report of what a redaction replaced.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/request.h"

namespace vorlent::secrets {

enum class Classification { Secret, Config, Unknown };
enum class Confidence { High, Medium, Low };
enum class Reason {
  None,
  EnvVarReference,
  HeaderSemantics,
  AuthScheme,
  KnownTokenPattern,
  KeyNameHeuristic,
  Entropy
};
enum class Location { Header, QueryParam, UrlPath, AuthConfig, Body, EnvVariable };

// Upper-case wire names ("SECRET", "HEADER_SEMANTICS", "QUERY_PARAM", ...).
const char* toString(Classification value);
const char* toString(Confidence value);
const char* toString(Reason value);
const char* toString(Location value);

// The verdict on one value.
struct SecretFinding {
  Classification classification = Classification::Config;
  Confidence confidence = Confidence::Low;
  Reason reason = Reason::None;
  Location location = Location::Body;
  std::string path;
  std::string key;
  std::string source = "literal";  // "literal" or "env_reference"
  std::optional<std::string> matchedPattern;
  bool operator==(const SecretFinding&) const = default;
};

struct GuardRow {
  std::string key;
  std::string value;
  bool enabled = true;
  bool operator==(const GuardRow&) const = default;
};

// The request shape the guard reads.
struct GuardRequest {
  std::string method = "GET";
  std::string url;
  std::vector<GuardRow> headers;
  std::vector<GuardRow> params;
  std::optional<std::string> body;
  std::optional<model::AuthConfig> auth;
  bool operator==(const GuardRequest&) const = default;
};

// The guard's view of a stored request: a flag row reads as an empty value; the body is the
// text of a JSON or raw body and absent for the other body types.
GuardRequest toGuardRequest(const model::RequestSpec& spec);

struct RedactionItem {
  std::string location;  // a Location's wire name
  std::string path;
  std::string replacement;
  std::string classification = "SECRET";
  bool operator==(const RedactionItem&) const = default;
};

struct RedactionReport {
  std::vector<RedactionItem> items;
  [[nodiscard]] std::size_t count() const { return items.size(); }
  [[nodiscard]] bool empty() const { return items.empty(); }
};

enum class RedactionFormat { Display, Placeholder, Masked };

}  // namespace vorlent::secrets
