/*
 * Computes the derived facts the editor shows beside a request and returns them as one JSON
 * object. It holds no rules of its own for authentication, body modes or secrets, but asks the
 * same helpers that other parts of the engine use. The small functions above the main one remove
 * repeated names and build the query preview.
 */
#include "engine/request_view.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/assembly.h"
#include "engine/collection_flows.h"
#include "engine/path_params.h"
#include "engine/variables.h"
#include "secrets/names.h"
#include "store/request_slice.h"
#include "transport/query.h"

namespace vorlent::engine {

namespace {

// Each name once: the editor shows one tag per parameter the user still has to fill.
model::ordered_json missingPathParams(const model::RequestSpec& request) {
  auto names = model::ordered_json::array();
  for (std::string& name : findMissingPathParams(request.url, request.pathParams)) {
    // The lookup keeps the names in URL order; a parameter used twice in the URL arrives here
    // twice.
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(std::move(name));
  }
  return names;
}

// The send flow refuses the request for the same list; the banner names each variable once.
model::ordered_json distinctMissing(const model::RequestSpec& request,
                                    const model::Environment* environment) {
  auto names = model::ordered_json::array();
  std::set<std::string, std::less<>> seen;
  for (UnresolvedVariable& found : findUnresolvedVariables(request, environment)) {
    // `insert` copies the name into the set before the name is moved into the array, so this order
    // matters. The set only detects repeats, while the array keeps the order of discovery.
    if (seen.insert(found.variable).second) names.push_back(std::move(found.variable));
  }
  return names;
}

std::string queryPreview(const model::RequestSpec& request) {
  const bool anyEnabled =
      std::any_of(request.params.begin(), request.params.end(),
                  [](const model::KeyValueRow& row) { return row.isEnabled(); });
  // With no enabled row the URL keeps whatever query text it already has. Otherwise that text is
  // stripped first, so it does not appear twice beside the rows.
  if (!anyEnabled) return request.url;
  return transport::appendQueryString(transport::stripQuery(request.url), request.params);
}

}  // namespace

model::ordered_json requestView(const model::RequestSpec& request,
                                const model::Environment* environment) {
  const bool authEffective = isAuthEffective(request.auth);
  bool manualAuthorization = false;
  auto sensitive = model::ordered_json::array();
  for (const model::KeyValueRow& row : request.headers) {
    // Stays true once one row matches, whatever the later rows are.
    manualAuthorization = manualAuthorization || isManualAuthorizationRow(row);
    // Gets one flag per row, disabled rows included, so that the flag's index matches the row's
    // index in the request.
    sensitive.push_back(secrets::isSensitiveHeaderName(row.key));
  }
  const auto locked = store::lockedBodyMode(request.headers);

  model::ordered_json view = model::ordered_json::object();
  view["authEffective"] = authEffective;
  view["authorizationHeaderIgnored"] = authEffective && manualAuthorization;
  view["apiKeyEffective"] = isApiKeyEffective(request.auth);
  view["bodyAllowed"] = store::methodTakesBody(request.method);
  // No lock is written as an explicit null, so the member is always present.
  view["lockedBodyMode"] = locked ? model::ordered_json(*locked) : model::ordered_json(nullptr);
  view["sensitiveHeaders"] = std::move(sensitive);
  // Parameters without a usable value stay visible as `{name}`, and the next member lists them.
  view["pathPreview"] = applyPathParams(request.url, request.pathParams);
  view["missingPathParams"] = missingPathParams(request);
  view["queryPreview"] = queryPreview(request);
  view["suggestedSaveName"] = suggestedSaveName(request.method, request.url);
  // A null environment is passed on as it is, since its absence also decides which names are
  // missing.
  view["missingVariables"] = distinctMissing(request, environment);
  view["environmentActive"] = environment != nullptr;
  return view;
}

}  // namespace vorlent::engine
