/*
 * Carries one request over a libcurl multi handle, from the caller's options to a single response
 * record. start() checks the input, opens the upload files and adds the first hop. While libcurl
 * runs, its callbacks hand header lines and body bytes to the Exchange, which decides between
 * redirect, withheld and normal content. onTransferDone() then returns a reply, or adds another
 * hop for a redirect and returns nothing. The hops share one set of response fields, so addHop()
 * clears them before each new transfer.
 */
#include "transport/exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iostream>

#include "platform/posix_io.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "transport/content.h"
#include "transport/query.h"
#include "transport/reply.h"

namespace vorlent::transport::detail {

namespace {

// A redirect's own body is read away so the connection can be reused, up to this much.
constexpr std::size_t kRedirectBodyLimit = std::size_t{64} * 1024;
// start() rewrites a method that matches one of these in any case to the spelling here.
constexpr std::array<std::string_view, 7> kStandardMethods = {"GET",    "HEAD",    "POST", "PUT",
                                                              "DELETE", "OPTIONS", "PATCH"};

// Letters, digits and these marks are what HTTP allows in a method name. A space or line break
// would otherwise alter the request line.
bool isTokenChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Without a rule nothing can be told apart, so every header stays behind.
void dropCredentialHeaders(RequestHeaders& headers, const CredentialHeaderRule& isCredential) {
  std::erase_if(headers, [&](const RequestHeader& header) {
    return !isCredential || isCredential(header.name, header.value);
  });
}

// The guard's list, so that what the editor accepts and what can be sent never part ways.
bool speaksScheme(std::string_view scheme) {
  const std::vector<std::string> allowed = allowedProtocols(Profile::Desktop);
  return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& protocol) {
    // Entries end in a colon, so "https" (5) matches "https:" (6). The length test keeps "http"
    // from matching "https:" by its prefix.
    return protocol.size() == scheme.size() + 1 && protocol.starts_with(scheme);
  });
}

// For other methods, start() ignores form rows, file and text even when the options hold them.
bool carriesBody(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// Reads the first item of a comma-joined value, so "120, 120" gives 120. A sign, a letter or an
// empty item gives no length.
std::optional<std::int64_t> parseLength(std::string_view text) {
  text = platform::trimHttpSpace(text.substr(0, text.find(',')));
  // Eighteen digits stay below 10^18, which fits in 64 bits, so the loop cannot overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (!platform::isAsciiDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The key is compared exactly, so callers pass the name in lower case. The result points into
// `headers` and is valid only as long as that entry is.
const std::string* firstValue(const model::ResponseHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key != name) continue;
    if (const auto* single = std::get_if<std::string>(&value)) return single;
    const auto& list = std::get<std::vector<std::string>>(value);
    return list.empty() ? nullptr : &list.front();
  }
  return nullptr;
}

// `user` is the Exchange that configureHop() registered. Returning anything but the full byte
// count makes libcurl abort the transfer.
size_t headerCallback(char* data, size_t size, size_t count, void* user) {
  return static_cast<Exchange*>(user)->onHeaderLine(data, size * count);
}

size_t writeCallback(char* data, size_t size, size_t count, void* user) {
  return static_cast<Exchange*>(user)->onBodyData(data, size * count);
}

}  // namespace

// A file sent as the body or as a multipart part. Opened before the exchange starts so that a
// missing or unreadable file fails the send up front; read in place while sending, so its size
// costs no memory.
struct UploadFile {
  platform::posix::UniqueFd fd;
  // Taken once at open and announced as the body length; readUpload() sends nothing past it.
  std::int64_t size = 0;
  // Goes to the log when reading fails.
  std::string path;
  std::string displayName;  // what the failure names
};

