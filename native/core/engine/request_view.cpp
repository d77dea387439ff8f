#include "engine/request_view.h"

#include <nlohmann/json.hpp>

#include "engine/assembly.h"
#include "engine/collection_flows.h"
#include "engine/path_params.h"
#include "secrets/names.h"
#include "store/request_slice.h"

namespace vorlent::engine {

model::ordered_json requestView(const model::RequestSpec& request) {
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
  return view;
}

}  // namespace vorlent::engine
