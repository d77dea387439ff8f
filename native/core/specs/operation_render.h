#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/request.h"
#include "specs/spec_issue.h"

namespace vorlent::specs {

// Where a placeholder came from: `type` is server, auth, query_param, header, cookie or
// body_field; `detailKey` names the one extra member (scheme, param, header, path) if any.
struct VariableSource {
  std::string type;
  std::string detailKey;
  std::string detail;

  bool operator==(const VariableSource&) const = default;
};

struct MissingVariable {
  std::string name;
  VariableSource source;
  std::string scope;  // "env" or "request"
  bool required = false;
  std::optional<std::string> defaultValue;
  std::optional<std::string> description;

  bool operator==(const MissingVariable&) const = default;
};

struct RenderWarning {
  std::string code;
  std::string message;
  std::optional<std::string> path;

  bool operator==(const RenderWarning&) const = default;
};

struct RenderedRequest {
  std::string name;
  std::string method;
  std::string url;
  std::vector<model::KeyValueRow> headers;
  std::vector<model::KeyValueRow> params;
  std::string bodyType = "none";
  model::RequestBody body;
  model::AuthConfig auth;  // type "apikey" carries `apiKey`
};

struct RenderResult {
  RenderedRequest request;
  std::vector<MissingVariable> missingVariables;  // unique by name, first wins
  std::vector<RenderWarning> warnings;
};

// What rendering needs of the index besides the operation.
struct RenderContext {
  std::vector<std::string> servers;  // URLs, "" where not text
  Json securitySchemes = Json::object();
  Json globalSecurity = Json::array();
};

RenderContext renderContextOf(const Json& index);

// One index operation as a request template with `{{placeholders}}`.
RenderResult renderOperation(const Json& operation, const RenderContext& context);

model::RequestSpec toRequestSpec(const RenderedRequest& rendered);

struct RenderedOperation {
  const Json* operation = nullptr;
  model::RequestSpec request;
  std::string name;
  RenderResult result;
};

struct RenderedOperations {
  std::vector<RenderedOperation> rendered;
  std::vector<MissingVariable> allEnvVars;
  std::size_t totalWarnings = 0;
};

RenderedOperations renderOperations(const std::vector<const Json*>& operations, const Json& index);

// Names checked at first when offering to add variables to an environment.
bool isPreselectedVariable(std::string_view name);

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const MissingVariable& variable);
void to_json(Json& json, const RenderWarning& warning);
void to_json(Json& json, const RenderResult& result);
// NOLINTEND(readability-identifier-naming)

}  // namespace vorlent::specs