namespace {

// Read position of one multipart file part. The shared pointer keeps the descriptor open as long
// as the part lives, but `owner` is a bare pointer, so the parts must be freed before the Exchange
// goes.
struct PartCursor {
  Exchange* owner = nullptr;
  std::shared_ptr<UploadFile> file;
  std::int64_t offset = 0;
};

Result<std::shared_ptr<UploadFile>> openUpload(const std::string& path, std::string displayName) {
  auto file = std::make_shared<UploadFile>();
  file->path = path;
  file->displayName = std::move(displayName);
  // Non-blocking so that a FIFO cannot stall the I/O thread in open(); it is refused below.
  file->fd = platform::posix::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file->fd.get() < 0) return Error{platform::posix::errorText(errno), {}};
  struct stat info {};
  if (::fstat(file->fd.get(), &info) != 0) return Error{platform::posix::errorText(errno), {}};
  // Opening a directory read-only succeeds, so it has to be caught here.
  if (S_ISDIR(info.st_mode)) return Error{platform::posix::errorText(EISDIR), {}};
  // Only a regular file has a size that can be announced before reading.
  if (!S_ISREG(info.st_mode)) return Error{"Not a regular file", {}};
  file->size = static_cast<std::int64_t>(info.st_size);
  return file;
}

size_t partRead(char* buffer, size_t size, size_t count, void* user) {
  auto* cursor = static_cast<PartCursor*>(user);
  return cursor->owner->readUpload(*cursor->file, cursor->offset, buffer, size * count);
}

// libcurl rewinds when it has to send the body again. Only absolute positions are supported; for
// others libcurl is told that seeking is not possible.
int partSeek(void* user, curl_off_t offset, int origin) {
  auto* cursor = static_cast<PartCursor*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  cursor->offset = static_cast<std::int64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// libcurl calls this when the part is freed, which happens when mime_ is reset.
void partFree(void* user) {
  delete static_cast<PartCursor*>(user);
}

}  // namespace

// --- Exchange -------------------------------------------------------------------------------

Exchange::Exchange(SendRequestOptions options, Done done, Clock::time_point start,
                   const ExchangeSettings& settings)
    : options_(std::move(options)), done_(std::move(done)), start_(start), settings_(settings) {
  // Zero or less means no time limit. The deadline counts from the start time passed in and is not
  // renewed by addHop(), so a chain of redirects shares one limit.
  if (options_.timeoutMs > 0) deadline_ = start_ + std::chrono::milliseconds(options_.timeoutMs);
}

Exchange::~Exchange() {
  detach();
}

std::int64_t Exchange::elapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
}

// Ends the transfer before building the reply, so no callback can reach this object for it
// afterwards.
model::ResponseRecord Exchange::fail(std::string_view error) {
  detach();
  return errorReply(error, elapsedMs());
}

void Exchange::deliver(model::ResponseRecord reply) {
  if (delivered_) return;
  // Set before the call, so that a second delivery, even from inside the callback, does nothing.
  delivered_ = true;
  if (!done_) return;
  // An exception from the callback is logged and stops here instead of unwinding into the caller.
  try {
    done_(std::move(reply));
  } catch (const std::exception& error) {
    if (settings_.log) settings_.log(std::string("send_request callback failed: ") + error.what());
  } catch (...) {
    if (settings_.log) settings_.log("send_request callback failed");
  }
}

// Can be called repeatedly and at any stage: each step does nothing when its part is already gone.
void Exchange::detach() {
  // libcurl wants a handle taken off the multi handle before it is cleaned up.
  if (easy_ && attached_) curl_multi_remove_handle(multi_, easy_.get());
  attached_ = false;
  easy_.reset();  // before the mime body, which the handle still points to
  mime_.reset();
  // Comes after the easy handle is gone, because libcurl reads this list in place and does not
  // copy it.
  wireHeaders_ = curl::HeaderList();
}

