#pragma once

// What the editor shows about the request beside its fields: the host's own rules, worked out
// after every change and sent to the page with the `request` slice, so the page renders them
// instead of deciding them a second time.
#include "model/environment.h"
#include "model/json_fwd.h"
#include "model/request.h"

namespace vorlent::engine {

// {
//   "authEffective": the configured authentication yields an Authorization header,
//   "authorizationHeaderIgnored": a switched-on hand-written Authorization row exists and the
//                                 configured authentication replaces it,
//   "apiKeyEffective": the API key is switched on and is sent,
//   "bodyAllowed": the method takes a body,
//   "lockedBodyMode": the one mode besides "none" a declared Content-Type allows, or null,
//   "sensitiveHeaders": for each header row, whether its value is a credential to mask,
//   "pathPreview": the URL with the path parameters that are sent filled in,
//   "missingPathParams": the path parameter names no switched-on row gives a value, each once,
//   "queryPreview": the URL with its query rebuilt from the switched-on query rows,
//   "suggestedSaveName": the name the Save Request dialog offers,
//   "missingVariables": each placeholder name the active environment (or its absence) leaves
//                       in the request, once, in the order the send flow would list them,
//   "environmentActive": whether an environment is active, which tells the user where to fix
//                        the missing ones
// }
model::ordered_json requestView(const model::RequestSpec& request,
                                const model::Environment* environment = nullptr);

}  // namespace vorlent::engine
