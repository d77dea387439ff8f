/*
 * Turns the guard's enums into their wire names and a stored request into the flat shape the guard
 * reads. Each toString covers its enumerators in a switch and has a fallback after it for a value
 * outside them. The request conversion copies, so the stored request is left unchanged.
 */
#include "secrets/types.h"

namespace vorlent::secrets {

const char* toString(Classification value) {
  switch (value) {
    case Classification::Secret:
      return "SECRET";
    case Classification::Config:
      return "CONFIG";
    case Classification::Unknown:
      return "UNKNOWN";
  }
  // Reached only by a number cast to the enum that matches no enumerator; the switch has no
  // default, which lets a compiler warn when a new enumerator is not handled.
  return "CONFIG";
}

const char* toString(Confidence value) {
  switch (value) {
    case Confidence::High:
      return "HIGH";
    case Confidence::Medium:
      return "MEDIUM";
    case Confidence::Low:
      return "LOW";
  }
  return "LOW";
}

const char* toString(Reason value) {
  switch (value) {
    case Reason::None:
      return "NONE";
    case Reason::EnvVarReference:
      return "ENV_VAR_REFERENCE";
    case Reason::HeaderSemantics:
      return "HEADER_SEMANTICS";
    case Reason::AuthScheme:
      return "AUTH_SCHEME";
    case Reason::KnownTokenPattern:
      return "KNOWN_TOKEN_PATTERN";
    case Reason::KeyNameHeuristic:
      return "KEY_NAME_HEURISTIC";
    case Reason::Entropy:
      return "ENTROPY";
  }
  return "NONE";
}

const char* toString(Location value) {
  switch (value) {
    case Location::Header:
      return "HEADER";
    case Location::QueryParam:
      return "QUERY_PARAM";
    case Location::UrlPath:
      return "URL_PATH";
    case Location::AuthConfig:
      return "AUTH_CONFIG";
    case Location::Body:
      return "BODY";
    case Location::EnvVariable:
      return "ENV_VARIABLE";
  }
  return "BODY";
}

namespace {

// Disabled rows are kept with their flag, so the output has the same length and order as the
// input.
std::vector<GuardRow> toRows(const std::vector<model::KeyValueRow>& rows) {
  std::vector<GuardRow> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    out.push_back(GuardRow{row.key, row.valueText(), row.isEnabled()});
  }
  return out;
}

}  // namespace

GuardRequest toGuardRequest(const model::RequestSpec& spec) {
  GuardRequest request;
  request.method = spec.method;
  request.url = spec.url;
  request.headers = toRows(spec.headers);
  request.params = toRows(spec.params);
  // For a body type other than these two the field stays nullopt, which differs from a JSON or raw
  // body that is present but empty.
  if (spec.bodyType == "json") {
    request.body = spec.body.json;
  } else if (spec.bodyType == "raw") {
    request.body = spec.body.raw;
  }
  request.auth = spec.auth;
  return request;
}

}  // namespace vorlent::secrets