// Returns a reply when the request could not begin, and nothing when the transfer is under way.
// The multi handle is borrowed and has to outlive the attached transfer.
std::optional<model::ResponseRecord> Exchange::start(CURLM* multi) {
  multi_ = multi;

  const std::string& url = options_.url;
  if (url.find("{{") != std::string::npos && url.find("}}") != std::string::npos) {
    return fail(
        "URL contains unsubstituted environment variable placeholders. Please select an "
        "environment with the required variables defined.");
  }

  // The later comparisons with "POST", "HEAD" and so on are exact, so the case is settled first:
  // "post" becomes "POST", while a method outside the list stays as typed.
  method_ = options_.method.empty() ? std::string("GET") : options_.method;
  for (const std::string_view standard : kStandardMethods) {
    if (platform::equalsIgnoreCase(method_, standard)) method_ = std::string(standard);
  }
  if (!std::all_of(method_.begin(), method_.end(), isTokenChar)) {
    return fail("Invalid HTTP method: " + method_);
  }

  std::vector<model::KeyValueRow> params;
  params.reserve(options_.params.size());
  for (const OptionRow& row : options_.params) {
    // Rows without a key are left out; a missing value is sent as an empty one.
    if (row.key.empty()) continue;
    model::KeyValueRow param;
    param.key = row.key;
    param.value = row.value.value_or(std::string());
    params.push_back(std::move(param));
  }
  const std::string fullUrl = appendQueryString(url, params, QueryOptions{false});
  auto parsed = parseUrl(fullUrl);
  if (!parsed) return fail("Invalid URL format: " + fullUrl);
  if (!speaksScheme(parsed->scheme)) {
    return fail("Unsupported protocol \"" + parsed->scheme +
                ":\": only http: and https: requests can be sent");
  }
  // first_ stays fixed as the origin that credentials belong to, while current_ moves on with each
  // redirect.
  first_ = *parsed;
  current_ = std::move(*parsed);

  auto headers = prepareRequestHeaders(options_.headers);
  if (!headers) return fail(headers.message());
  headers_ = std::move(*headers);

  if (carriesBody(method_)) {
    // Form rows win over a file, and a file wins over text, when several are set.
    if (!options_.formData.empty()) {
      bodyKind_ = BodyKind::Multipart;
      // libcurl writes this header itself, because it has to name the boundary it picks.
      removeHeader(headers_, "content-type");
    } else if (!options_.binaryPath.empty()) {
      bodyKind_ = BodyKind::File;
    } else if (options_.body && !options_.body->empty()) {
      bodyKind_ = BodyKind::Text;
    }
  }
  // Runs before the first hop, so an unreadable file ends the send without a connection being
  // made.
  if (auto opened = openBodyFiles(); !opened) return fail(opened.message());

  if (auto added = addHop(); !added) return fail(added.message());
  return std::nullopt;
}

Status Exchange::openBodyFiles() {
  const auto failed = [&](const std::string& path, const std::string& name,
                          const std::string& error) {
    // The log gets the path and the system's reason; the reply gets only the display name.
    if (settings_.log) settings_.log("Failed to read file " + path + ": " + error);
    return Status::failure("Failed to read file: " + name);
  };
  if (bodyKind_ == BodyKind::File) {
    auto file = openUpload(options_.binaryPath, options_.binaryPath);
    if (!file) return failed(options_.binaryPath, options_.binaryPath, file.message());
    bodyFile_ = std::move(*file);
  }
  if (bodyKind_ == BodyKind::Multipart) {
    // Kept index for index with the form rows. A skipped row leaves a null entry, which
    // buildMultipart() relies on.
    partFiles_.resize(options_.formData.size());
    for (std::size_t i = 0; i < options_.formData.size(); ++i) {
      const model::FormDataRow& row = options_.formData[i];
      if (!row.isEnabled() || row.key.empty() || !row.isFile() || row.value.empty()) continue;
      const std::string name = row.fileName && !row.fileName->empty() ? *row.fileName : row.value;
      auto file = openUpload(row.value, name);
      if (!file) return failed(row.value, name, file.message());
      partFiles_[i] = std::move(*file);
    }
  }
  return okStatus();
}

