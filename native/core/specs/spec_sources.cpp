/*
 * Obtains the text of a spec from a URL, a file or pasted text, and pairs it with a record of its
 * origin. The three entry points return either a SpecText or a failure whose message can be shown
 * to the user. For URLs, links to file pages of code hosts are first turned into raw links, and
 * the reply is then judged before its body is taken. Files are checked to be valid UTF-8, and
 * pasted text is screened for cURL commands. Parsing is left to later steps, so a success here
 * says nothing about the content being a spec.
 */
#include "specs/spec_sources.h"

#include <simdjson.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "io/curl_import.h"
#include "io/json_text.h"
#include "platform/posix_io.h"
#include "platform/text.h"
#include "specs/spec_parse.h"
#include "transport/reply.h"

namespace vorlent::specs {
namespace {

constexpr std::string_view kGithubWebHost = "github.com";
constexpr std::string_view kGithubRawHost = "raw.githubusercontent.com";

struct UrlParts {
  std::string scheme;
  std::string host;  // with any port
  std::string rest;  // from the first `/` after the host
};

// Gives nothing for text without `://`. Without a slash after the host, `rest` is empty.
std::optional<UrlParts> splitUrl(std::string_view url) {
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  UrlParts parts;
  parts.scheme = std::string(url.substr(0, schemeEnd));
  auto hostStart = schemeEnd + 3;
  auto slash = url.find('/', hostStart);
  parts.host = std::string(url.substr(
      hostStart, slash == std::string_view::npos ? std::string_view::npos : slash - hostStart));
  parts.rest = slash == std::string_view::npos ? "" : std::string(url.substr(slash));
  return parts;
}

std::string hostName(const std::string& host) {
  auto at = host.rfind('@');
  std::string name = at == std::string::npos ? host : host.substr(at + 1);
  auto colon = name.find(':');
  return platform::toLowerAscii(colon == std::string::npos ? name : name.substr(0, colon));
}

std::string reasonPhrase(std::int64_t status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

// The search is case-sensitive, so the word lists have to be spelled as the error texts spell
// them.
bool mentions(const std::string& text, std::initializer_list<std::string_view> words) {
  for (auto word : words) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string rawContentUrl(std::string_view url) {
  auto parts = splitUrl(url);
  if (!parts) return std::string(url);
  std::string name = hostName(parts->host);
  if (name == kGithubWebHost || name == "www." + std::string(kGithubWebHost)) {
    // /<owner>/<repo>/blob/<path>
    std::string_view rest = parts->rest;
    // Holds the positions of the slashes that end the owner, the repository and the `blob` part.
    // In `/o/r/blob/main/a.yaml` they are 2, 4 and 9. A path with fewer slashes is not a file page
    // and comes back as typed.
    std::size_t segments[3];
    std::size_t pos = 0;
    for (auto& segment : segments) {
      pos = rest.find('/', pos + 1);
      if (pos == std::string_view::npos) return std::string(url);
      segment = pos;
    }
    // The text between the second and third slash must be `blob`, and the owner and repository
    // must not be empty. The example then becomes `/o/r` + `/main/a.yaml` on the raw host, with
    // the `blob` segment dropped.
    if (rest.substr(segments[1] + 1, segments[2] - segments[1] - 1) == "blob" && segments[0] > 1 &&
        segments[1] > segments[0] + 1) {
      return "https://" + std::string(kGithubRawHost) + std::string(rest.substr(0, segments[1])) +
             std::string(rest.substr(segments[2]));
    }
    return std::string(url);
  }
  // Matching part of the name also covers self-hosted servers with `gitlab` in their host name.
  // For these the scheme, port and host stay as typed, and just the marker changes.
  if (name.find("gitlab") != std::string::npos) {
    auto marker = parts->rest.find("/-/blob/");
    if (marker != std::string::npos) {
      std::string rest = parts->rest;
      rest.replace(marker, 8, "/-/raw/");
      return parts->scheme + "://" + parts->host + rest;
    }
  }
  return std::string(url);
}

std::optional<std::string> fetchFailureMessage(const model::ResponseRecord& reply) {
  auto status = reply.metadata.status;
  // Status 0 stands for a failure without an HTTP answer. Its reason is read from the `error` text
  // of a JSON body, or from the raw body when that does not parse as JSON.
  if (status == 0) {
    std::string error;
    try {
      auto body = nlohmann::json::parse(reply.body);
      if (body.is_object() && body.contains("error") && body["error"].is_string()) {
        error = body["error"].get<std::string>();
      }
    } catch (const std::exception&) {
      error = reply.body;
    }
    // Certificate words are tested before name lookup words, so an error that mentions both is
    // reported as a TLS one.
    if (mentions(error, {"SSL", "certificate", "TLS"})) {
      return "TLS/SSL error: The server may have an invalid or expired certificate.";
    }
    if (mentions(error, {"DNS", "resolve", "getaddrinfo"})) {
      return "DNS error: Could not resolve hostname. Check the URL and your internet connection.";
    }
    return error.empty() ? "Failed to fetch spec from URL" : error;
  }
  if (status == 404) {
    return "Not found (404): The URL does not point to a valid resource. Check the URL path.";
  }
  if (status == 401 || status == 403) {
    return "Authentication required (" + std::to_string(status) +
           "): The server requires credentials. Try downloading the spec file and importing it "
           "directly.";
  }
  // Redirect statuses count as failures here as well, since such a reply does not bring the
  // document itself.
  if (status < 200 || status >= 300) {
    return "HTTP " + std::to_string(status) + ": " + reasonPhrase(status);
  }
  // A cut body arrives with a successful status, so it has to be refused here or half a document
  // would go on to the parser.
  if (reply.metadata.isTruncated.value_or(false)) {
    return reply.metadata.truncatedReason.value_or("Failed to fetch spec from URL");
  }
  if (reply.metadata.isBinary.value_or(false)) return "Failed to fetch spec from URL";
  return std::nullopt;
}

Result<SpecText> fetchSpecFromUrl(transport::Transport& transport, std::string_view url) {
  if (platform::trim(url).empty()) return Result<SpecText>::failure("Please enter a URL");
  std::string typed(platform::trim(url));
  transport::SendRequestOptions options;
  options.method = "GET";
  options.url = rawContentUrl(typed);
  options.timeoutMs = 60'000;
  auto reply = transport.sendBlocking(std::move(options));
  if (auto failure = fetchFailureMessage(reply)) return Result<SpecText>::failure(*failure);
  // The body is moved out after the failure check, which still needs it. The source records the
  // trimmed URL the user entered rather than the rewritten one.
  return SpecText{std::move(reply.body), model::SpecSource{"url", typed, std::nullopt}};
}

namespace {

// The whole file as text, with the messages of the general file reader. A spec file can be tens
// of megabytes: it is read where the fast JSON reader can take it without a copy, and its UTF-8
// check is simdjson's vectorised one, with the same strict rules.
Result<platform::TextBuffer> readTextFile(const std::string& path) {
  auto contents = platform::TextBuffer::readFile(path, io::cleanTextSpareCapacity);
  if (contents && !simdjson::validate_utf8(contents->view().data(), contents->size())) {
    return Result<platform::TextBuffer>::failure("stream did not contain valid UTF-8");
  }
  return contents;
}

}  // namespace

Result<SpecText> readSpecFile(const std::string& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  // If the absolute path cannot be formed, the path is used as given. Normalising is done on the
  // text alone: `/a/b/../c.yaml` becomes `/a/c.yaml`.
  std::string full = ec ? path : absolute.lexically_normal().string();
  auto text = readTextFile(full);
  if (!text) return Result<SpecText>::failure(text.message());
  // Both kinds of separator are accepted; a path without one is its own name.
  auto cut = full.find_last_of("/\\");
  std::string name = cut == std::string::npos ? full : full.substr(cut + 1);
  return SpecText{std::move(*text), model::SpecSource{"file", full, name}};
}

Result<SpecText> pastedSpec(std::string_view text) {
  if (platform::trim(text).empty()) return Result<SpecText>::failure("Please paste spec content");
  if (io::isCurlCommand(text)) {
    return Result<SpecText>::failure(
        "This looks like a cURL command, not an OpenAPI spec. Use the Import button in the "
        "request panel to import cURL commands.");
  }
  // Trimming serves the emptiness test alone, and the text is kept with its outer whitespace.
  return SpecText{std::string(text), model::SpecSource{"paste", std::nullopt, std::nullopt}};
}

}  // namespace vorlent::specs
