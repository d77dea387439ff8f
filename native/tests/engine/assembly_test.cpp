/*
 * Turns stored requests, written as JSON, into transport options and checks the outcome, without
 * sending anything. Most tests are tables: a row is parsed by requestFrom, assembled by assemble
 * and compared by expectOptions, which looks only at the members the row names. The tests for
 * settings, refusals, effective authentication and history text call the engine functions more
 * directly, as they need global settings, error codes or a plain result. The tests share no state,
 * so they can run in any order.
 */
#include "engine/assembly.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vorlent::engine {
namespace {

using model::ordered_json;

// An ASSERT cannot be used in a function that returns a value, so a request that does not parse is
// reported with EXPECT and an empty spec is handed on. The caller then goes on with that empty
// spec, so read the first failure in the output.
model::RequestSpec requestFrom(const std::string& json) {
  auto request = model::parseRequestSpec(ordered_json::parse(json));
  EXPECT_TRUE(request.ok()) << request.message();
  return request.ok() ? request.value() : model::RequestSpec{};
}

// Passes one spec in both roles: as the resolved request, which gives the URL, headers and body,
// and as the stored one, which gives the settings. A test that must tell the two apart calls
// assembleRequest itself.
Result<transport::SendRequestOptions> assemble(const std::string& request,
                                               const model::RequestSettings& global = {}) {
  const model::RequestSpec spec = requestFrom(request);
  return assembleRequest(spec, spec, global);
}

struct AssemblyCase {
  const char* name;
  const char* request;
  // The members of the options to compare; a null member must be absent.
  const char* expected;
};

// Returns void so that ASSERT_TRUE can leave it early. Such a failure ends this row only, and the
// loop in the test goes on with the next one. Members of the options that the row does not name
// are not compared, so a new member needs rows of its own.
void expectOptions(const AssemblyCase& c) {
  SCOPED_TRACE(c.name);
  const auto options = assemble(c.request);
  ASSERT_TRUE(options.ok()) << options.message();
  // Compared as JSON, a list such as headers must match in full: one row too many, or two rows
  // swapped, fails the check.
  const ordered_json actual = *options;
  const ordered_json expected = ordered_json::parse(c.expected);
  for (const auto& [key, value] : expected.items()) {
    if (value.is_null()) {
      // The message is evaluated only when the check fails, which is when the key exists, so this
      // lookup on a const object never asks for an absent member.
      EXPECT_FALSE(actual.contains(key)) << key << " is " << actual[key].dump();
    } else {
      EXPECT_EQ(actual[key], value) << key;
    }
  }
}

TEST(EngineAssembly, AuthorizationHeaders) {
  // A generated header replaces hand-written rows whose name matches after trimming and without
  // regard to case, and it goes last. If the authentication yields nothing, the user's own row
  // stays. The Latin-1 row works out as follows: é is the byte E9, the colon 3A and p 70, and
  // these three bytes give 6Tpw; in UTF-8 é would take two bytes and give another text.
  const AssemblyCase cases[] = {
      {"generated bearer wins over hand-written rows in any spelling",
       R"({"headers":[{"key":"X-A","value":"1","enabled":true},
                      {"key":" AUTHORIZATION ","value":"old","enabled":true},
                      {"key":"authorization","value":"old","enabled":true}],
           "auth":{"type":"bearer","bearerToken":"tok"}})",
       R"({"headers":[{"key":"X-A","value":"1"},{"key":"Authorization","value":"Bearer tok"}]})"},
      {"incomplete basic leaves the hand-written row",
       R"({"headers":[{"key":"Authorization","value":"Custom x","enabled":true}],
           "auth":{"type":"basic","basicAuth":{"username":"u","password":""}}})",
       R"({"headers":[{"key":"Authorization","value":"Custom x"}]})"},
      {"basic credentials are Base64 of user:password",
       R"({"auth":{"type":"basic","basicAuthMode":"credentials",
                   "basicAuth":{"username":"Aladdin","password":"open sesame"}}})",
       R"({"headers":[{"key":"Authorization","value":"Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}]})"},
      {"a mode left out means credentials; Latin-1 characters are one byte each",
       R"({"auth":{"type":"basic","basicAuth":{"username":"\u00e9","password":"p"},
                   "basicAuthToken":"unused"}})",
       R"({"headers":[{"key":"Authorization","value":"Basic 6Tpw"}]})"},
      {"an encoded token is sent as stored",
       R"({"auth":{"type":"basic","basicAuthMode":"encoded","basicAuthToken":"abc==",
                   "basicAuth":{"username":"","password":""}}})",
       R"({"headers":[{"key":"Authorization","value":"Basic abc=="}]})"},
      {"an empty encoded token produces nothing",
       R"({"auth":{"type":"basic","basicAuthMode":"encoded","basicAuthToken":"",
                   "basicAuth":{"username":"u","password":"p"}}})",
       R"({"headers":[]})"},
      {"oauth2 with the MAC token type",
       R"({"auth":{"type":"oauth2","oauth2":{"accessToken":"tok","tokenType":"MAC"}}})",
       R"({"headers":[{"key":"Authorization","value":"MAC tok"}]})"},
      {"oauth2 with an empty token type",
       R"({"auth":{"type":"oauth2","oauth2":{"accessToken":"tok","tokenType":""}}})",
       R"({"headers":[{"key":"Authorization","value":"Bearer tok"}]})"},
      {"type apikey from imports counts as none",
       R"({"headers":[{"key":"Authorization","value":"mine","enabled":true}],
           "auth":{"type":"apikey","bearerToken":"tok"}})",
       R"({"headers":[{"key":"Authorization","value":"mine"}]})"},
  };
  for (const auto& c : cases) expectOptions(c);
}