// Builds the form anew for each hop that still carries one. The files stay open from start(), and
// new cursors begin at 0, so a redirect that keeps the body sends it again in full.
Status Exchange::buildMultipart() {
  // The mime structure belongs to the current easy handle, so that handle must exist already.
  mime_.reset(curl_mime_init(easy_.get()));
  if (!mime_) return Status::failure("Out of memory");
  for (std::size_t i = 0; i < options_.formData.size(); ++i) {
    const model::FormDataRow& row = options_.formData[i];
    if (!row.isEnabled() || row.key.empty()) continue;
    if (row.isFile() && !partFiles_[i]) continue;  // a file row without a file
    curl_mimepart* part = curl_mime_addpart(mime_.get());
    if (part == nullptr) return Status::failure("Out of memory");
    curl_mime_name(part, row.key.c_str());
    if (!row.isFile()) {
      // The explicit size lets a value contain zero bytes.
      curl_mime_data(part, row.value.data(), row.value.size());
      continue;
    }
    const std::shared_ptr<UploadFile>& file = partFiles_[i];
    // Without a name the part is called "file", so the local path is not sent.
    const std::string fileName =
        row.fileName && !row.fileName->empty() ? *row.fileName : std::string("file");
    curl_mime_filename(part, fileName.c_str());
    if (row.contentType && !row.contentType->empty()) {
      curl_mime_type(part, row.contentType->c_str());
    }
    auto* cursor = new PartCursor{this, file, 0};
    // On success the part owns the cursor and partFree() deletes it; on failure it is still ours
    // to delete.
    if (curl_mime_data_cb(part, file->size, partRead, partSeek, partFree, cursor) != CURLE_OK) {
      delete cursor;
      return Status::failure("Out of memory");
    }
  }
  return okStatus();
}

namespace {

// Declared ahead because configureHop() takes the addresses of both functions.
size_t bodyFileRead(char* buffer, size_t size, size_t count, void* user);
int bodyFileSeek(void* user, curl_off_t offset, int origin);

}  // namespace

