/*
 * Wraps a transport send with the cookie jar. `sendWithCookies` filters the jar through
 * `cookieMatches`, joins the hits into one header and hands the options on. When the reply arrives
 * it moves to the executor, where each set-cookie value is split out and dispatched to the store
 * before the caller's callback runs. The helpers for host, path, expiry and splitting keep no
 * state; the jar in the store is what links one send to the next.
 */
#include "engine/cookies.h"

#include <curl/curl.h>

#include <memory>
#include <utility>

#include "platform/text.h"
#include "transport/url.h"

namespace vorlent::engine {
namespace {

// Control characters, blanks and the listed separators end a token. The cast to unsigned char lets
// bytes above 127 pass; as negative values they would fall under the `< 32` test where char is
// signed.
bool isTokenChar(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < 32 || code == 127 || c == ' ' || c == '\t') return false;
  constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={}";
  return kSeparators.find(c) == std::string_view::npos;
}

// Whether the comma at `at` starts a new cookie: blanks, a token, then "=".
bool startsNextCookie(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  // At least one blank must follow the comma, so "a=1,b=2" stays a single piece.
  if (i >= text.size() || !platform::isHttpSpace(text[i])) return false;
  while (i < text.size() && platform::isHttpSpace(text[i])) ++i;
  const std::size_t tokenStart = i;
  while (i < text.size() && isTokenChar(text[i])) ++i;
  // In "Expires=Wed, 09 Jun" the token after the comma is "09" and a space follows it, not "=", so
  // the date is not cut.
  return i > tokenStart && i < text.size() && text[i] == '=';
}

// The path of a normalised absolute URL (no fragment), without its query.
std::string_view pathOf(std::string_view href) {
  const auto scheme = href.find("://");
  if (scheme == std::string_view::npos) return "/";
  const auto slash = href.find('/', scheme + 3);
  if (slash == std::string_view::npos) return "/";
  std::string_view path = href.substr(slash);
  return path.substr(0, path.find('?'));
}

bool pathMatches(std::string_view cookiePath, std::string_view urlPath) {
  if (cookiePath.empty()) cookiePath = "/";
  if (urlPath == cookiePath) return true;
  if (!urlPath.starts_with(cookiePath)) return false;
  // Past the two checks above, `urlPath` is strictly longer than `cookiePath`, so the index is in
  // range. "/api" matches "/api/v1" but not "/apiv2", since the prefix has to end at a segment
  // boundary.
  return cookiePath.back() == '/' || urlPath[cookiePath.size()] == '/';
}

bool hostMatches(std::string_view domain, std::string_view host) {
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  if (host == domain) return true;
  // A subdomain counts only behind a dot. For "example.com" (11 characters), host "a.example.com"
  // (13) has '.' at index 1 and matches; "badexample.com" (14) has 'd' at index 2 and does not.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// Without an Expires date the cookie does not run out here. `curl_getdate` gives seconds, hence
// the factor 1000 to compare with `nowMs`.
bool expired(const std::optional<std::string>& expires, std::int64_t nowMs) {
  if (!expires) return false;
  const time_t at = curl_getdate(expires->c_str(), nullptr);
  // A date that cannot be read never counts as expired.
  if (at == -1) return false;
  return static_cast<std::int64_t>(at) * 1000 < nowMs;
}

// The result points into `response`, so it is valid only until the response is moved or destroyed.
const model::HeaderValue* setCookieOf(const model::ResponseRecord& response) {
  for (const auto& [name, value] : response.metadata.headers) {
    if (name == "set-cookie") return &value;
  }
  return nullptr;
}

}  // namespace

bool cookieMatches(const store::JarCookie& cookie, std::string_view url, std::int64_t nowMs) {
  if (url.empty()) return false;
  const auto parts = transport::parseUrl(url);
  if (!parts || parts->host.empty()) return false;
  if (!hostMatches(cookie.domain, parts->host)) return false;
  if (!pathMatches(cookie.path, pathOf(parts->href))) return false;
  if (cookie.secure && parts->scheme != "https") return false;
  return !expired(cookie.expires, nowMs);
}

std::vector<store::JarCookie> matchingCookies(const store::CookieJarState& jar,
                                              std::string_view url, std::int64_t nowMs) {
  std::vector<store::JarCookie> out;
  if (!jar.enabled) return out;
  for (const auto& cookie : jar.cookies) {
    if (cookieMatches(cookie, url, nowMs)) out.push_back(cookie);
  }
  return out;
}

std::string cookieHeaderValue(const std::vector<store::JarCookie>& cookies) {
  std::string out;
  for (const auto& cookie : cookies) {
    if (!out.empty()) out += "; ";
    out += cookie.name;
    out += '=';
    out += cookie.value;
  }
  return out;
}

std::vector<std::string> splitSetCookieText(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Takes the text from `start` up to `end`, trimmed, and drops blank pieces. `start` is captured
  // by reference, so moving it after a cut sets where the next piece begins.
  const auto take = [&](std::size_t end) {
    const auto piece = platform::trimAsciiSpace(text.substr(start, end - start));
    if (!piece.empty()) out.emplace_back(piece);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',' && startsNextCookie(text, i)) {
      take(i);
      start = i + 1;
    }
  }
  // The last cookie has no comma after it and is taken here. "a=1, b=2" is cut once in the loop,
  // giving "a=1", and this call adds "b=2".
  take(text.size());
  return out;
}

