/*
 * Builds sample request bodies from a schema, with `{{name}}` placeholders where a value has to be
 * supplied. JSON bodies come from generate(), which walks the schema recursively and names each
 * leaf after its path; form bodies are one flat pass over the top-level properties. Both add the
 * variables they introduce to the caller's collector, which keeps one entry per name.
 */
#include "specs/body_generator.h"

#include <algorithm>

namespace vorlent::specs {

std::string placeholderName(std::string_view fieldPath) {
  std::string out;
  for (std::size_t i = 0; i < fieldPath.size(); ++i) {
    char c = fieldPath[i];
    if (c == '.') {
      out += '_';
    } else if (c == '[') {
      auto close = fieldPath.find(']', i);
      // The brackets must hold at least one character, as all_of is true for an empty range. `a[]`
      // and `a[x]` therefore keep their brackets, while `a[12]` becomes `a_12`.
      bool digits = close != std::string_view::npos && close > i + 1 &&
                    std::all_of(fieldPath.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                fieldPath.begin() + static_cast<std::ptrdiff_t>(close),
                                [](char d) { return d >= '0' && d <= '9'; });
      if (digits) {
        out += '_';
        out += fieldPath.substr(i + 1, close - i - 1);
        // Moves to the closing bracket, which the loop's own increment then steps over.
        i = close;
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

std::vector<std::string> requiredNames(const Json& schema) {
  std::vector<std::string> names;
  if (const auto* required = member(schema, "required"); required && required->is_array()) {
    for (const auto& name : *required) {
      if (name.is_string()) names.push_back(name.get<std::string>());
    }
  }
  return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string componentName(const std::string& ref) {
  constexpr std::string_view kPrefix = "#/components/schemas/";
  // `#/components/schemas/User` gives `User`. Other references give the text after their last
  // slash, so `#/definitions/Pet` gives `Pet`, and one that ends in a slash gives `ref`.
  if (ref.starts_with(kPrefix) && ref.size() > kPrefix.size()) return ref.substr(kPrefix.size());
  auto slash = ref.find_last_of('/');
  std::string last = slash == std::string::npos ? ref : ref.substr(slash + 1);
  return last.empty() ? "ref" : last;
}

bool isLocalRef(const std::string& ref) {
  if (!ref.starts_with("#")) return false;
  return ref.find("://") == std::string::npos;
}

// The first variable of a name wins. Paths `a.b` and `a_b` both become `a_b`, so they share one
// entry that records the path met first.
void addVariable(BodyCollector& collector, MissingVariable variable) {
  for (const auto& existing : collector.variables) {
    if (existing.name == variable.name) return;
  }
  collector.variables.push_back(std::move(variable));
}

std::optional<Json> generate(const Json& schema, const std::string& path, std::size_t depth,
                             BodyCollector& collector) {
  // The root is depth 0 and a value at depth 5 is refused. The caller then leaves it out: an
  // object drops the property and an array stays empty.
  if (depth > kBodyMaxDepth) return std::nullopt;
  // A reference is never followed; it becomes a placeholder named after its target, so schemas
  // that refer to themselves cannot loop. An external one gets the same placeholder plus a
  // warning.
  if (const auto* ref = textMember(schema, "$ref")) {
    if (!isLocalRef(*ref)) {
      collector.warnings.push_back(RenderWarning{
          "EXTERNAL_REF_UNSUPPORTED", "External schema reference not supported: " + *ref, path});
    }
    return Json("{{" + componentName(*ref) + "}}");
  }
  const auto* type = textMember(schema, "type");
  const auto* properties = member(schema, "properties");
  // Checked before the array case, and a schema with a properties object counts as an object even
  // when it states no type.
  if ((type && *type == "object") || (properties && properties->is_object())) {
    Json out = Json::object();
    if (properties == nullptr || !properties->is_object()) return out;
    auto required = requiredNames(schema);
    std::size_t kept = 0;
    for (const auto& [name, property] : properties->items()) {
      // Only properties that were written count towards the limit; optional ones and those cut off
      // by depth use none of it.
      if (kept >= kBodyMaxProperties) break;
      if (!contains(required, name)) continue;
      auto value =
          generate(property, path.empty() ? name : path + "." + name, depth + 1, collector);
      if (!value) continue;
      out[name] = std::move(*value);
      ++kept;
    }
    return out;
  }
  if (type && *type == "array") {
    if (const auto* items = member(schema, "items")) {
      Json out = Json::array();
      // One element stands for the whole array; its path gets `[0]`, so the field `id` of an
      // element in `items` is named `items_0_id`.
      if (auto element = generate(*items, path + "[0]", depth + 1, collector)) {
        out.push_back(std::move(*element));
      }
      return out;
    }
  }
  if (const auto* values = member(schema, "enum");
      values && values->is_array() && !values->empty()) {
    // The value keeps its JSON type, so an enum of numbers yields a number and no variable.
    return (*values)[0];
  }
  std::string name = placeholderName(path);
  addVariable(collector,
              MissingVariable{
                  name, {"body_field", "path", path}, "request", true, std::nullopt, std::nullopt});
  return Json("{{" + name + "}}");
}

}  // namespace

std::string generateJsonBody(const Json* schema, BodyCollector& collector) {
  if (schema == nullptr) return "{}";
  auto value = generate(*schema, "", 0, collector);
  if (!value) {
    collector.warnings.push_back(
        RenderWarning{"BODY_TRUNCATED", "Could not generate body from schema", std::nullopt});
    return "{}";
  }
  return dumpJson(*value, 2);
}

std::vector<model::KeyValueRow> generateFormRows(const Json* schema, BodyCollector& collector) {
  std::vector<model::KeyValueRow> rows;
  if (schema == nullptr) return rows;
  const auto* properties = member(*schema, "properties");
  if (properties == nullptr || !properties->is_object()) return rows;
  auto required = requiredNames(*schema);
  for (const auto& [name, property] : properties->items()) {
    (void)property;
    // Optional properties get a row too, but switched off, and their variable is marked as not
    // required. The property's own schema is not looked at, so nested objects still make a single
    // row.
    bool isRequired = contains(required, name);
    model::KeyValueRow row;
    row.key = name;
    row.value = "{{" + name + "}}";
    row.enabled = isRequired;
    rows.push_back(std::move(row));
    addVariable(
        collector,
        MissingVariable{
            name, {"body_field", "path", name}, "request", isRequired, std::nullopt, std::nullopt});
  }
  return rows;
}

}  // namespace vorlent::specs
