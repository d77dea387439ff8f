#pragma once

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "specs/spec_issue.h"

namespace vorlent::specs {

// A JSON text read into simdjson's compact form: one pass, a few big buffers and no allocation
// per value. Only texts this reader and the general one read alike are taken; for every other
// text `read` gives nullptr and the caller uses the general reader, whose results (and errors)
// stay the reference.
class JsonTape {
 public:
  // `text` is trimmed and opens with `{`; nesting deeper than `maxDepth` is refused. When at
  // least simdjson's padding of bytes past the text's end may be read (`readableAfter`, e.g. a
  // string's spare capacity), the text is read where it lies; otherwise it is copied.
  static std::unique_ptr<JsonTape> read(std::string_view text, std::size_t maxDepth,
                                        std::size_t readableAfter = 0);

  JsonTape(const JsonTape&) = delete;
  JsonTape& operator=(const JsonTape&) = delete;
  ~JsonTape();

  simdjson::dom::element root() const { return root_; }

 private:
  JsonTape() = default;

  struct FreeBytes {
    void operator()(char* bytes) const;
  };
  std::unique_ptr<char, FreeBytes> padded_;
  simdjson::dom::parser parser_;
  simdjson::dom::element root_;
};

// The value of a string member; nullopt when absent or not a string. Keys are unique in a
// read tape.
std::optional<std::string_view> tapeText(simdjson::dom::element object, std::string_view key);

// A copy in the general reader's shapes (non-negative whole numbers unsigned).
Json tapeToJson(simdjson::dom::element value);

// What the structure check reads of the document: the top-level members it looks at, with
// `paths` reduced to whether it is an empty object. `root` is an object.
Json tapeStructureView(simdjson::dom::element root);

}  // namespace vorlent::specs