// Sets up the fresh easy handle for current_, method_, headers_ and bodyKind_, which a redirect
// may have changed since the last hop. Headers come first, then the common options, then method
// and body.
Status Exchange::configureHop() {
  CURL* easy = easy_.get();
  // describeFailure() takes an empty buffer to mean that libcurl left no detailed message.
  errorBuffer_[0] = '\0';

  wireHeaders_ = curl::HeaderList();
  for (const RequestHeader& header : headers_) {
    // libcurl drops a header written as "Name:" with nothing after it; the form "Name;" makes it
    // send the header with an empty value.
    const std::string line =
        header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    if (auto appended = wireHeaders_.append(line); !appended) return appended;
  }
  const bool givenType = hasHeader(headers_, "content-type");
  // A type given by the user wins. Otherwise libcurl would label text and file bodies as a form
  // too, so each gets its own default.
  if (!givenType && bodyKind_ == BodyKind::Text) {
    if (auto a = wireHeaders_.append("Content-Type: text/plain;charset=UTF-8"); !a) return a;
  } else if (!givenType && bodyKind_ == BodyKind::File) {
    if (auto a = wireHeaders_.append("Content-Type: application/octet-stream"); !a) return a;
  } else if (!givenType && bodyKind_ == BodyKind::None) {
    // libcurl would label an empty POST as a form.
    if (auto a = wireHeaders_.append("Content-Type:"); !a) return a;
  }
  if (!hasHeader(headers_, "expect")) {
    // No 100-continue round trip before bigger bodies; servers that do not answer it would
    // cost a second.
    if (auto a = wireHeaders_.append("Expect:"); !a) return a;
  }

  // All the setters run, and the loop below reports the first failure. libcurl keeps the pointers
  // to the error buffer, the header list and this object, so they must stay in place until
  // detach(). Following redirects is off because followRedirect() checks each target itself.
  // NOSIGNAL keeps libcurl from using signals, which do not mix well with threads.
  std::array<Status, 17> common = {
      curl::setText(easy, CURLOPT_URL, current_.href.c_str()),
      curl::setText(easy, CURLOPT_PROTOCOLS_STR, "http,https"),
      curl::setLong(easy, CURLOPT_FOLLOWLOCATION, 0L),
      curl::setLong(easy, CURLOPT_NOSIGNAL, 1L),
      curl::setPointer(easy, CURLOPT_ERRORBUFFER, static_cast<void*>(errorBuffer_.data())),
      curl::setCallback(easy, CURLOPT_HEADERFUNCTION, headerCallback),
      curl::setPointer(easy, CURLOPT_HEADERDATA, static_cast<void*>(this)),
      curl::setCallback(easy, CURLOPT_WRITEFUNCTION, writeCallback),
      curl::setPointer(easy, CURLOPT_WRITEDATA, static_cast<void*>(this)),
      curl::setPointer(easy, CURLOPT_PRIVATE, static_cast<void*>(this)),
      curl::setText(easy, CURLOPT_ACCEPT_ENCODING, ""),
      curl::setLong(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
      curl::setLong(easy, CURLOPT_SSL_VERIFYPEER, options_.validateSsl ? 1L : 0L),
      curl::setLong(easy, CURLOPT_SSL_VERIFYHOST, 2L),
      curl::setPointer(easy, CURLOPT_HTTPHEADER, static_cast<void*>(wireHeaders_.get())),
      curl::setLong(easy, CURLOPT_TCP_KEEPALIVE, 1L),
      curl::setLong(easy, CURLOPT_BUFFERSIZE, 256L * 1024),
  };
  for (Status& status : common) {
    if (!status) return status;
  }

  Status method = okStatus();
  if (method_ == "GET") {
    method = curl::setLong(easy, CURLOPT_HTTPGET, 1L);
  } else if (method_ == "HEAD") {
    // NOBODY tells libcurl that no body follows. Changing only the method name would leave it
    // waiting for one.
    method = curl::setLong(easy, CURLOPT_NOBODY, 1L);
  } else if (bodyKind_ == BodyKind::None && method_ != "POST") {
    // A PUT, PATCH or DELETE without a body, or a custom method, changes only the name on a plain
    // request.
    method = curl::setText(easy, CURLOPT_CUSTOMREQUEST, method_.c_str());
  } else {
    switch (bodyKind_) {
      case BodyKind::None:
        method = curl::setOffset(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        if (method) method = curl::setText(easy, CURLOPT_POSTFIELDS, "");
        break;
      case BodyKind::Text:
        // The size is set before the data, so libcurl does not measure the text up to its first
        // zero byte. It does not copy the text either, so options_.body must stay unchanged during
        // the transfer.
        method = curl::setOffset(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(options_.body->size()));
        if (method) {
          method =
              curl::setPointer(easy, CURLOPT_POSTFIELDS, static_cast<void*>(options_.body->data()));
        }
        break;
      case BodyKind::File:
        // The open file is reused across hops, so each one starts reading at the beginning.
        bodyFileOffset_ = 0;
        method = curl::setLong(easy, CURLOPT_POST, 1L);
        if (method) {
          method = curl::setOffset(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                   static_cast<curl_off_t>(bodyFile_->size));
        }
        if (method) method = curl::setReadCallback(easy, bodyFileRead);
        if (method) method = curl::setPointer(easy, CURLOPT_READDATA, static_cast<void*>(this));
        if (method) method = curl::setSeekCallback(easy, bodyFileSeek);
        if (method) method = curl::setPointer(easy, CURLOPT_SEEKDATA, static_cast<void*>(this));
        break;
      case BodyKind::Multipart:
        method = buildMultipart();
        if (method)
          method = curl::setPointer(easy, CURLOPT_MIMEPOST, static_cast<void*>(mime_.get()));
        break;
    }
    // The body options above switch libcurl to POST. This replaces only the name, so a PUT keeps
    // its body and is sent as PUT.
    if (method && method_ != "POST") {
      method = curl::setText(easy, CURLOPT_CUSTOMREQUEST, method_.c_str());
    }
  }
  return method;
}

Status Exchange::addHop() {
  // Everything learned from the previous response is cleared. The deadline, the redirect count,
  // the visited addresses and the request headers carry over.
  collector_ = HeaderCollector();
  redirectHop_ = false;
  discardedBytes_ = 0;
  responseHeaders_.clear();
  isBinary_ = false;
  fileName_.reset();
  limit_ = kTextBodyLimit;
  withheldSize_.reset();
  announcedTooLarge_ = false;
  body_.clear();
  readFailure_.clear();

  // Every hop on a handle of its own: a handle that failed once cannot be trusted again.
  detach();
  easy_.reset(curl_easy_init());
  if (!easy_) return Status::failure("Out of memory");
  if (auto configured = configureHop(); !configured) return configured;
  if (curl_multi_add_handle(multi_, easy_.get()) != CURLM_OK) {
    return Status::failure("Could not start the request");
  }
  // Set only after the handle was added, so detach() does not remove one that the multi handle
  // never took.
  attached_ = true;
  return okStatus();
}

// Returning 0 for a header line makes libcurl stop, which is how a response that is too large is
// refused before its body.
std::size_t Exchange::onHeaderLine(const char* data, std::size_t size) {
  if (!collector_.feed(std::string_view(data, size))) return size;
  return onHeadersComplete() ? size : 0;
}

// Sorts the response once its headers are in; false means that the transfer should stop. A 3xx
// without a Location header counts as a final response.
bool Exchange::onHeadersComplete() {
  const int status = collector_.status();
  if (status >= 300 && status <= 399 && options_.followRedirects &&
      firstHeader(collector_.lines(), "location")) {
    redirectHop_ = true;
    return true;
  }
  // The response is final: the time limit no longer applies.
  deadline_.reset();
  responseHeaders_ = toResponseHeaders(collector_.lines(), settings_.headerFilter);
  const std::string* contentType = firstValue(responseHeaders_, "content-type");
  const std::string* disposition = firstValue(responseHeaders_, "content-disposition");
  // An attachment is binary whatever its type, so `text/csv` sent as an attachment is returned as
  // Base64.
  isBinary_ = (contentType != nullptr && isBinaryContentType(*contentType)) ||
              (disposition != nullptr && platform::containsIgnoreCase(*disposition, "attachment"));
  if (disposition != nullptr) fileName_ = fileNameFromDisposition(*disposition);
  // Depends on isBinary_, so it has to be set before the length check below.
  limit_ = isBinary_ ? kBinaryBodyLimit : kTextBodyLimit;

  const std::string* lengthText = firstValue(responseHeaders_, "content-length");
  const std::optional<std::int64_t> length =
      lengthText != nullptr ? parseLength(*lengthText) : std::nullopt;
  // A length equal to the limit is still accepted.
  if (length && *length > limit_) {
    withheldSize_ = *length;
    announcedTooLarge_ = true;
    return false;  // stop before the first body byte
  }
  // The check above bounds this, so a server cannot cause a larger reservation.
  if (length) body_.reserve(static_cast<std::size_t>(*length));
  return true;
}

std::size_t Exchange::onBodyData(const char* data, std::size_t size) {
  if (redirectHop_) {
    discardedBytes_ += size;
    // Exactly 65536 bytes still pass. Going over ends the transfer with an error, but
    // onTransferDone() looks at redirectHop_ before the result, so the redirect is followed all
    // the same.
    return discardedBytes_ > kRedirectBodyLimit ? CURL_WRITEFUNC_ERROR : size;
  }
  // Type and limit must be known before any byte is stored, so an unfinished header block is
  // closed here.
  if (!collector_.complete()) {
    collector_.finish();
    if (!onHeadersComplete()) return CURL_WRITEFUNC_ERROR;
  }
  // Counts the new chunk before it is appended, so body_ does not grow past the limit.
  const auto received = static_cast<std::int64_t>(body_.size() + size);
  if (received > limit_) {
    // No announced length, or a wrong one: stop instead of buffering the rest.
    withheldSize_ = received;
    // Swapping with an empty string releases the memory, which clear() need not do.
    std::string().swap(body_);
    return CURL_WRITEFUNC_ERROR;
  }
  body_.append(data, size);
  return size;
}

// Shared by the plain file body and the multipart parts. pread() takes the position from `offset`,
// so the descriptor's own position does not matter and a rewind only has to change a number.
std::size_t Exchange::readUpload(UploadFile& file, std::int64_t& offset, char* buffer,
                                 std::size_t size) {
  const std::int64_t left = file.size - offset;
  // Zero tells libcurl that the upload is complete.
  if (left <= 0) return 0;
  // With 100 bytes in the file, offset 90 and a buffer of 64, 10 are requested. A file that grew
  // after opening is cut at its announced size.
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(size)));
  const ssize_t got = ::pread(file.fd.get(), buffer, wanted, static_cast<off_t>(offset));
  if (got <= 0) {
    // An error, or the file shrank since it was opened.
    const std::string error =
        got < 0 ? platform::posix::errorText(errno) : std::string("file ended early");
    if (settings_.log) settings_.log("Failed to read file " + file.path + ": " + error);
    // onTransferDone() checks this first, so the reply names the file instead of libcurl's abort
    // error.
    readFailure_ = file.displayName;
    return CURL_READFUNC_ABORT;
  }
  offset += got;
  return static_cast<std::size_t>(got);
}

