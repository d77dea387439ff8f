#pragma once

// Owners for libcurl's handles, typed option setters and CURLcode mapped to the error texts a
// reply carries. Internal to the transport area.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace vorlent::transport::curl {

// Process-wide libcurl set-up, once, before the first handle.
void ensureGlobalInit();

struct EasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const noexcept { curl_mime_free(mime); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

// A header list that grows by whole lines.
class HeaderList {
 public:
  Status append(const std::string& line);
  [[nodiscard]] curl_slist* get() const { return list_.get(); }

 private:
  std::unique_ptr<curl_slist, SlistDeleter> list_;
};

// Option setters with the argument types libcurl expects, failing as values.
Status setLong(CURL* handle, CURLoption option, long value);
Status setOffset(CURL* handle, CURLoption option, curl_off_t value);
Status setText(CURL* handle, CURLoption option, const char* value);
Status setPointer(CURL* handle, CURLoption option, void* value);
Status setCallback(CURL* handle, CURLoption option, curl_write_callback callback);
Status setReadCallback(CURL* handle, curl_read_callback callback);
Status setSeekCallback(CURL* handle, curl_seek_callback callback);

// The error text of a failed transfer: libcurl's detailed message (from the error buffer when
// it holds one), worded so that the reply's hint recognises the kind of failure.
std::string describeFailure(CURLcode code, std::string_view errorBuffer);

}  // namespace vorlent::transport::curl
