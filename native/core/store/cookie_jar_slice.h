#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/slice.h"
#include "store/slice_clock.h"

namespace vorlent::store {

// One stored cookie. Its identity is (name, domain, path), compared exactly.
struct JarCookie {
  std::string id;  // fresh for every stored version
  std::string name;
  std::string value;
  std::string domain;  // may start with "."
  std::string path = "/";
  std::optional<std::string> expires;  // the Expires attribute exactly as received
  bool httpOnly = false;
  bool secure = false;
  std::optional<std::string> sameSite;  // "Strict", "Lax" or "None"
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;

  bool operator==(const JarCookie&) const = default;
};

struct CookieJarState {
  std::vector<JarCookie> cookies;    // in insertion order
  std::vector<std::string> domains;  // the cookies' distinct domains, ascending
  bool enabled = true;

  bool operator==(const CookieJarState&) const = default;
};

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const JarCookie& cookie);
void to_json(Json& json, const CookieJarState& state);
// NOLINTEND(readability-identifier-naming)

// A cookie record as the page or a stored state has it; nothing when a member has the wrong
// type or the name is empty.
std::optional<JarCookie> readJarCookie(const Json& json);

// Whether a Domain attribute (one leading "." ignored) covers the host: equal to it, or a parent
// of it at a dot boundary.
bool domainCovers(std::string_view domain, std::string_view host);

// One Set-Cookie value received from `host` as a cookie, or nothing when it is to be ignored
// (no name, or a Domain attribute that does not cover the host). `id` and the times are left
// for the caller.
std::optional<JarCookie> parseSetCookie(std::string_view setCookie, std::string_view host);

class CookieJarSlice : public TypedSlice<CookieJarState> {
 public:
  explicit CookieJarSlice(NowMs nowMs = {});

  [[nodiscard]] std::string_view key() const override { return "cookieJar"; }

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store
