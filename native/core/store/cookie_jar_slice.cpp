/*
 * Keeps a cookie jar as store state and changes it through a table of handlers, one for each
 * action name. Cookies arrive as a raw header, a JSON record or an import list; they are parsed or
 * checked first and then go through one insert step that leaves a single entry per name, domain
 * and path. Beside the cookies stands a sorted list of domains without duplicates, which handlers
 * must update in step, since its insertion uses binary search. A handler that returns false has
 * left the state as it was. Restoring builds a whole new state aside and installs it last.
 */
#include "store/cookie_jar_slice.h"

#include <algorithm>
#include <utility>

#include "model/id.h"
#include "platform/text.h"
#include "store/slice_payload.h"

namespace vorlent::store {
namespace {

// Letter case counts: "Lax" passes and "lax" does not.
bool isSameSite(std::string_view value) {
  return value == "Strict" || value == "Lax" || value == "None";
}

// Domains are compared as written, so ".example.com" and "example.com" with equal name and path
// are two separate cookies.
bool sameIdentity(const JarCookie& a, const JarCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

// The list must already be sorted and free of duplicates. The lower bound is then either the
// domain itself, and nothing happens, or the one place where inserting keeps the order.
void addDomain(CookieJarState& state, const std::string& domain) {
  auto& domains = state.domains;
  const auto at = std::lower_bound(domains.begin(), domains.end(), domain);
  if (at == domains.end() || *at != domain) domains.insert(at, domain);
}

// Call this only after the cookie has been removed or replaced; before that, the scan would still
// find it and keep the domain.
void dropDomainIfUnused(CookieJarState& state, const std::string& domain) {
  const bool used = std::any_of(state.cookies.begin(), state.cookies.end(),
                                [&](const JarCookie& c) { return c.domain == domain; });
  if (!used) std::erase(state.domains, domain);
}

// Sorting comes first because std::unique only drops equal neighbours: b, a, b becomes a, b, b and
// then a, b.
void sortDomains(std::vector<std::string>& domains) {
  std::sort(domains.begin(), domains.end());
  domains.erase(std::unique(domains.begin(), domains.end()), domains.end());
}

// Replaces the cookie with the same identity where it stands, or appends it.
void upsert(CookieJarState& state, JarCookie cookie) {
  // Copied before the cookie is moved into the list, because the domain is still needed
  // afterwards.
  const std::string domain = cookie.domain;
  const auto it = std::find_if(state.cookies.begin(), state.cookies.end(),
                               [&](const JarCookie& c) { return sameIdentity(c, cookie); });
  if (it != state.cookies.end()) {
    *it = std::move(cookie);
  } else {
    state.cookies.push_back(std::move(cookie));
  }
  addDomain(state, domain);
}

// A new stored version: fresh id, both times now.
JarCookie stamped(JarCookie cookie, std::int64_t now) {
  cookie.id = model::newId();
  cookie.createdAt = now;
  cookie.updatedAt = now;
  return cookie;
}

// An id given as the payload itself or as its `id` member.
std::optional<std::string> idOf(const Json& payload) {
  if (auto id = payload::text(payload)) return id;
  return payload::text(payload::member(payload, "id"));
}

using Handler = TypedSlice<CookieJarState>::Handler;

// The lambdas outlive this call, so those that need the clock capture it by value and not through
// the reference parameter.
std::map<std::string, Handler, std::less<>> handlers(const NowMs& now) {
  std::map<std::string, Handler, std::less<>> table;

  table["cookieJar/addCookiesFromHeader"] = [now](CookieJarState& state, const Json& payload) {
    const auto text = payload::text(payload::member(payload, "cookieString"));
    const auto host = payload::text(payload::member(payload, "domain"));
    if (!text || !host) return false;
    auto cookie = parseSetCookie(*text, *host);
    if (!cookie) return false;
    upsert(state, stamped(std::move(*cookie), now()));
    return true;
  };

  table["cookieJar/addCookie"] = [now](CookieJarState& state, const Json& payload) {
    auto cookie = readJarCookie(payload);
    // A record without a domain can still be read, so its presence as text is checked here
    // separately.
    if (!cookie || !payload::text(payload::member(payload, "domain"))) return false;
    upsert(state, stamped(std::move(*cookie), now()));
    return true;
  };

  table["cookieJar/updateCookie"] = [now](CookieJarState& state, const Json& payload) {
    auto cookie = readJarCookie(payload);
    if (!cookie || cookie->id.empty()) return false;
    const auto it = std::find_if(state.cookies.begin(), state.cookies.end(),
                                 [&](const JarCookie& c) { return c.id == cookie->id; });
    if (it == state.cookies.end()) return false;
    // Two entries with one identity would both be sent; the edit must pick another name,
    // domain or path, or delete the other cookie first.
    const bool clash = std::any_of(
        state.cookies.begin(), state.cookies.end(),
        [&](const JarCookie& c) { return c.id != cookie->id && sameIdentity(c, *cookie); });
    if (clash) return false;
    // An edit that leaves out the creation time keeps the stored one. It has to be taken now,
    // before the entry is overwritten.
    if (payload::member(payload, "createdAt") == nullptr) cookie->createdAt = it->createdAt;
    cookie->updatedAt = now();
    // Both domains are copied out because the assignment below overwrites the old entry and
    // empties the new one. The old domain stays listed if another cookie still uses it.
    const std::string oldDomain = it->domain;
    const std::string newDomain = cookie->domain;
    *it = std::move(*cookie);
    addDomain(state, newDomain);
    if (oldDomain != newDomain) dropDomainIfUnused(state, oldDomain);
    return true;
  };

  table["cookieJar/deleteCookie"] = [](CookieJarState& state, const Json& payload) {
    const auto id = idOf(payload);
    if (!id) return false;
    const auto it = std::find_if(state.cookies.begin(), state.cookies.end(),
                                 [&](const JarCookie& c) { return c.id == *id; });
    if (it == state.cookies.end()) return false;
    // Erasing invalidates the iterator, so the domain is saved first.
    const std::string domain = it->domain;
    state.cookies.erase(it);
    dropDomainIfUnused(state, domain);
    return true;
  };

  table["cookieJar/clearDomainCookies"] = [](CookieJarState& state, const Json& payload) {
    const auto domain = payload::text(payload);
    if (!domain) return false;
    // A domain can be listed without any cookie, for example after an import. Clearing it then
    // removes 0 cookies and 1 list entry, which still counts as a change.
    const auto removed =
        std::erase_if(state.cookies, [&](const JarCookie& c) { return c.domain == *domain; });
    const auto dropped = std::erase(state.domains, *domain);
    return removed + dropped > 0;
  };

  table["cookieJar/clearAllCookies"] = [](CookieJarState& state, const Json&) {
    if (state.cookies.empty() && state.domains.empty()) return false;
    state.cookies.clear();
    state.domains.clear();
    return true;
  };

  table["cookieJar/toggleCookieJar"] = [](CookieJarState& state, const Json&) {
    state.enabled = !state.enabled;
    return true;
  };

  // Both members are checked before anything changes, so a malformed list refuses the whole
  // import, while a single unreadable cookie is just skipped. Imported cookies keep their own
  // times and id; only an empty id is filled in.
  table["cookieJar/importCookies"] = [](CookieJarState& state, const Json& payload) {
    const Json* cookies = payload::member(payload, "cookies");
    const Json* domains = payload::member(payload, "domains");
    if (cookies != nullptr && !cookies->is_array()) return false;
    std::vector<std::string> extraDomains;
    if (domains != nullptr) {
      auto list = payload::texts(domains);
      if (!list) return false;
      extraDomains = std::move(*list);
    }
    if (cookies != nullptr) {
      for (const auto& item : *cookies) {
        auto cookie = readJarCookie(item);
        if (!cookie) continue;
        if (cookie->id.empty()) cookie->id = model::newId();
        upsert(state, std::move(*cookie));
      }
    }
    // Appending breaks the sorted order, so it must wait until the inserts above are done, and the
    // sort has to follow.
    state.domains.insert(state.domains.end(), extraDomains.begin(), extraDomains.end());
    sortDomains(state.domains);
    return true;
  };

  return table;
}

}  // namespace

void to_json(Json& json, const JarCookie& cookie) {
  json = Json::object();
  json["id"] = cookie.id;
  json["name"] = cookie.name;
  json["value"] = cookie.value;
  json["domain"] = cookie.domain;
  json["path"] = cookie.path;
  // Unset optional members are left out of the object instead of being written as null.
  if (cookie.expires) json["expires"] = *cookie.expires;
  json["httpOnly"] = cookie.httpOnly;
  json["secure"] = cookie.secure;
  if (cookie.sameSite) json["sameSite"] = *cookie.sameSite;
  json["createdAt"] = cookie.createdAt;
  json["updatedAt"] = cookie.updatedAt;
}

void to_json(Json& json, const CookieJarState& state) {
  json = Json::object();
  json["cookies"] = state.cookies;
  json["domains"] = state.domains;
  json["enabled"] = state.enabled;
}

// Reading stops at the first member that fails, and the partly filled cookie is discarded. An
// unknown sameSite value is milder: it is dropped and the cookie is kept.
std::optional<JarCookie> readJarCookie(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  JarCookie cookie;
  std::optional<std::string> sameSite;
  const bool ok =
      payload::field(json, "id", cookie.id) && payload::field(json, "name", cookie.name) &&
      payload::field(json, "value", cookie.value) &&
      payload::field(json, "domain", cookie.domain) && payload::field(json, "path", cookie.path) &&
      payload::field(json, "expires", cookie.expires) &&
      payload::field(json, "httpOnly", cookie.httpOnly) &&
      payload::field(json, "secure", cookie.secure) && payload::field(json, "sameSite", sameSite) &&
      payload::field(json, "createdAt", cookie.createdAt) &&
      payload::field(json, "updatedAt", cookie.updatedAt);
  if (!ok || cookie.name.empty()) return std::nullopt;
  if (cookie.path.empty()) cookie.path = "/";
  if (sameSite && isSameSite(*sameSite)) cookie.sameSite = std::move(sameSite);
  return cookie;
}

// "example.com" covers "api.example.com", since the character at index 15 - 11 - 1 = 3 is a dot.
// It does not cover "myexample.com", where index 1 holds "y". The length comparison must come
// first, as it keeps that index from wrapping below zero.
bool domainCovers(std::string_view domain, std::string_view host) {
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// With host "api.example.com", the text "sid=a=b; Path=; Domain=example.com" gives name "sid",
// value "a=b", path "/" and domain "example.com". When an attribute is repeated, the last one
// counts.
std::optional<JarCookie> parseSetCookie(std::string_view setCookie, std::string_view host) {
  if (setCookie.empty()) return std::nullopt;
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto end = setCookie.find(';', start);
    // Without a further ";" the length is huge, and substr cuts it to the rest of the text. At
    // least one part is therefore pushed, even for a lone ";", which makes front() below valid.
    parts.push_back(platform::trimAsciiSpace(setCookie.substr(start, end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::string_view pair = parts.front();
  // Only the first "=" splits, so a value may contain more of them. Without any, the whole part is
  // the name and the value stays empty.
  const auto equals = pair.find('=');
  const std::string_view name = platform::trimAsciiSpace(pair.substr(0, equals));
  if (name.empty()) return std::nullopt;
  JarCookie cookie;
  cookie.name = std::string(name);
  if (equals != std::string_view::npos)
    cookie.value.assign(platform::trimAsciiSpace(pair.substr(equals + 1)));
  cookie.domain = std::string(host);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto split = parts[i].find('=');
    const std::string attribute =
        platform::toLowerAscii(platform::trimAsciiSpace(parts[i].substr(0, split)));
    const std::string_view value = split == std::string_view::npos
                                       ? std::string_view()
                                       : platform::trimAsciiSpace(parts[i].substr(split + 1));
    if (attribute == "expires") {
      cookie.expires.emplace(value);
    } else if (attribute == "path") {
      cookie.path.assign(value.empty() ? std::string_view("/") : value);
    } else if (attribute == "domain") {
      cookie.domain.assign(value.empty() ? host : value);
    } else if (attribute == "secure") {
      cookie.secure = true;
    } else if (attribute == "httponly") {
      cookie.httpOnly = true;
    } else if (attribute == "samesite") {
      if (isSameSite(value)) {
        cookie.sameSite.emplace(value);
      } else {
        // An unknown value also clears a valid one given earlier in the same header.
        cookie.sameSite.reset();
      }
    }
    // Max-Age, Partitioned and the rest are not kept.
  }
  if (cookie.domain.empty()) cookie.domain.assign(host);
  // Checked after the loop because a later Domain attribute may have replaced an earlier one.
  if (!domainCovers(cookie.domain, host)) return std::nullopt;
  return cookie;
}

CookieJarSlice::CookieJarSlice(NowMs nowMs)
    : TypedSlice(CookieJarState{}, handlers(orSystemClock(std::move(nowMs)))) {}

// Only a stored value that is not an object is refused. Otherwise an unusable member falls back to
// its default, no cookies or an enabled jar, and unreadable cookies are skipped.
bool CookieJarSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  CookieJarState state;
  if (const Json* cookies = payload::member(stored, "cookies");
      cookies != nullptr && cookies->is_array()) {
    for (const auto& item : *cookies) {
      auto cookie = readJarCookie(item);
      if (!cookie) continue;
      if (cookie->id.empty()) cookie->id = model::newId();
      state.cookies.push_back(std::move(*cookie));
    }
  }
  // Every cookie's domain is listed, whatever the stored list says.
  if (auto domains = payload::texts(payload::member(stored, "domains"))) {
    state.domains = std::move(*domains);
  }
  for (const auto& cookie : state.cookies) state.domains.push_back(cookie.domain);
  // Restores the order and uniqueness that later domain inserts depend on.
  sortDomains(state.domains);
  if (const auto enabled = payload::boolean(payload::member(stored, "enabled"))) {
    state.enabled = *enabled;
  }
  setState(std::move(state));
  return true;
}

}  // namespace vorlent::store
