#include "engine/request_view.h"

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/assembly.h"
#include "engine/collection_flows.h"
#include "engine/path_params.h"
#include "engine/variables.h"
#include "secrets/names.h"
#include "store/request_slice.h"

namespace vorlent::engine {

namespace {

// The send flow refuses the request for the same list; the banner names each variable once.
model::ordered_json distinctMissing(const model::RequestSpec& request,
                                    const model::Environment* environment) {
  auto names = model::ordered_json::array();
  std::set<std::string, std::less<>> seen;
  for (UnresolvedVariable& found : findUnresolvedVariables(request, environment)) {
    if (seen.insert(found.variable).second) names.push_back(std::move(found.variable));
  }
  return names;
}

}  // namespace

model::ordered_json requestView(const model::RequestSpec& request,
                                const model::Environment* environment) {
  const bool authEffective = isAuthEffective(request.auth);
  bool manualAuthorization = false;
  auto sensitive = model::ordered_json::array();
  for (const model::KeyValueRow& row : request.headers) {
    manualAuthorization = manualAuthorization || isManualAuthorizationRow(row);
    sensitive.push_back(secrets::isSensitiveHeaderName(row.key));
  }
  const auto locked = store::lockedBodyMode(request.headers);

  model::ordered_json view = model::ordered_json::object();
  view["authEffective"] = authEffective;
  view["authorizationHeaderIgnored"] = authEffective && manualAuthorization;
  view["apiKeyEffective"] = isApiKeyEffective(request.auth);
  view["bodyAllowed"] = store::methodTakesBody(request.method);
  view["lockedBodyMode"] = locked ? model::ordered_json(*locked) : model::ordered_json(nullptr);
  view["sensitiveHeaders"] = std::move(sensitive);
  view["pathPreview"] = applyPathParams(request.url, request.pathParams);
  view["suggestedSaveName"] = suggestedSaveName(request.method, request.url);
  view["missingVariables"] = distinctMissing(request, environment);
  view["environmentActive"] = environment != nullptr;
  return view;
}

}  // namespace vorlent::engine
