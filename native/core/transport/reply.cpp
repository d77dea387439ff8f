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
  return failureReply(
      "Request timed out after " + std::to_string(timeoutMs) + "ms",
      "The server took too long to respond. Try increasing the timeout in request settings.",
      timeMs, 0);
}

std::string truncatedReason(std::int64_t sizeBytes, bool binary) {
  constexpr double kMiB = 1024.0 * 1024.0;
  const std::int64_t limit = binary ? kBinaryBodyLimit : kTextBodyLimit;
  std::array<char, 64> size{};
  std::snprintf(size.data(), size.size(), "%.1f", static_cast<double>(sizeBytes) / kMiB);
  return "Response too large (" + std::string(size.data()) +
         " MB). Maximum allowed: " + std::to_string(limit / (std::int64_t{1024} * 1024)) +
         " MB for " + (binary ? "binary" : "text") + " responses.";
}

}  // namespace vorlent::transport