TEST(EngineAssembly, ApiKeyPlacement) {
  // A cookie key is appended to the first enabled Cookie row with "; " between, so a=1 becomes
  // a=1; k=v, and the row keeps its own spelling. Disabled rows are already gone by then, which is
  // why off=1 does not attract the key. A query key is added to params and not to the URL. An
  // empty value or an unknown placement is no error: the request goes out without the key.
  const AssemblyCase cases[] = {
      {"header, after the Authorization header",
       R"({"auth":{"type":"bearer","bearerToken":"t","apiKeyEnabled":true,
                   "apiKey":{"key":"X-API-Key","value":"k","in":"header"}}})",
       R"({"headers":[{"key":"Authorization","value":"Bearer t"},{"key":"X-API-Key","value":"k"}],
           "params":[]})"},
      {"cookie joins the first Cookie row",
       R"({"headers":[{"key":"cookie","value":"a=1","enabled":true},
                      {"key":"Cookie","value":"b=2","enabled":true}],
           "auth":{"type":"none","apiKeyEnabled":true,"apiKey":{"key":"k","value":"v","in":"cookie"}}})",
       R"({"headers":[{"key":"cookie","value":"a=1; k=v"},{"key":"Cookie","value":"b=2"}]})"},
      {"cookie without a Cookie row adds one",
       R"({"headers":[{"key":"Cookie","value":"off=1","enabled":false}],
           "auth":{"type":"none","apiKeyEnabled":true,"apiKey":{"key":"k","value":"v","in":"cookie"}}})",
       R"({"headers":[{"key":"Cookie","value":"k=v"}]})"},
      {"cookie into an empty Cookie row has no stray separator",
       R"({"headers":[{"key":"Cookie","value":"","enabled":true}],
           "auth":{"type":"none","apiKeyEnabled":true,"apiKey":{"key":"k","value":"v","in":"cookie"}}})",
       R"({"headers":[{"key":"Cookie","value":"k=v"}]})"},
      {"query, after every user parameter",
       R"({"params":[{"key":"a","value":"1","enabled":true},{"key":"b","value":"2","enabled":true}],
           "auth":{"type":"none","apiKeyEnabled":true,"apiKey":{"key":"k","value":"v","in":"query"}}})",
       R"({"params":[{"key":"a","value":"1"},{"key":"b","value":"2"},{"key":"k","value":"v"}],
           "headers":[]})"},
      {"an empty value sends nothing",
       R"({"auth":{"type":"none","apiKeyEnabled":true,"apiKey":{"key":"k","value":"","in":"header"}}})",
       R"({"headers":[],"params":[]})"},
      {"disabled sends nothing",
       R"({"auth":{"type":"none","apiKeyEnabled":false,"apiKey":{"key":"k","value":"v","in":"header"}}})",
       R"({"headers":[],"params":[]})"},
      {"an unknown placement sends nothing",
       R"({"auth":{"type":"none","apiKeyEnabled":true,"apiKey":{"key":"k","value":"v","in":"body"}}})",
       R"({"headers":[],"params":[]})"},
  };
  for (const auto& c : cases) expectOptions(c);
}

