#pragma once

// A whole text that is read once and parsed where it lies: either a string handed over by its
// maker, or a file read into a private anonymous mapping of its own.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace vorlent::platform {

class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(std::string text);       // NOLINT(google-explicit-constructor): a text is one
  TextBuffer(std::string_view text);  // NOLINT(google-explicit-constructor)
  TextBuffer(const char* text);       // NOLINT(google-explicit-constructor)
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  TextBuffer(TextBuffer&& other) noexcept;
  TextBuffer& operator=(TextBuffer&& other) noexcept;
  ~TextBuffer();

  // A big file is read into a mapping with at least `spareBytes` readable past its end, so a
  // parser reading in wide blocks needs no copy. The mapping takes huge pages where the system
  // allows them: a file of tens of megabytes is then a handful of page faults, not thousands,
  // and zero-filling the memory first is left out.
  static Result<TextBuffer> readFile(const std::string& path, std::size_t spareBytes);

  [[nodiscard]] std::string_view view() const;
  // Bytes that may be read past the end of view() (they are not part of the text).
  [[nodiscard]] std::size_t readableAfter() const;
  [[nodiscard]] std::size_t size() const { return view().size(); }

 private:
  void release() noexcept;

  std::string string_;
  char* mapping_ = nullptr;
  std::size_t mappingBytes_ = 0;
  std::size_t mappedSize_ = 0;
};

}  // namespace vorlent::platform
