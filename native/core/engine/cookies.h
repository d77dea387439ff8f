#pragma once

// The cookie jar around every send: the jar's matching cookies go out in a `Cookie` header and
// the `set-cookie` headers of the reply come back into the jar. Storing itself (parsing one
// Set-Cookie value, the domain check, upsert by identity) is the `cookieJar` slice's work.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/response.h"
#include "store/cookie_jar_slice.h"
#include "store/executor.h"
#include "store/slice_clock.h"
#include "store/store.h"
#include "transport/send_options.h"
#include "transport/transport.h"

namespace vorlent::engine {

// The send the jar wraps: hands the options to the transport and calls back exactly once with
// the reply, on whatever thread the transport answers.
using ReplyCallback = std::function<void(model::ResponseRecord)>;
using SendFunction =
    std::function<transport::AbortHandle(transport::SendRequestOptions, ReplyCallback)>;

// Whether the cookie goes with a request to `url` (an absolute URL): domain, path, the Secure
// flag and the Expires date all have to agree. `nowMs` is milliseconds since the epoch.
bool cookieMatches(const store::JarCookie& cookie, std::string_view url, std::int64_t nowMs);

// The jar's cookies for the URL, in jar order; none while the jar is switched off.
std::vector<store::JarCookie> matchingCookies(const store::CookieJarState& jar,
                                              std::string_view url, std::int64_t nowMs);

// "a=1; b=2", or "" when nothing matches.
std::string cookieHeaderValue(const std::vector<store::JarCookie>& cookies);

// A `set-cookie` header as single Set-Cookie values: each item of a repeated header, or a
// folded text split only at commas that start a new name=value pair, so the comma of an
// Expires date stays inside its cookie.
std::vector<std::string> splitSetCookieHeader(const model::HeaderValue& header);
std::vector<std::string> splitSetCookieText(std::string_view text);

// The host the reply came from as the jar files it: lower case, "" when the URL does not parse.
std::string cookieHost(std::string_view url);

// Sends through the jar. Reads the jar on the store thread before sending (a `Cookie` row is
// appended beside any hand-written one, and a copy answers for redirects that leave the first
// origin); the reply is posted to `executor`, where each
// `set-cookie` value is dispatched as `cookieJar/addCookiesFromHeader` before `done` gets the
// reply unchanged. Call on the store thread; the store must outlive the send.
transport::AbortHandle sendWithCookies(store::Store& store, store::Executor& executor,
                                       const SendFunction& send,
                                       transport::SendRequestOptions options, ReplyCallback done,
                                       const store::NowMs& nowMs = {});

}  // namespace vorlent::engine
