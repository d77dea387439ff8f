/*
 * Wraps libcurl calls so that they fail as Status values, and words transfer errors for the reply.
 * Global set-up must come before the first handle; after that, each setter passes one typed
 * argument to curl_easy_setopt() and turns the result code into a Status. The header list keeps
 * ownership of its nodes while it grows.
 */
#include "transport/curl_handles.h"

#include <mutex>

namespace vorlent::transport::curl {

namespace {

Status check(CURLcode code) {
  if (code == CURLE_OK) return okStatus();
  return Status::failure(curl_easy_strerror(code));
}

bool mentions(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

void ensureGlobalInit() {
  // Concurrent first callers wait here until the one running the set-up has finished.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Status HeaderList::append(const std::string& line) {
  curl_slist* grown = curl_slist_append(list_.get(), line.c_str());
  // On failure libcurl leaves the old list untouched, and list_ still owns it.
  if (grown == nullptr) return Status::failure("Out of memory");
  (void)list_.release();
  // For a list that already has lines, `grown` is the same head pointer as before. Had list_ not
  // let go of it first, reset() would free the list it is about to hold.
  list_.reset(grown);
  return okStatus();
}

// curl_easy_setopt() is variadic and converts nothing, so the fixed parameter type makes sure that
// an int argument arrives as a long.
Status setLong(CURL* handle, CURLoption option, long value) {
  return check(curl_easy_setopt(handle, option, value));
}
Status setOffset(CURL* handle, CURLoption option, curl_off_t value) {
  return check(curl_easy_setopt(handle, option, value));
}
Status setText(CURL* handle, CURLoption option, const char* value) {
  return check(curl_easy_setopt(handle, option, value));
}
Status setPointer(CURL* handle, CURLoption option, void* value) {
  return check(curl_easy_setopt(handle, option, value));
}
Status setCallback(CURL* handle, CURLoption option, curl_write_callback callback) {
  return check(curl_easy_setopt(handle, option, callback));
}
Status setReadCallback(CURL* handle, curl_read_callback callback) {
  return check(curl_easy_setopt(handle, CURLOPT_READFUNCTION, callback));
}
Status setSeekCallback(CURL* handle, curl_seek_callback callback) {
  return check(curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, callback));
}

std::string describeFailure(CURLcode code, std::string_view errorBuffer) {
  std::string detail =
      errorBuffer.empty() ? std::string(curl_easy_strerror(code)) : std::string(errorBuffer);
  // A label is added only where the message does not already show its kind. With an empty buffer,
  // a timeout reads "Timeout: Timeout was reached", while "SSL connect error" already mentions SSL
  // and stays as it is.
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      // libcurl says "Could not resolve host: <name>".
      return mentions(detail, "resolve") ? detail : "Could not resolve: " + detail;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR:
    case CURLE_PROXY:
      return "NetworkError: " + detail;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return mentions(detail, "SSL") || mentions(detail, "certificate") ? detail
                                                                        : "SSL error: " + detail;
    case CURLE_OPERATION_TIMEDOUT:
      return "Timeout: " + detail;
    case CURLE_URL_MALFORMAT:
      return "Invalid URL format: " + detail;
    // Other codes keep libcurl's own words without a label.
    default:
      return detail;
  }
}

}  // namespace vorlent::transport::curl