TEST(EngineAssembly, UrlAndQueryRows) {
  // The URL is cut before its query and fragment, and q=x is not turned into a parameter either.
  // Header and parameter rows need an explicit enabled flag, so noflag is dropped, while a null
  // value is kept as empty text. Values are not encoded at this stage: "x y" keeps its space.
  const AssemblyCase cases[] = {
      {"a typed query is not sent", R"({"url":"https://h/search?q=x#f"})",
       R"({"url":"https://h/search","params":[]})"},
      {"only enabled rows with a key, in order",
       R"({"url":"https://h/s","params":[
           {"key":"a","value":"1","enabled":true},{"key":"off","value":"1","enabled":false},
           {"key":"","value":"nokey","enabled":true},{"key":"noflag","value":"1"},
           {"key":"flag","value":null,"enabled":true},{"key":"b","value":"x y","enabled":true}]})",
       R"({"params":[{"key":"a","value":"1"},{"key":"flag","value":""},{"key":"b","value":"x y"}]})"},
      {"header rows likewise, values as text",
       R"({"headers":[{"key":"A","value":"1","enabled":true},{"key":"B","value":"2","enabled":false},
                      {"key":"","value":"3","enabled":true},{"key":"C","value":null,"enabled":true}]})",
       R"({"headers":[{"key":"A","value":"1"},{"key":"C","value":""}]})"},
      {"the method is upper case", R"({"method":"patch"})", R"({"method":"PATCH"})"},
  };
  for (const auto& c : cases) expectOptions(c);
}

TEST(EngineAssembly, BodyPerModeAndMethod) {
  // Body rows differ from header rows: without a flag they count as enabled. In the encoded row a
  // space becomes +, a literal + becomes %2B and & becomes %26, so the separators stay
  // unambiguous; ü is encoded as its two UTF-8 bytes, %C3%BC. A null in the expectation means that
  // the member is absent, which is not the same as the empty body that an empty raw text gives.
  const AssemblyCase cases[] = {
      {"json as stored", R"({"method":"POST","bodyType":"json","body":{"json":"{\"a\": 1}"}})",
       R"({"body":"{\"a\": 1}","formData":null,"binaryPath":null})"},
      {"raw", R"({"method":"PUT","bodyType":"raw","body":{"raw":"line\nline","json":"{}"}})",
       R"({"body":"line\nline"})"},
      {"raw but empty is still the body",
       R"({"method":"DELETE","bodyType":"raw","body":{"raw":""}})", R"({"body":""})"},
      {"url-encoded rows: a missing flag counts as enabled",
       R"({"method":"post","bodyType":"x-www-form-urlencoded","body":{"urlencoded":[
           {"key":"a b","value":"x+y&z"},{"key":"off","value":"1","enabled":false},
           {"key":"","value":"nokey"},{"key":"k","value":null,"enabled":true},
           {"key":"u","value":"\u00fc*-._~!"}]}})",
       R"({"method":"POST","body":"a+b=x%2By%26z&k=&u=%C3%BC*-._%7E%21"})"},
      {"form-data rows as stored, switched off and keyless rows left out",
       R"({"method":"PATCH","bodyType":"form-data","body":{"formData":[
           {"key":"t","value":"v","type":"text"},{"key":"off","value":"v","enabled":false},
           {"key":"","value":"v"},{"key":"f","value":"/tmp/a.png","type":"file","fileName":"a.png"}]}})",
       R"({"body":null,"formData":[{"key":"t","value":"v","type":"text"},
           {"key":"f","value":"/tmp/a.png","type":"file","fileName":"a.png"}]})"},
      {"binary sends the file at its path",
       R"({"method":"POST","bodyType":"binary","body":{"binaryPath":"/tmp/b.bin","raw":"x"}})",
       R"({"binaryPath":"/tmp/b.bin","body":null,"formData":null})"},
      {"binary without a file sends nothing", R"({"method":"POST","bodyType":"binary"})",
       R"({"binaryPath":null,"body":null})"},
      {"OPTIONS never carries a body",
       R"({"method":"OPTIONS","bodyType":"json","body":{"json":"{}"}})", R"({"body":null})"},
      {"GET never carries a body",
       R"({"method":"GET","bodyType":"binary","body":{"binaryPath":"/tmp/b.bin"}})",
       R"({"body":null,"binaryPath":null})"},
      {"mode none", R"({"method":"POST","bodyType":"none","body":{"json":"{}","raw":"r"}})",
       R"({"body":null})"},
  };
  for (const auto& c : cases) expectOptions(c);
}

