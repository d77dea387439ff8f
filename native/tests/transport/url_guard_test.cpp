/*
 * Pins down, in tables of input and expected outcome, how URLs are normalised, accepted or
 * refused, and classed as private. Scheme completion is tested on its own first, then validation
 * under each of the two profiles, where an accepted row also checks the normalised URL that comes
 * back. Desktop lets local and private targets through, while Web refuses them, so several inputs
 * appear in both validation tables with opposite results. The last test runs each URL through both
 * profiles at once. Error texts are compared whole, so rewording a message means changing its rows
 * here.
 */
#include "transport/url_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::transport {
namespace {

// The scheme is chosen from the host: loopback and private addresses get http, other hosts get
// https. Text that already has a scheme keeps it, even one without slashes such as javascript:, so
// rejecting bad schemes is left to validateUrl.
TEST(NormalizeUrl, AddsTheSchemeALocalOrRemoteHostNeeds) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Surrounding spaces are trimmed, yet a blank string comes back as it was. "localhost:3000" must
  // be read as host and port, not as a scheme named localhost. The 172 rows sit on both sides of
  // the private block: 172.16 and 172.31 get http, 172.15 and 172.32 get https. Letter case is
  // kept, and a leading {{...}} placeholder gets no scheme.
  const std::vector<Case> cases = {
      {"", ""},
      {"   ", "   "},
      {"api.example.com/users", "https://api.example.com/users"},
      {"  api.example.com  ", "https://api.example.com"},
      {"192.168.1.5:8080/x", "http://192.168.1.5:8080/x"},
      {"localhost:3000", "http://localhost:3000"},
      {"LOCALHOST:3000/a", "http://LOCALHOST:3000/a"},
      {"0.0.0.0:80", "http://0.0.0.0:80"},
      {"127.0.0.1", "http://127.0.0.1"},
      {"10.0.0.1/a", "http://10.0.0.1/a"},
      {"172.16.0.1", "http://172.16.0.1"},
      {"172.31.255.1", "http://172.31.255.1"},
      {"172.32.0.1", "https://172.32.0.1"},
      {"172.15.0.1", "https://172.15.0.1"},
      {"::1", "http://::1"},
      {"localhost.evil.com/x", "https://localhost.evil.com/x"},
      {"{{baseUrl}}/users", "{{baseUrl}}/users"},
      {" {{baseUrl}}/users ", "{{baseUrl}}/users"},
      {"HTTP://Example.com", "HTTP://Example.com"},
      {"svn+ssh://host/repo", "svn+ssh://host/repo"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {" Data:text/html,x", "Data:text/html,x"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizeUrl(c.input), c.expected) << c.input;
}

struct GuardCase {
  std::string input;
  bool valid;
  std::string detail;  // the normalised URL when valid, the error when not
};

// EXPECT rather than ASSERT keeps the loop going after a mismatch, so one run reports each failing
// row, labelled with its input.
void expectGuard(Profile profile, const std::vector<GuardCase>& cases) {
  for (const GuardCase& c : cases) {
    const GuardResult result = validateUrl(c.input, profile);
    EXPECT_EQ(result.valid, c.valid) << c.input << ": " << result.error;
    // The expected verdict, not the actual one, picks the field to compare. If a row expected to
    // pass is refused, this line compares normalizedUrl and the check above prints the error.
    EXPECT_EQ(c.valid ? result.normalizedUrl : result.error, c.detail) << c.input;
  }
}

TEST(UrlGuard, DesktopAllowsLocalTargetsAndBlocksDangerousSchemes) {
  // javascript:, file: and data: have a message of their own, in lower case whatever the input's
  // case; other unsupported schemes share the list of allowed ones. A space is refused in the host
  // but accepted and left unencoded in the path and fragment. Port 99999 fails because ports end
  // at 65535.
  expectGuard(Profile::Desktop,
              {
                  {"", false, "URL is required"},
                  {"javascript:alert(1)", false,
                   "Blocked: javascript: protocol is not allowed for security reasons"},
                  {"JavaScript:alert(1)", false,
                   "Blocked: javascript: protocol is not allowed for security reasons"},
                  {"file:///etc/passwd", false,
                   "Blocked: file: protocol is not allowed for security reasons"},
                  {"data:text/html,hi", false,
                   "Blocked: data: protocol is not allowed for security reasons"},
                  {"ftp://example.com/x", false, "Invalid protocol. Allowed: https:, http:"},
                  {"gopher://127.0.0.1:70/x", false, "Invalid protocol. Allowed: https:, http:"},
                  {"dict://127.0.0.1:2628/d:x", false, "Invalid protocol. Allowed: https:, http:"},
                  {"ws://example.com/socket", false, "Invalid protocol. Allowed: https:, http:"},
                  {"WSS://example.com/socket", false, "Invalid protocol. Allowed: https:, http:"},
                  {"https://exa mple.com", false, "Invalid URL format"},
                  {"http://", false, "Invalid URL format"},
                  {"http://host:99999/", false, "Invalid URL format"},
                  {"{{base}}/x", true, "{{base}}/x"},
                  {"https://{{host}}/x", true, "https://{{host}}/x"},
                  {"api.example.com/a", true, "https://api.example.com/a"},
                  {"http://10.1.2.3/", true, "http://10.1.2.3/"},
                  {"http://300.1.1.1/", true, "http://300.1.1.1/"},
                  {"http://localhost:3000/x", true, "http://localhost:3000/x"},
                  {"https://example.com/a b#frag ment", true, "https://example.com/a b#frag ment"},
              });
}

TEST(UrlGuard, WebBlocksPrivateLoopbackAndMetadataTargets) {
  expectGuard(
      Profile::Web,
      {
          {"ws://example.com/socket", false, "Invalid protocol. Allowed: https:, http:"},
          {"http://10.1.2.3/", false, "BLOCKED: Private IP ranges are forbidden for security"},
          {"http://300.1.1.1/", false, "Invalid IP address"},
          {"http://172.20.1.1/", false, "BLOCKED: Private IP ranges are forbidden for security"},
          {"http://192.168.0.10/", false, "BLOCKED: Private IP ranges are forbidden for security"},
          {"http://169.254.1.1/", false, "BLOCKED: Private IP ranges are forbidden for security"},
          {"http://224.0.0.1/", false, "BLOCKED: Private IP ranges are forbidden for security"},
          {"http://169.254.169.254/latest/meta-data", false,
           "BLOCKED: Cloud metadata endpoints are forbidden"},
          {"http://metadata.google.internal/", false,
           "BLOCKED: Cloud metadata endpoints are forbidden"},
          {"http://metadata/", false, "BLOCKED: Cloud metadata endpoints are forbidden"},
          {"localhost:8080", false, "BLOCKED: Loopback addresses are forbidden"},
          {"http://127.0.0.1/", false, "BLOCKED: Loopback addresses are forbidden"},
          {"http://api.localhost.test/", false, "BLOCKED: Loopback addresses are forbidden"},
          // Numeric spellings are read as the address they stand for.
          {"http://2130706433/", false, "BLOCKED: Loopback addresses are forbidden"},
          {"http://0x7f.0.0.1/", false, "BLOCKED: Loopback addresses are forbidden"},
          {"http://[::1]:8080/", false, "BLOCKED: Loopback addresses are forbidden"},
          {"http://[::]/", false, "BLOCKED: Unspecified IPv6 address is forbidden"},
          {"http://[fe80::1]/", false, "BLOCKED: Private/reserved IPv6 addresses are forbidden"},
          {"http://[fd00::1]/", false, "BLOCKED: Private/reserved IPv6 addresses are forbidden"},
          {"http://[2001:db8::1]/", false,
           "BLOCKED: Private/reserved IPv6 addresses are forbidden"},
          {"http://[0:0:0:0:0:0:0:1]/", false, "BLOCKED: Loopback addresses are forbidden"},
          // Public, though "::1" appears in it.
          {"http://[2606:4700::1111]/", true, "http://[2606:4700::1111]/"},
          {"https://8.8.8.8/", true, "https://8.8.8.8/"},
          {"https://172.32.0.1/", true, "https://172.32.0.1/"},
          {"api.example.com", true, "https://api.example.com"},
          {"{{base}}/x", true, "{{base}}/x"},
      });
}

// A false result under Desktop says nothing about where the URL points.
TEST(IsPrivateUrl, OnlyTheWebProfileReportsPrivateTargets) {
  struct Case {
    std::string url;
    bool isPrivate;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080/", true},     {"http://localhost./", true},
      {"http://127.0.0.2/", true},          {"http://10.0.0.1/", true},
      {"http://172.16.5.4/", true},         {"http://192.168.1.1/", true},
      {"http://169.254.169.254/", true},    {"http://0.0.0.0/", true},
      {"http://3232235777/", true},  // 192.168.1.1 as one number
      {"http://017700000001/", true},       {"http://[::ffff:127.0.0.1]/", true},
      {"http://[fc00::1]/", true},          {"not a url", true},
      {"http://example.com/", false},       {"https://93.184.216.34/", false},
      {"http://[2606:4700::1111]/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPrivateUrl(c.url, Profile::Web), c.isPrivate) << c.url;
    EXPECT_FALSE(isPrivateUrl(c.url, Profile::Desktop)) << c.url;
  }
}

}  // namespace
}  // namespace vorlent::transport
