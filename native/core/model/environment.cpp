/*
 * Holds variables as a vector of name and value pairs searched linearly, and carries variables and
 * environments to and from JSON. The constructors, `set` and `erase` keep each name once and the
 * order stable, and the helpers accept text and TypedVariable values side by side. When reading
 * JSON, a failure is recorded in the Reader and travels up as false.
 */
#include "model/environment.h"

#include <algorithm>
#include <unordered_map>

#include "model/json_io.h"

namespace vorlent::model {

using json_io::writeExtra;

// Going through `set` settles repeats: a=1, b=2, a=3 ends as a=3, b=2.
Variables::Variables(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) set(entry.first, entry.second);
}

Variables::Variables(std::vector<Entry> entries) {
  // Places are worked out while the names still sit in `entries`; only then are they moved.
  std::vector<std::size_t> places(entries.size());
  std::size_t distinct = 0;
  {
    // The keys are views into the names in `entries`, so the map must not be used once those names
    // are moved; the inner block ends its life in time.
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // A repeated name finds the place it was first given and leaves `distinct` alone: a, b, a
      // gives places 0, 1, 0 and two entries.
      const auto [at, added] = seen.try_emplace(entries[i].first, distinct);
      places[i] = at->second;
      if (added) ++distinct;
    }
  }
  entries_.resize(distinct);
  std::vector<bool> named(distinct, false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& target = entries_[places[i]];
    // The name is moved only at its first occurrence; a repeat has an equal name and brings just
    // its value, which overwrites the earlier one below.
    if (!named[places[i]]) {
      target.first = std::move(entries[i].first);
      named[places[i]] = true;
    }
    target.second = std::move(entries[i].second);
  }
}

// The match is exact, letter case included. The pointer leads into `entries_`, so a later `set`
// that appends, or an `erase`, can leave it dangling.
const VariableValue* Variables::find(std::string_view name) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [name](const Entry& entry) { return entry.first == name; });
  return it == entries_.end() ? nullptr : &it->second;
}

VariableValue* Variables::find(std::string_view name) {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [name](const Entry& entry) { return entry.first == name; });
  return it == entries_.end() ? nullptr : &it->second;
}

void Variables::set(std::string name, VariableValue value) {
  if (VariableValue* existing = find(name); existing != nullptr) {
    *existing = std::move(value);
  } else {
    entries_.emplace_back(std::move(name), std::move(value));
  }
}

bool Variables::erase(std::string_view name) {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [name](const Entry& entry) { return entry.first == name; });
  if (it == entries_.end()) return false;
  // Closing the gap keeps the order of the rest. Removing the first entry can change what
  // `isTyped` answers, since that looks at the front alone.
  entries_.erase(it);
  return true;
}

bool isTyped(const Variables& variables) {
  return variables.empty() ||
         std::holds_alternative<TypedVariable>(variables.entries().front().second);
}

Variables toTyped(const Variables& variables) {
  if (isTyped(variables)) return variables;
  Variables typed;
  for (const auto& [name, value] : variables) {
    if (const auto* text = std::get_if<std::string>(&value); text != nullptr) {
      TypedVariable variable;
      variable.value = *text;
      typed.set(name, std::move(variable));
    } else {
      // Reached when typed entries follow a first value that is text; they are copied whole, extra
      // members included.
      typed.set(name, value);
    }
  }
  return typed;
}

std::optional<std::string> getText(const Variables& variables, std::string_view name) {
  const VariableValue* value = variables.find(name);
  if (value == nullptr) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(value); text != nullptr) return *text;
  // An empty stored value comes back as an empty string, which differs from the nullopt for an
  // absent name.
  return std::get<TypedVariable>(*value).value;
}

TextMap flatten(const Variables& variables) {
  TextMap plain;
  plain.reserve(variables.size());
  for (const auto& [name, value] : variables) {
    const auto* text = std::get_if<std::string>(&value);
    plain.emplace_back(name, text != nullptr ? *text : std::get<TypedVariable>(value).value);
  }
  return plain;
}

