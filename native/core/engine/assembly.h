#pragma once

// From the request in the editor to the options the transport sends: the URL without its
// query text, the enabled query rows, the headers with authentication applied, the body for
// the chosen mode and the effective transport settings.
#include <string>
#include <vector>

#include "common/result.h"
#include "model/request.h"
#include "transport/send_options.h"

namespace vorlent::engine {

// Whether the configured authentication yields an `Authorization` header. The API key plays
// no part: it is sent beside any of them.
bool isAuthEffective(const model::AuthConfig& auth);

// Whether the API key is switched on with a name and a value, and so is sent.
bool isApiKeyEffective(const model::AuthConfig& auth);

// A switched-on hand-written `Authorization` row (any letter case, trimmed): the row that
// effective authentication replaces.
bool isManualAuthorizationRow(const model::KeyValueRow& row);

// One message per row whose key or value holds a carriage return, line feed or NUL, which
// would let a value smuggle in headers of its own.
std::vector<std::string> validateHeaders(const std::vector<transport::OptionRow>& headers);

// `resolved` is the request after variable resolution with its path parameters applied;
// settings are read from `unresolved` (they hold no placeholders) and fall back to `global`
// member by member. Fails with the first `validateHeaders` message (code "INVALID_HEADER"),
// or when Basic credentials hold a character beyond U+00FF (code "ENCODING").
Result<transport::SendRequestOptions> assembleRequest(const model::RequestSpec& resolved,
                                                      const model::RequestSpec& unresolved,
                                                      const model::RequestSettings& global);

// The body as history records it: the text sent for JSON, raw and URL-encoded bodies (in the
// last, placeholders left in the rows stay as written rather than encoded), the multipart rows
// as "key=value&file=[file: name]", and "" when the request carries none.
std::string bodyTextForHistory(const model::RequestSpec& resolved);

// Serialises rows as application/x-www-form-urlencoded: blanks as "+", everything but letters,
// digits and *-._ percent-encoded. Rows switched off or without a key are left out.
std::string encodeFormUrlEncoded(const std::vector<model::KeyValueRow>& rows);

}  // namespace vorlent::engine