TEST(EngineAssembly, SettingsFallBackMemberByMember) {
  // Each value differs from the initial one checked further down (0, false, 10, false, true), so a
  // member that was not taken from here shows up.
  model::RequestSettings global;
  global.timeoutMs = 5000;
  global.followRedirects = true;
  global.maxRedirects = 3;
  global.autoEncodeUrl = true;
  global.validateSsl = false;

  // Both members are the opposite of the global ones; the other three are left out and must come
  // from global.
  const auto own = assemble(R"({"settings":{"followRedirects":false,"validateSsl":true}})", global);
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own->timeoutMs, 5000);
  EXPECT_FALSE(own->followRedirects);
  EXPECT_EQ(own->maxRedirects, 3);
  EXPECT_EQ(own->autoEncodeUrl, true);
  EXPECT_TRUE(own->validateSsl);

  // Zero is a value and not a gap: a fallback that tested for zero would give 5000 and 3 here.
  const auto zero = assemble(R"({"settings":{"timeout_ms":0,"maxRedirects":0}})", global);
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(zero->timeoutMs, 0);
  EXPECT_EQ(zero->maxRedirects, 0);

  // No global settings at all: the initial values, which do not follow redirects.
  const auto defaults = assemble(R"({})");
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->timeoutMs, 0);
  EXPECT_FALSE(defaults->followRedirects);
  EXPECT_EQ(defaults->maxRedirects, 10);
  EXPECT_EQ(defaults->autoEncodeUrl, false);
  EXPECT_TRUE(defaults->validateSsl);

  // Settings come from the request as stored, the rest from the resolved one.
  model::RequestSpec unresolved = requestFrom(R"({"settings":{"timeout_ms":10}})");
  model::RequestSpec resolved = unresolved;
  // With its settings removed, the resolved copy cannot supply the 10. Were the settings read from
  // it, the global 5000 would appear instead.
  resolved.settings.reset();
  resolved.url = "https://resolved/x";
  const auto mixed = assembleRequest(resolved, unresolved, global);
  ASSERT_TRUE(mixed.ok());
  EXPECT_EQ(mixed->timeoutMs, 10);
  EXPECT_EQ(mixed->url, "https://resolved/x");
}

