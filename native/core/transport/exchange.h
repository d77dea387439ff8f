#pragma once

// One send on the I/O thread: the prepared request, the redirect loop over one easy handle,
// the response headers and body of the current hop, and the reply it ends with. Internal to
// the transport area; every member is used on the I/O thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/response.h"
#include "transport/curl_handles.h"
#include "transport/request_headers.h"
#include "transport/response_headers.h"
#include "transport/send_options.h"
#include "transport/url.h"
#include "transport/url_guard.h"

namespace vorlent::transport::detail {

using Clock = std::chrono::steady_clock;
using Done = std::function<void(model::ResponseRecord)>;

// Settings every exchange of one transport shares.
struct ExchangeSettings {
  Profile profile = Profile::Desktop;
  HeaderFilter headerFilter;
  std::function<void(std::string_view)> log;
  CredentialHeaderRule credentialHeader;
};

struct UploadFile;

class Exchange {
 public:
  Exchange(SendRequestOptions options, Done done, Clock::time_point start,
           const ExchangeSettings& settings);
  ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // Prepares the request and adds the first hop to `multi`. A reply means it ended already.
  std::optional<model::ResponseRecord> start(CURLM* multi);
  // The current hop's transfer is over. A reply means the send is over; otherwise the next
  // hop has been added.
  std::optional<model::ResponseRecord> onTransferDone(CURLcode result);
  // Stops the exchange now.
  model::ResponseRecord cancel();
  model::ResponseRecord timeOut();

  // When the time limit runs out; nothing once the final response has arrived or without one.
  [[nodiscard]] std::optional<Clock::time_point> deadline() const { return deadline_; }

  // Hands the reply to the caller, once.
  void deliver(model::ResponseRecord reply);

  // libcurl's callbacks, forwarded.
  std::size_t onHeaderLine(const char* data, std::size_t size);
  std::size_t onBodyData(const char* data, std::size_t size);
  std::size_t readUpload(UploadFile& file, std::int64_t& offset, char* buffer, std::size_t size);
  std::size_t readBodyFile(char* buffer, std::size_t size);
  int seekBodyFile(curl_off_t offset, int origin);

 private:
  enum class BodyKind { None, Text, Multipart, File };

  [[nodiscard]] std::int64_t elapsedMs() const;
  model::ResponseRecord fail(std::string_view error);
  Status openBodyFiles();
  Status configureHop();
  Status buildMultipart();
  Status addHop();
  void detach();
  bool onHeadersComplete();
  std::optional<model::ResponseRecord> followRedirect();
  model::ResponseRecord withheldReply(std::int64_t sizeBytes, bool withFileName);
  model::ResponseRecord finalReply();

  SendRequestOptions options_;
  Done done_;
  Clock::time_point start_;
  const ExchangeSettings& settings_;
  std::optional<Clock::time_point> deadline_;

  CURLM* multi_ = nullptr;
  // A fresh handle for every hop: libcurl keeps per-handle state across a reset (a failed
  // transfer's receive buffer makes later option calls fail), so a handle is never reused.
  // Connections and the DNS cache live in the multi handle and are reused either way.
  curl::EasyHandle easy_;
  bool attached_ = false;
  std::array<char, CURL_ERROR_SIZE> errorBuffer_{};

  // The request as it stands for the current hop.
  std::string method_;
  RequestHeaders headers_;
  BodyKind bodyKind_ = BodyKind::None;
  std::shared_ptr<UploadFile> bodyFile_;
  std::int64_t bodyFileOffset_ = 0;
  std::vector<std::shared_ptr<UploadFile>> partFiles_;  // by form-data row, null for others
  curl::HeaderList wireHeaders_;
  curl::Mime mime_;
  std::string readFailure_;  // the file an upload could not read

  // Redirects.
  UrlParts first_;
  UrlParts current_;
  std::set<std::string> visited_;
  std::int64_t redirectCount_ = 0;
  bool leftFirstOrigin_ = false;  // credentials were dropped; the jar alone sends cookies

  // The current hop's response.
  HeaderCollector collector_;
  bool redirectHop_ = false;
  std::size_t discardedBytes_ = 0;
  model::ResponseHeaders responseHeaders_;
  bool isBinary_ = false;
  std::optional<std::string> fileName_;
  std::int64_t limit_ = 0;
  std::optional<std::int64_t> withheldSize_;  // set when the body was refused as too large
  bool announcedTooLarge_ = false;            // refused on its content-length
  std::string body_;

  bool delivered_ = false;
};

}  // namespace vorlent::transport::detail