std::set<std::string> secretNames(const Variables& variables) {
  std::set<std::string> names;
  for (const auto& [name, value] : variables) {
    // Tests each entry by itself instead of asking `isTyped`, so a secret that follows a text
    // value is found too.
    if (const auto* typed = std::get_if<TypedVariable>(&value); typed != nullptr) {
      if (typed->isSecret()) names.insert(name);
    }
  }
  return names;
}

void setTypedVariable(Variables& variables, std::string name, std::string value, std::string type,
                      std::string source) {
  if (!isTyped(variables)) variables = toTyped(variables);
  TypedVariable variable;
  // The type has to be in place before the next line, because `isSecret` reads it to decide
  // whether the value is dropped.
  variable.type = std::move(type);
  variable.value = variable.isSecret() ? std::string() : std::move(value);
  variable.source = std::move(source);
  variables.set(std::move(name), std::move(variable));
}

// --- JSON -----------------------------------------------------------------------------------

void to_json(ordered_json& json, const TypedVariable& variable) {
  json = ordered_json::object();
  json["value"] = variable.value;
  json["type"] = variable.type;
  if (variable.source) json["source"] = *variable.source;
  writeExtra(json, variable.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, TypedVariable& out) {
  ObjectReader object(reader, json);
  object.required("value", out.value);
  object.required("type", out.type);
  object.optional("source", out.source);
  // The reads above need no check of their own: the reader remembers the first failure, and
  // `finish` then returns false.
  return object.finish(out.extra);
}

void to_json(ordered_json& json, const Variables& variables) {
  json = ordered_json::object();
  for (const auto& [name, value] : variables) {
    if (const auto* text = std::get_if<std::string>(&value); text != nullptr) {
      json[name] = *text;
    } else {
      json[name] = std::get<TypedVariable>(value);
    }
  }
}

bool json_io::read(Reader& reader, const ordered_json& json, Variables& out) {
  if (!json.is_object()) return reader.expected("an object of variables", json);
  // Filled aside and moved to `out` only at the end, so a failure halfway leaves the caller's
  // variables as they were.
  Variables variables;
  for (const auto& [name, value] : json.items()) {
    Reader::Scope scope(reader, name);
    if (value.is_string()) {
      variables.set(name, value.get<std::string>());
    } else if (value.is_object()) {
      TypedVariable variable;
      if (!read(reader, value, variable)) return false;
      variables.set(name, std::move(variable));
    } else {
      // Numbers, booleans, null and lists are refused, not turned into text.
      return reader.expected("text or a typed variable", value);
    }
  }
  out = std::move(variables);
  return true;
}

void to_json(ordered_json& json, const Environment& environment) {
  json = ordered_json::object();
  json["id"] = environment.id;
  json["name"] = environment.name;
  json["variables"] = environment.variables;
  writeExtra(json, environment.extra);
}

bool json_io::read(Reader& reader, const ordered_json& json, Environment& out) {
  ObjectReader object(reader, json);
  object.required("id", out.id);
  object.required("name", out.name);
  object.field("variables", out.variables);
  return object.finish(out.extra);
}

void from_json(const ordered_json& json, TypedVariable& variable) {
  json_io::parseOrThrow(json, variable, "TypedVariable");
}
void from_json(const ordered_json& json, Variables& variables) {
  json_io::parseOrThrow(json, variables, "Variables");
}
void from_json(const ordered_json& json, Environment& environment) {
  json_io::parseOrThrow(json, environment, "Environment");
}

Result<Variables> parseVariables(const ordered_json& json) {
  return json_io::parse<Variables>(json, "Variables");
}
Result<Environment> parseEnvironment(const ordered_json& json) {
  return json_io::parse<Environment>(json, "Environment");
}

}  // namespace vorlent::model
