/*
 * Loads a set of JSON Schema documents and checks values against them, answering with the first
 * mismatch as a JSON pointer and a phrase. Loading parses all documents before it resolves their
 * references, so they may refer to each other in any order. A check finds its starting schema by
 * document and pointer, then a `Checker` walks value and schema together, following each `$ref`
 * into its own document. Mismatches travel back up as optionals, where empty means the value fits.
 * The choice between failed alternatives reads the phrases themselves, so their wording is part of
 * the logic.
 */
#include "model/json_schema.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "model/json_pointer.h"

namespace vorlent::model {

// Keyed by document name. The transparent comparator lets a string_view be looked up without
// building a string, and map nodes stay put, so pointers into a document hold while the set lives.
struct SchemaSet::Documents {
  std::map<std::string, ordered_json, std::less<>> byName;
};

namespace {

// A value that descends this far is refused rather than risk the stack; no declared shape
// comes near it.
constexpr int kMaxDepth = 1000;

// Follows a JSON pointer ("" or "/a/b") from `root`; nullptr when a step leads nowhere.
const ordered_json* follow(const ordered_json& root, std::string_view pointer) {
  if (pointer.empty()) return &root;
  if (pointer.front() != '/') return nullptr;
  const ordered_json* at = &root;
  std::size_t start = 1;
  while (true) {
    const std::size_t end = pointer.find('/', start);
    // Splitting comes before unescaping, so a `/` written as `~1` inside a key does not end the
    // step.
    const std::string step = unescapePointerSegment(
        pointer.substr(start, end == std::string_view::npos ? end : end - start));
    if (at->is_object()) {
      const auto it = at->find(step);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array()) {
      std::size_t index = 0;
      // At most nine digits keeps the index below 1,000,000,000, so the sum below cannot overflow
      // even a 32-bit size_t.
      if (step.empty() || step.size() > 9) return nullptr;
      for (char c : step) {
        if (c < '0' || c > '9') return nullptr;
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      if (index >= at->size()) return nullptr;
      at = &(*at)[index];
    } else {
      return nullptr;
    }
    // The test comes after the step is taken, so the last segment counts even when empty: "/"
    // names the member whose key is "".
    if (end == std::string_view::npos) return at;
    start = end + 1;
  }
}

// The document a reference names, relative to the one it appears in ("../a.json" from
// "actions/b.json" is "a.json"); nullopt when it climbs out of the folder.
std::optional<std::string> referredDocument(std::string_view from, std::string_view file) {
  // A reference such as "#/$defs/Row" has no file part and stays in the document it appears in.
  if (file.empty()) return std::string(from);
  std::vector<std::string> parts;
  const auto slash = from.rfind('/');
  std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : from.substr(0, slash);
  std::string joined =
      folder.empty() ? std::string(file) : std::string(folder) + "/" + std::string(file);
  std::size_t start = 0;
  while (start <= joined.size()) {
    const auto end = joined.find('/', start);
    const std::string part =
        joined.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // For "../a.json" from "actions/b.json" the joined path is "actions/../a.json": "actions" is
    // pushed, ".." pops it, and "a.json" remains. A ".." with nothing left to pop would leave the
    // folder.
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

// The schema a reference leads to, with the document holding it, since references inside that
// schema are relative to that document and not to the one the walk came from. A null `schema`
// means the reference leads nowhere.
struct Target {
  std::string document;
  const ordered_json* schema = nullptr;
};

// Splits the reference at `#`: the part before names the document, the part after is the pointer.
// Without a `#` the pointer is empty and the whole document is the schema. `schema` points into
// `documents` and is valid only as long as they are.
Target resolve(const SchemaSet::Documents& documents, std::string_view from, std::string_view ref) {
  const auto hash = ref.find('#');
  const auto document = referredDocument(from, ref.substr(0, hash));
  if (!document) return {};
  const auto it = documents.byName.find(*document);
  if (it == documents.byName.end()) return {};
  const std::string_view pointer =
      hash == std::string_view::npos ? std::string_view() : ref.substr(hash + 1);
  return {*document, follow(it->second, pointer)};
}

// Every `$ref` in a document must lead somewhere; answers the first that does not.
std::optional<std::string> danglingRef(const SchemaSet::Documents& documents,
                                       const std::string& name, const ordered_json& node) {
  if (node.is_object()) {
    if (const auto ref = node.find("$ref"); ref != node.end() && ref->is_string()) {
      if (resolve(documents, name, ref->get<std::string>()).schema == nullptr)
        return ref->get<std::string>();
    }
    // Descends through every member, not only those that hold schemas, so a `$ref` text inside a
    // data table must resolve too. References are resolved but not entered, so schemas that refer
    // to each other in a circle do not keep this walk going.
    for (const auto& [key, value] : node.items()) {
      if (auto found = danglingRef(documents, name, value)) return found;
    }
  } else if (node.is_array()) {
    for (const auto& value : node) {
      if (auto found = danglingRef(documents, name, value)) return found;
    }
  }
  return std::nullopt;
}

// `path` is a JSON pointer from the checked value, "" for the value itself, and `expected` is the
// phrase that follows it in the error. `reach` looks for exactly "is missing" and `closest` strips
// a leading "must be ", so a change to those phrases has to be made there as well.
struct Mismatch {
  std::string path;
  std::string expected;
};

// Adds the article for the error text: "string" gives "a string", while the types that need "an"
// or no article are listed.
std::string typeName(std::string_view type) {
  if (type == "object") return "an object";
  if (type == "array") return "an array";
  if (type == "integer") return "an integer";
  if (type == "null") return "null";
  return "a " + std::string(type);
}

bool hasType(const ordered_json& value, std::string_view type) {
  if (type == "string") return value.is_string();
  if (type == "boolean") return value.is_boolean();
  if (type == "null") return value.is_null();
  if (type == "object") return value.is_object();
  if (type == "array") return value.is_array();
  if (type == "number") return value.is_number();
  // A float with no fraction counts as an integer: 3.0 passes and 3.5 does not. The finite test is
  // needed because infinity equals its own truncation.
  if (type == "integer") {
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    const double number = value.get<double>();
    return std::isfinite(number) && std::trunc(number) == number;
  }
  return false;
}

// `dump` writes the bound as JSON, so 0.5 reads "0.5", where `std::to_string` would give
// "0.500000".
std::string numberText(const ordered_json& number) {
  return number.dump();
}

// Holds the documents by reference and keeps no state between calls, so one is made for each check
// and must not outlive the documents.
class Checker {
 public:
  Checker(const SchemaSet::Documents& documents, UnlistedMembers unlisted)
      : documents_(documents), unlisted_(unlisted) {}

  // Applies one schema to one value and stops at the first mismatch. `document` is the one
  // `schema` belongs to, needed to resolve its references. `depth` grows with each step into a
  // member, item, reference or alternative, so it also ends a schema that refers to itself without
  // descending into the value.
  std::optional<Mismatch> check(const ordered_json& value, const ordered_json& schema,
                                const std::string& document, const std::string& path,
                                int depth) const {
    if (depth > kMaxDepth) return Mismatch{path, "nests too deeply"};
    // A boolean is a whole schema: true accepts any value and false none, which is how
    // `additionalProperties: false` refuses a member.
    if (schema.is_boolean()) {
      if (schema.get<bool>()) return std::nullopt;
      return Mismatch{path, "is not allowed"};
    }
    if (!schema.is_object()) return std::nullopt;

    // Keywords beside a `$ref` still apply, so a match with the target goes on to the checks
    // below. The target is checked with its own document name, as its references are relative to
    // that.
    if (const auto ref = schema.find("$ref"); ref != schema.end() && ref->is_string()) {
      const Target target = resolve(documents_, document, ref->get<std::string>());
      if (target.schema == nullptr) return Mismatch{path, "has no schema to match"};
      if (auto miss = check(value, *target.schema, target.document, path, depth + 1)) return miss;
    }
    if (auto miss = checkType(value, schema, path)) return miss;
    if (auto miss = checkValue(value, schema, path)) return miss;
    if (value.is_object()) {
      if (auto miss = checkObject(value, schema, document, path, depth)) return miss;
    }
    if (value.is_array()) {
      if (const auto items = schema.find("items"); items != schema.end()) {
        std::size_t index = 0;
        for (const auto& item : value) {
          if (auto miss =
                  check(item, *items, document, path + "/" + std::to_string(index), depth + 1)) {
            return miss;
          }
          ++index;
        }
      }
    }
    return checkCombinations(value, schema, document, path, depth);
  }

 private:
  // Passes when the value has any of the listed types, or when no `type` is given. For `["string",
  // "null"]` and the value 5 the text grows from "must be a string" to "must be a string or null".
  static std::optional<Mismatch> checkType(const ordered_json& value, const ordered_json& schema,
                                           const std::string& path) {
    const auto type = schema.find("type");
    if (type == schema.end()) return std::nullopt;
    std::vector<std::string> types;
    if (type->is_string()) types.push_back(type->get<std::string>());
    if (type->is_array()) {
      for (const auto& entry : *type) {
        if (entry.is_string()) types.push_back(entry.get<std::string>());
      }
    }
    std::string expected;
    for (const auto& name : types) {
      if (hasType(value, name)) return std::nullopt;
      expected += (expected.empty() ? "must be " : " or ") + typeName(name);
    }
    return Mismatch{path, expected};
  }

  static std::optional<Mismatch> checkValue(const ordered_json& value, const ordered_json& schema,
                                            const std::string& path) {
    // Equality is nlohmann's, which compares numbers by value across integer and float, so 1
    // matches a `const` of 1.0.
    if (const auto constant = schema.find("const");
        constant != schema.end() && value != *constant) {
      return Mismatch{path, "must be " + constant->dump()};
    }
    if (const auto choices = schema.find("enum"); choices != schema.end() && choices->is_array()) {
      std::string listed;
      for (const auto& choice : *choices) {
        if (value == choice) return std::nullopt;
        listed += (listed.empty() ? "" : ", ") + choice.dump();
      }
      return Mismatch{path, "must be one of " + listed};
    }
    // Bounds are inclusive and concern numbers only: with a minimum of 1, 1 passes, 0 fails with
    // "must be at least 1", and a text is left to `type`.
    if (value.is_number()) {
      const double number = value.get<double>();
      if (const auto minimum = schema.find("minimum");
          minimum != schema.end() && minimum->is_number() && number < minimum->get<double>()) {
        return Mismatch{path, "must be at least " + numberText(*minimum)};
      }
      if (const auto maximum = schema.find("maximum");
          maximum != schema.end() && maximum->is_number() && number > maximum->get<double>()) {
        return Mismatch{path, "must be at most " + numberText(*maximum)};
      }
    }
    return std::nullopt;
  }

  std::optional<Mismatch> checkObject(const ordered_json& value, const ordered_json& schema,
                                      const std::string& document, const std::string& path,
                                      int depth) const {
    // Missing members are reported before any present member is looked at, at the path the member
    // would have had.
    if (const auto required = schema.find("required");
        required != schema.end() && required->is_array()) {
      for (const auto& name : *required) {
        if (name.is_string() && !value.contains(name.get<std::string>())) {
          return Mismatch{path + "/" + escapePointerSegment(name.get<std::string>()), "is missing"};
        }
      }
    }
    const auto properties = schema.find("properties");
    const bool listsMembers = properties != schema.end() && properties->is_object();
    const auto additional = schema.find("additionalProperties");
    for (const auto& [name, member] : value.items()) {
      const std::string memberPath = path + "/" + escapePointerSegment(name);
      if (listsMembers) {
        if (const auto declared = properties->find(name); declared != properties->end()) {
          if (auto miss = check(member, *declared, document, memberPath, depth + 1)) return miss;
          // A member listed in `properties` is settled by its own schema, so neither
          // `additionalProperties` nor the refusal of unlisted members touches it.
          continue;
        }
      }
      // A declared `additionalProperties` decides even under `Refused`, so a schema can leave an
      // object open by setting it to true. Without it, `Refused` applies only to schemas that have
      // `properties`; an object schema without them accepts any member.
      if (additional != schema.end()) {
        if (auto miss = check(member, *additional, document, memberPath, depth + 1)) return miss;
      } else if (listsMembers && unlisted_ == UnlistedMembers::Refused) {
        return Mismatch{memberPath, "is not in the schema"};
      }
    }
    return std::nullopt;
  }

  std::optional<Mismatch> checkCombinations(const ordered_json& value, const ordered_json& schema,
                                            const std::string& document, const std::string& path,
                                            int depth) const {
    // The parts of `allOf` check the same value at the same path, so only the depth moves on.
    if (const auto all = schema.find("allOf"); all != schema.end() && all->is_array()) {
      for (const auto& part : *all) {
        if (auto miss = check(value, part, document, path, depth + 1)) return miss;
      }
    }
    for (const char* keyword : {"anyOf", "oneOf"}) {
      const auto alternatives = schema.find(keyword);
      if (alternatives == schema.end() || !alternatives->is_array()) continue;
      std::vector<Mismatch> misses;
      std::size_t matches = 0;
      // Every alternative is tried even after one fits, because `oneOf` has to know whether a
      // second fits too. The failures are kept for `closest`.
      for (const auto& alternative : *alternatives) {
        if (auto miss = check(value, alternative, document, path, depth + 1)) {
          misses.push_back(std::move(*miss));
        } else {
          ++matches;
        }
      }
      if (std::string_view(keyword) == "oneOf" && matches > 1) {
        return Mismatch{path, "matches more than one choice"};
      }
      // When `anyOf` has a match the loop goes on, as a schema may carry `oneOf` as well.
      if (matches == 0) return closest(misses, path);
    }
    return std::nullopt;
  }

  // How far into the value a mismatch lies: a missing member counts at its parent, which is
  // where the value stopped fitting.
  static std::size_t reach(const Mismatch& miss) {
    const auto steps =
        static_cast<std::size_t>(std::count(miss.path.begin(), miss.path.end(), '/'));
    // The subtraction cannot go below zero: `checkObject` appends "/" and the name for a missing
    // member. So "/body/type" missing reaches 1, the same as a wrong type at "/body".
    return miss.expected == "is missing" ? steps - 1 : steps;
  }

  // When no choice fits: an alternative whose shape fitted but whose inside did not says more
  // than a list of shapes, so the mismatch reaching deepest wins; otherwise every shape is named.
  static std::optional<Mismatch> closest(std::vector<Mismatch>& misses, const std::string& path) {
    const auto here = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
    Mismatch* deepest = nullptr;
    for (auto& miss : misses) {
      // Only a mismatch below the current path counts as a shape that fitted. The strict
      // comparison keeps the earlier alternative on a tie. With `path` "", "/url must be a string"
      // reaches 1 and wins over "must be null", which reaches 0.
      if (reach(miss) > here && (deepest == nullptr || reach(miss) > reach(*deepest)))
        deepest = &miss;
    }
    if (deepest != nullptr) return std::move(*deepest);
    std::string expected;
    for (const auto& miss : misses) {
      std::string_view shape = miss.expected;
      constexpr std::string_view prefix = "must be ";
      // The prefix is stripped so it appears once: "must be a string" and "must be null" join to
      // "must be a string or null".
      if (shape.starts_with(prefix)) shape.remove_prefix(prefix.size());
      if (expected.find(shape) != std::string::npos) continue;
      expected += (expected.empty() ? "must be " : " or ") + std::string(shape);
    }
    return Mismatch{path, expected};
  }

  const SchemaSet::Documents& documents_;
  UnlistedMembers unlisted_;
};

}  // namespace

// Gives either a complete set or a failure naming the offending document; nothing half loaded is
// returned.
Result<SchemaSet> SchemaSet::load(const std::vector<SchemaDocument>& documents) {
  auto loaded = std::make_shared<Documents>();
  for (const auto& document : documents) {
    // With exceptions turned off, bad text comes back as a discarded value, which the next test
    // turns into a failure.
    ordered_json parsed = ordered_json::parse(document.text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
      return Result<SchemaSet>::failure("schema `" + document.name + "` is not a JSON object");
    }
    if (!loaded->byName.emplace(document.name, std::move(parsed)).second) {
      return Result<SchemaSet>::failure("schema `" + document.name + "` is given twice");
    }
  }
  // Needs the finished map, since a document may refer to one given later in the list.
  for (const auto& [name, document] : loaded->byName) {
    if (auto dangling = danglingRef(*loaded, name, document)) {
      return Result<SchemaSet>::failure("schema `" + name + "` refers to `" + *dangling +
                                        "`, which is not there");
    }
  }
  SchemaSet set;
  // From here the documents are const and shared, so copies of the set use the same parsed values.
  set.documents_ = std::move(loaded);
  return set;
}

// The pointer stays valid while this set or a copy of it lives. A set that was default-constructed
// has no documents and finds nothing.
const ordered_json* SchemaSet::document(std::string_view name) const {
  if (!documents_) return nullptr;
  const auto it = documents_->byName.find(name);
  return it == documents_->byName.end() ? nullptr : &it->second;
}

// The names come in the map's sorted order, not in the order they were loaded.
std::vector<std::string> SchemaSet::documentNames() const {
  std::vector<std::string> names;
  if (!documents_) return names;
  for (const auto& [name, document] : documents_->byName) names.push_back(name);
  return names;
}

Status SchemaSet::check(const ordered_json& value, const SchemaLocation& where,
                        std::string_view label, UnlistedMembers unlisted) const {
  // An unknown document and a pointer that leads nowhere both end as a null schema and share one
  // failure. Past that test `documents_` is known to be set, so it can be dereferenced.
  const ordered_json* root = document(where.document);
  const ordered_json* schema = root == nullptr ? nullptr : follow(*root, where.pointer);
  if (schema == nullptr) {
    return Status::failure("no schema at `" + where.document + "#" + where.pointer + "`");
  }
  const auto miss = Checker(*documents_, unlisted).check(value, *schema, where.document, "", 0);
  if (!miss) return okStatus();
  // An empty path means the value itself did not fit, so the label takes its place, as in "payload
  // must be an object".
  return Status::failure((miss->path.empty() ? std::string(label) : miss->path) + " " +
                         miss->expected);
}

}  // namespace vorlent::model
