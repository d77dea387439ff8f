#pragma once

// Environments and their variables, in the plain form (name to text) or the typed form (name
// to TypedVariable). Every reader accepts both, and one object may mix them.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.h"
#include "model/json_fwd.h"

namespace vorlent::model {

// An object of names to texts with the order of its members kept.
using TextMap = std::vector<std::pair<std::string, std::string>>;

struct TypedVariable {
  std::string value;            // always "" for a secret: its value lives outside the record
  std::string type = "config";  // "config" or "secret"
  // Where the variable came from: "auto" when the program added or converted it.
  std::optional<std::string> source = std::string("auto");
  Extra extra;

  [[nodiscard]] bool isSecret() const { return type == "secret"; }

  bool operator==(const TypedVariable&) const = default;
};

using VariableValue = std::variant<std::string, TypedVariable>;

// A variables object: names in their stored order, each once.
class Variables {
 public:
  using Entry = std::pair<std::string, VariableValue>;

  Variables() = default;
  Variables(std::initializer_list<Entry> entries);
  // A repeated name keeps its first place and its last value, as `set` for each entry in turn
  // would give, but without a search per entry: big imports are built this way.
  explicit Variables(std::vector<Entry> entries);

  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] auto begin() const { return entries_.begin(); }
  [[nodiscard]] auto end() const { return entries_.end(); }

  [[nodiscard]] const VariableValue* find(std::string_view name) const;
  VariableValue* find(std::string_view name);
  // Replaces the value in place when the name exists, else appends it.
  void set(std::string name, VariableValue value);
  // Whether the name was there.
  bool erase(std::string_view name);

  bool operator==(const Variables&) const = default;

 private:
  std::vector<Entry> entries_;
};

struct Environment {
  std::string id;
  std::string name;  // unique among environments without regard to letter case
  Variables variables;
  Extra extra;

  bool operator==(const Environment&) const = default;
};

// Typed when empty or when the first value is a TypedVariable; a first value that is text
// makes the whole object plain, whatever follows.
bool isTyped(const Variables& variables);
// Wraps every text value as a TypedVariable of type "config" and source "auto"; a typed object
// comes back unchanged.
Variables toTyped(const Variables& variables);
// The text itself or the TypedVariable's value; nothing when the name is absent.
std::optional<std::string> getText(const Variables& variables, std::string_view name);
// Name to text, order kept.
TextMap flatten(const Variables& variables);
// Names whose TypedVariable has type "secret".
std::set<std::string> secretNames(const Variables& variables);
// Converts the object to the typed form, then sets a TypedVariable, emptying the value when the
// type is "secret": a secret never keeps its value in the record.
void setTypedVariable(Variables& variables, std::string name, std::string value, std::string type,
                      std::string source);

// nlohmann finds these hooks by their names.
// NOLINTBEGIN(readability-identifier-naming)
void to_json(ordered_json& json, const TypedVariable& variable);
void from_json(const ordered_json& json, TypedVariable& variable);
void to_json(ordered_json& json, const Variables& variables);
void from_json(const ordered_json& json, Variables& variables);
void to_json(ordered_json& json, const Environment& environment);
void from_json(const ordered_json& json, Environment& environment);
// NOLINTEND(readability-identifier-naming)

Result<Variables> parseVariables(const ordered_json& json);
Result<Environment> parseEnvironment(const ordered_json& json);

}  // namespace vorlent::model
