#pragma once

// YAML read into JSON values, for documents that may come as either: collection files and API
// descriptions read YAML the same way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/json_text.h"

namespace vorlent::io {

struct YamlOptions {
  // A repeated key fails the document; otherwise the later value wins.
  bool rejectDuplicateKeys = true;
  // Nesting of mappings and sequences deeper than this fails.
  std::size_t maxDepth = maxImportDepth;
  // More nodes than this, counted after aliases are expanded, fail: a small text can name one
  // subtree many times over.
  std::size_t maxNodes = 1'000'000;
};

struct YamlRead {
  bool ok = false;
  Json value;
  // When not ok: what went wrong, and where (1-based) when the reader knows.
  std::string error;
  std::optional<std::int64_t> line;
  std::optional<std::int64_t> column;
};

// The first document of the text. Plain scalars are typed by the YAML 1.2 core schema: null
// (`~`, `null`, empty), booleans (`true`, `False`...), integers (decimal, `0o17`, `0x1F`),
// floats (`1.5`, `1e3`, `.inf`, `-.inf`, `.nan`); integers past 64 bits keep their exact text
// as a string. Quoted, block and `!!str` scalars are text. Mapping keys are the scalar's text
// (a key that is itself a mapping or sequence, its compact JSON). Text that is not valid UTF-8
// has each broken sequence replaced by U+FFFD.
YamlRead readYaml(std::string_view text, const YamlOptions& options);

// An import file's reading: repeated keys refuse the document, nesting is bounded by
// maxImportDepth and the expanded size by the text's size.
std::optional<Json> parseYamlText(std::string_view text);

}  // namespace vorlent::io
