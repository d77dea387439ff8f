#pragma once

// A checker for the part of JSON Schema (draft 2020-12) that the wire schema uses: `type`,
// `properties`, `required`, `additionalProperties`, `items`, `enum`, `const`, `$ref`, `anyOf`,
// `oneOf`, `allOf`, `minimum` and `maximum`. Other keywords (notes, `$defs`, the project's own
// `actions`, `commands` and `events` tables) are read as data, never as rules.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/json_fwd.h"

namespace vorlent::model {

// One schema file and the name other files refer to it by: its path in the schema folder, such
// as "actions/request.json".
struct SchemaDocument {
  std::string name;
  std::string text;
};

// Where a schema sits: a document and a JSON pointer into it ("" for the whole document).
struct SchemaLocation {
  std::string document;
  std::string pointer;
};

// How members an object schema does not list are treated. Readers of payloads take them as
// JSON Schema says (allowed unless `additionalProperties` says otherwise); the host's own output
// is held to exactly what the schema lists, so a field added on one side only is caught.
enum class UnlistedMembers { AsDeclared, Refused };

// A set of schema documents that refer to each other by relative path
// ("../records.json#/$defs/RequestSpec"). Loading resolves every reference once, so a check
// can only fail on the value, never on the schema.
class SchemaSet {
 public:
  // Fails when a document is not a JSON object, two share a name, or a `$ref` leads nowhere.
  static Result<SchemaSet> load(const std::vector<SchemaDocument>& documents);

  // The document by name, or nullptr.
  [[nodiscard]] const ordered_json* document(std::string_view name) const;
  [[nodiscard]] std::vector<std::string> documentNames() const;

  // Checks `value` against the schema at `where`. A mismatch names the first member that
  // differs by its JSON pointer and what it must be ("/url must be a string"); a mismatch of
  // the whole value starts with `label` instead ("payload must be an object").
  [[nodiscard]] Status check(const ordered_json& value, const SchemaLocation& where,
                             std::string_view label = "value",
                             UnlistedMembers unlisted = UnlistedMembers::AsDeclared) const;

  // The parsed documents by name; opaque outside the checker.
  struct Documents;

 private:
  std::shared_ptr<const Documents> documents_;
};

}  // namespace vorlent::model
