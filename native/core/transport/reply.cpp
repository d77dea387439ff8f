/*
 * Builds the records and texts a send ends with when it has no normal response. errorReply and
 * timeoutReply both go through failureReply, which wraps the message in a JSON body and sets
 * status 0, a value no real HTTP response carries. They differ in where the hint comes from:
 * errorReply derives it from the error text through hintFor, while timeoutReply supplies its own.
 * truncatedReason and statusText stand apart and produce text only.
 */
#include "transport/reply.h"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/utf8.h"

namespace vorlent::transport {

namespace {

bool mentions(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

model::ResponseRecord failureReply(std::string_view error, std::optional<std::string> hint,
                                   std::int64_t timeMs, std::int64_t sizeBytes) {
  // The ordered object keeps error ahead of hint in the dumped text. Without a hint the member is
  // left out rather than written as null.
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["error"] = std::string(error);
  if (hint) body["hint"] = std::move(*hint);
  model::ResponseRecord reply;
  // Texts from libcurl or a server may carry stray bytes; they must not stop the reply.
  reply.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  reply.metadata.status = 0;
  reply.metadata.timeMs = timeMs;
  reply.metadata.headers.emplace_back("content-type", std::string("application/json"));
  reply.metadata.sizeBytes = sizeBytes;
  return reply;
}

}  // namespace

// Matching is case-sensitive and the first group that fits wins, so the order of the tests
// matters: "SSL connection timeout" gets the certificate advice, not the timeout advice. A text
// that fits no group gives nullopt, and the reply then carries no hint.
std::optional<std::string> hintFor(std::string_view error) {
  if (mentions(error, "Failed to fetch") || mentions(error, "NetworkError")) {
    return "Network error: Check your internet connection or if the server is reachable.";
  }
  if (mentions(error, "SSL") || mentions(error, "certificate")) {
    return "SSL/TLS error: The server may have an invalid or expired certificate.";
  }
  if (mentions(error, "timeout") || mentions(error, "Timeout") || mentions(error, "AbortError")) {
    return "Request timed out: The server took too long to respond.";
  }
  if (mentions(error, "DNS") || mentions(error, "resolve")) {
    return "DNS error: Could not resolve the hostname. Check the URL.";
  }
  return std::nullopt;
}

model::ResponseRecord errorReply(std::string_view error, std::int64_t timeMs) {
  return failureReply(error, hintFor(error), timeMs,
                      static_cast<std::int64_t>(platform::utf8ByteLength(error)));
}

model::ResponseRecord timeoutReply(std::int64_t timeoutMs, std::int64_t timeMs) {
  // The hint is passed in because hintFor would find none for this text: "timed out" contains
  // neither "timeout" nor another word it looks for.
  return failureReply(
      "Request timed out after " + std::to_string(timeoutMs) + "ms",
      "The server took too long to respond. Try increasing the timeout in request settings.",
      timeMs, 0);
}

std::string truncatedReason(std::int64_t sizeBytes, bool binary) {
  constexpr double kMiB = 1024.0 * 1024.0;
  const std::int64_t limit = binary ? kBinaryBodyLimit : kTextBodyLimit;
  // A 64-bit byte count in MiB with one decimal needs at most 16 characters including a sign, so
  // the buffer cannot cut it short. A text body of 26214400 bytes reads "25.0 MB" against a
  // maximum of 20 MB.
  std::array<char, 64> size{};
  std::snprintf(size.data(), size.size(), "%.1f", static_cast<double>(sizeBytes) / kMiB);
  return "Response too large (" + std::string(size.data()) +
         " MB). Maximum allowed: " + std::to_string(limit / (std::int64_t{1024} * 1024)) +
         " MB for " + (binary ? "binary" : "text") + " responses.";
}

std::string_view statusText(std::int64_t status) {
  static constexpr std::pair<std::int64_t, std::string_view> kPhrases[] = {
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {204, "No Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a Teapot"},
      {422, "Unprocessable Entity"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
  };
  // The scan needs no sorted table, so a code may be added at any place. The phrase views a string
  // literal and stays valid after the call.
  for (const auto& [code, phrase] : kPhrases) {
    if (code == status) return phrase;
  }
  return {};
}

}  // namespace vorlent::transport