TEST(EngineAssembly, LineBreaksInHeadersRefuseTheRequest) {
  // The message for a bad value quotes the header's name, but the one for a bad name does not
  // repeat it, since the name itself holds the break. A NUL character is refused with the same
  // text as a line break. In the cookie row the break comes from the API key, so the check has to
  // run after the Cookie header is put together.
  const struct {
    const char* request;
    const char* message;
  } cases[] = {
      {R"({"headers":[{"key":"X-A","value":"a\r\nInjected: 1","enabled":true}]})",
       "Invalid header value for \"X-A\": newline characters are not allowed"},
      {R"({"headers":[{"key":"X\nA","value":"a","enabled":true}]})",
       "Invalid header name: newline characters are not allowed"},
      {R"({"headers":[{"key":"X-Nul","value":"a\u0000b","enabled":true}]})",
       "Invalid header value for \"X-Nul\": newline characters are not allowed"},
      // Generated headers are checked too: a resolved token may carry a line break.
      {R"({"auth":{"type":"bearer","bearerToken":"t\nX-Evil: 1"}})",
       "Invalid header value for \"Authorization\": newline characters are not allowed"},
      {R"({"auth":{"type":"none","apiKeyEnabled":true,"apiKey":{"key":"k","value":"v\r","in":"cookie"}}})",
       "Invalid header value for \"Cookie\": newline characters are not allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const auto options = assemble(c.request);
    ASSERT_FALSE(options.ok());
    EXPECT_EQ(options.message(), c.message);
    // Bad names and bad values share one code; only the message tells them apart.
    EXPECT_EQ(options.error().code, "INVALID_HEADER");
  }
  // A switched-off row never reaches the wire, so it cannot refuse the request.
  EXPECT_TRUE(assemble(R"({"headers":[{"key":"X","value":"a\nb","enabled":false}]})").ok());

  // Checked directly, the function goes on after the first bad row and returns one message for
  // each, in row order. B fails by its name and C by its value; D has no value at all and passes.
  EXPECT_EQ(validateHeaders({{"A", "ok"}, {"B\r", "x"}, {"C", "x\ny"}, {"D", std::nullopt}}),
            (std::vector<std::string>{
                "Invalid header name: newline characters are not allowed",
                "Invalid header value for \"C\": newline characters are not allowed"}));
}

// U+0100 is the first character past U+00FF, so it does not fit into one byte. The whole request
// fails rather than going out without its credentials.
TEST(EngineAssembly, BasicCredentialsBeyondLatin1CannotBeEncoded) {
  const auto options =
      assemble(R"({"auth":{"type":"basic","basicAuth":{"username":"u","password":"\u0100"}}})");
  ASSERT_FALSE(options.ok());
  EXPECT_EQ(options.error().code, "ENCODING");
}

TEST(EngineAssembly, EffectiveAuthentication) {
  // Only the fields that the chosen type and mode use are looked at: a token does not help Basic
  // in credentials mode, and a bearer token does not help type none. An enabled API key does not
  // count as authentication here.
  const struct {
    const char* auth;
    bool effective;
  } cases[] = {
      {R"({"type":"basic","basicAuth":{"username":"u","password":"p"}})", true},
      {R"({"type":"basic","basicAuth":{"username":"","password":"p"}})", false},
      {R"({"type":"basic","basicAuthMode":"credentials","basicAuthToken":"t"})", false},
      {R"({"type":"basic","basicAuthMode":"encoded","basicAuthToken":"t"})", true},
      {R"({"type":"bearer","bearerToken":""})", false},
      {R"({"type":"bearer","bearerToken":"t"})", true},
      {R"({"type":"oauth2","oauth2":{"accessToken":"t","tokenType":""}})", true},
      {R"({"type":"oauth2"})", false},
      {R"({"type":"none","bearerToken":"t","apiKeyEnabled":true,"apiKey":{"key":"k","value":"v"}})",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.auth);
    auto auth = model::parseAuthConfig(ordered_json::parse(c.auth));
    ASSERT_TRUE(auth.ok());
    EXPECT_EQ(isAuthEffective(*auth), c.effective);
  }
}

TEST(EngineAssembly, HistoryTextOfTheBody) {
  // File rows appear by file name, or as unknown without one, and their path stays out of the
  // text. A binary body gives empty text, and so does a GET, even with raw text stored. Encoded
  // rows read as they are sent: "1 2" becomes 1+2.
  const struct {
    const char* request;
    const char* text;
  } cases[] = {
      {R"({"method":"POST","bodyType":"json","body":{"json":"{\"a\":1}"}})", R"({"a":1})"},
      {R"({"method":"POST","bodyType":"x-www-form-urlencoded",
           "body":{"urlencoded":[{"key":"a","value":"1 2"}]}})",
       "a=1+2"},
      {R"({"method":"POST","bodyType":"form-data","body":{"formData":[
           {"key":"t","value":"v"},{"key":"f","value":"/x","type":"file","fileName":"x.bin"},
           {"key":"g","value":"/y","type":"file"},{"key":"off","value":"v","enabled":false}]}})",
       "t=v&f=[file: x.bin]&g=[file: unknown]"},
      {R"({"method":"POST","bodyType":"binary","body":{"binaryPath":"/b"}})", ""},
      {R"({"method":"GET","bodyType":"raw","body":{"raw":"r"}})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(bodyTextForHistory(requestFrom(c.request)), c.text);
  }
}

}  // namespace
}  // namespace vorlent::engine