std::size_t Exchange::readBodyFile(char* buffer, std::size_t size) {
  return readUpload(*bodyFile_, bodyFileOffset_, buffer, size);
}

int Exchange::seekBodyFile(curl_off_t offset, int origin) {
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  bodyFileOffset_ = static_cast<std::int64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

namespace {

size_t bodyFileRead(char* buffer, size_t size, size_t count, void* user) {
  return static_cast<Exchange*>(user)->readBodyFile(buffer, size * count);
}

int bodyFileSeek(void* user, curl_off_t offset, int origin) {
  return static_cast<Exchange*>(user)->seekBodyFile(offset, origin);
}

}  // namespace

// The order matters: a failed read, a withheld body and an oversized redirect body all make
// libcurl report an error as well, so the own reasons are checked before `result`.
std::optional<model::ResponseRecord> Exchange::onTransferDone(CURLcode result) {
  if (!readFailure_.empty()) return fail("Failed to read file: " + readFailure_);
  if (withheldSize_) {
    detach();
    // Refused on its announced length (the name is known then) or cut off while reading.
    return withheldReply(*withheldSize_, announcedTooLarge_ || isBinary_);
  }
  if (redirectHop_) return followRedirect();
  if (result != CURLE_OK) {
    return fail(curl::describeFailure(result, std::string_view(errorBuffer_.data())));
  }
  // A response that ended without body bytes may still have an open header block, so it is sorted
  // here.
  if (!collector_.complete()) {
    collector_.finish();
    if (!onHeadersComplete()) {
      detach();
      // withheldSize_ is set whenever onHeadersComplete() returns false.
      return withheldReply(*withheldSize_, true);
    }
  }
  detach();
  return finalReply();
}

// Checks the target and adapts the request before any handle for it exists. Returns a reply when
// the chain ends here, and nothing when the next hop is running.
std::optional<model::ResponseRecord> Exchange::followRedirect() {
  ++redirectCount_;
  // With a maximum of 5, the fifth redirect is followed and the sixth fails.
  if (redirectCount_ > options_.maxRedirects) {
    return fail("Too many redirects (max " + std::to_string(options_.maxRedirects) + ")");
  }
  const std::string location(firstHeader(collector_.lines(), "location").value_or(""));
  // A relative location is resolved against the hop that sent it, not against the first URL.
  auto target = resolveUrl(current_, location);
  if (!target || !speaksScheme(target->scheme)) {
    return fail("Invalid redirect URL: " + location);
  }
  // For A to B and back to A, A is recorded on the first redirect and recognised on the second.
  if (visited_.count(target->href) != 0) return fail("Redirect loop detected: " + target->href);
  visited_.insert(current_.href);
  if (isPrivateUrl(target->href, settings_.profile)) {
    return fail("BLOCKED: Redirect to private network address is forbidden for security");
  }
  // Once the chain has left the first origin, or steps down from https to plain http, the
  // credentials written for that origin stay behind for every further hop.
  if (originOf(*target) != originOf(first_) ||
      (current_.scheme == "https" && target->scheme == "http")) {
    dropCredentialHeaders(headers_, settings_.credentialHeader);
    leftFirstOrigin_ = true;
  }
  if (leftFirstOrigin_ && options_.jarCookies.forUrl) {
    // The jar decides afresh for each hop, by its own domain, path and Secure rules.
    removeHeader(headers_, "cookie");
    std::string cookies = options_.jarCookies.forUrl(target->href);
    if (!cookies.empty()) headers_.push_back(RequestHeader{"Cookie", std::move(cookies)});
  }

  const int status = collector_.status();
  const bool post = method_ == "POST";
  // 303 turns everything but HEAD into GET, while 301 and 302 do so only for POST. A PUT answered
  // with 302 stays a PUT, and 307 and 308 keep method and body. The body's type and length headers
  // go with the body.
  if ((status == 303 && method_ != "HEAD") || ((status == 301 || status == 302) && post)) {
    method_ = "GET";
    bodyKind_ = BodyKind::None;
    removeHeader(headers_, "content-type");
    removeHeader(headers_, "content-length");
  }
  // Comes after the origin and scheme comparisons, which still need the old address.
  current_ = std::move(*target);

  if (auto added = addHop(); !added) return fail(added.message());
  return std::nullopt;
}

// Reports status, headers and size without a body. It moves the response headers out, so it can
// run only once per response. For a text body cut off while reading, sizeBytes is what had
// arrived, not the full length.
model::ResponseRecord Exchange::withheldReply(std::int64_t sizeBytes, bool withFileName) {
  model::ResponseRecord reply;
  reply.metadata.status = collector_.status();
  reply.metadata.timeMs = elapsedMs();
  reply.metadata.headers = std::move(responseHeaders_);
  reply.metadata.sizeBytes = sizeBytes;
  reply.metadata.isBinary = isBinary_;
  if (withFileName) reply.metadata.fileName = fileName_;
  reply.metadata.isTruncated = true;
  reply.metadata.truncatedReason = truncatedReason(sizeBytes, isBinary_);
  return reply;
}

model::ResponseRecord Exchange::finalReply() {
  std::int64_t size = 0;
  std::string body;
  if (isBinary_) {
    // The size is that of the raw bytes, not of the Base64 text, which takes 4 characters for
    // every 3 bytes.
    size = static_cast<std::int64_t>(body_.size());
    body = bytesToBase64(body_);
    std::string().swap(body_);
  } else {
    body = decodeBodyText(std::move(body_));
    // Measured again because decoding can lengthen the text: one ill-formed byte becomes U+FFFD,
    // which takes three. A body that passed the limit while arriving can therefore still be
    // withheld here.
    size = static_cast<std::int64_t>(platform::utf8ByteLength(body));
    if (size > kTextBodyLimit) return withheldReply(size, false);
  }
  model::ResponseRecord reply;
  reply.body = std::move(body);
  reply.metadata.status = collector_.status();
  reply.metadata.timeMs = elapsedMs();
  reply.metadata.headers = std::move(responseHeaders_);
  reply.metadata.sizeBytes = size;
  reply.metadata.isBinary = isBinary_;
  reply.metadata.fileName = fileName_;
  return reply;
}

model::ResponseRecord Exchange::cancel() {
  return fail("Request cancelled");
}

// The reply carries both the configured limit and the time that really passed.
model::ResponseRecord Exchange::timeOut() {
  detach();
  return timeoutReply(options_.timeoutMs, elapsedMs());
}

}  // namespace vorlent::transport::detail