std::vector<std::string> splitSetCookieHeader(const model::HeaderValue& header) {
  if (const auto* text = std::get_if<std::string>(&header)) return splitSetCookieText(*text);
  std::vector<std::string> out;
  for (const auto& item : std::get<std::vector<std::string>>(header)) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

std::string cookieHost(std::string_view url) {
  const auto parts = transport::parseUrl(url);
  return parts ? parts->host : std::string();
}

transport::AbortHandle sendWithCookies(store::Store& store, store::Executor& executor,
                                       const SendFunction& send,
                                       transport::SendRequestOptions options, ReplyCallback done,
                                       const store::NowMs& nowMs) {
  const auto& jar = store.get<store::CookieJarSlice>().state();
  // Fixed at send time: switching the jar on or off while the request is under way does not change
  // whether this reply's cookies are stored.
  const bool enabled = jar.enabled;
  if (enabled) {
    const auto now = store::orSystemClock(nowMs)();
    const std::string header = cookieHeaderValue(matchingCookies(jar, options.url, now));
    if (!header.empty()) options.headers.push_back({"Cookie", header});
    // Redirects to other origins are answered from a copy: the live jar belongs to the store
    // thread.
    options.jarCookies.forUrl = [copy = jar, now](const std::string& url) {
      return cookieHeaderValue(matchingCookies(copy, url, now));
    };
  }
  // Read before `options` is moved into the send below. Cookies in the reply are filed under this
  // host, the one of the URL first requested.
  std::string host = enabled ? cookieHost(options.url) : std::string();
  auto onReply = [&store, &executor, enabled, host = std::move(host),
                  done = std::move(done)](model::ResponseRecord response) mutable {
    // Off the I/O thread before the jar is touched.
    executor.post([&store, enabled, host = std::move(host), done = std::move(done),
                   response = std::move(response)]() mutable {
      if (enabled) {
        if (const auto* header = setCookieOf(response)) {
          for (auto& cookie : splitSetCookieHeader(*header)) {
            store.dispatch(
                store::Action("cookieJar/addCookiesFromHeader",
                              store::Json{{"cookieString", std::move(cookie)}, {"domain", host}}));
          }
        }
      }
      // The response may be moved only now, because `header` above points into it. Running `done`
      // last also means the cookies have been dispatched by the time the caller sees the reply.
      done(std::move(response));
    });
  };
  return send(std::move(options), std::move(onReply));
}

}  // namespace vorlent::engine
