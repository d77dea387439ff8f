#include "platform/text_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix_io.h"

namespace vorlent::platform {
namespace {

// Below this a file is read as an ordinary string: a mapping of its own costs more than it saves.
constexpr std::size_t kMappedFromBytes = 1U << 20U;
constexpr std::size_t kHugePageBytes = 2U << 20U;

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

TextBuffer::TextBuffer(std::string text) : string_(std::move(text)) {}
TextBuffer::TextBuffer(std::string_view text) : string_(text) {}
TextBuffer::TextBuffer(const char* text) : string_(text) {}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : string_(std::move(other.string_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mappingBytes_(std::exchange(other.mappingBytes_, 0)),
      mappedSize_(std::exchange(other.mappedSize_, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  if (this != &other) {
    release();
    string_ = std::move(other.string_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappingBytes_ = std::exchange(other.mappingBytes_, 0);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
  }
  return *this;
}

TextBuffer::~TextBuffer() {
  release();
}

void TextBuffer::release() noexcept {
  if (mapping_ != nullptr) ::munmap(mapping_, mappingBytes_);
  mapping_ = nullptr;
  mappingBytes_ = 0;
  mappedSize_ = 0;
}

std::string_view TextBuffer::view() const {
  return mapping_ != nullptr ? std::string_view(mapping_, mappedSize_) : std::string_view(string_);
}

std::size_t TextBuffer::readableAfter() const {
  return mapping_ != nullptr ? mappingBytes_ - mappedSize_ : string_.capacity() - string_.size();
}

Result<TextBuffer> TextBuffer::readFile(const std::string& path, std::size_t spareBytes) {
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Result<TextBuffer>::failure(posix::errorText(errno));
  struct stat info {};
  const bool sized = ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
  const auto size = sized ? static_cast<std::size_t>(info.st_size) : 0;
  if (size < kMappedFromBytes) {
    fd = posix::UniqueFd();
    auto text = posix::readAll(path);
    if (!text) return Result<TextBuffer>::failure(text.message());
    return TextBuffer(std::move(*text));
  }

  TextBuffer buffer;
  // Room for a file that grows while it is read is not kept: what lies past the size seen here
  // is read on by the general reader below.
  const std::size_t bytes = roundUp(size + spareBytes, kHugePageBytes);
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return Result<TextBuffer>::failure(posix::errorText(errno));
  buffer.mapping_ = static_cast<char*>(memory);
  buffer.mappingBytes_ = bytes;
  // Advice only; without it the text is read all the same.
  ::madvise(memory, bytes, MADV_HUGEPAGE);

  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t count = ::read(fd.get(), buffer.mapping_ + filled, size - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return Result<TextBuffer>::failure(posix::errorText(errno));
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  char probe = 0;
  ssize_t more = 0;
  do {
    more = ::read(fd.get(), &probe, 1);
  } while (more < 0 && errno == EINTR);
  if (more != 0) {
    // The file changed size while it was read: take it whole the ordinary way.
    fd = posix::UniqueFd();
    auto text = posix::readAll(path);
    if (!text) return Result<TextBuffer>::failure(text.message());
    return TextBuffer(std::move(*text));
  }
  buffer.mappedSize_ = filled;
  return buffer;
}

}  // namespace vorlent::platform
