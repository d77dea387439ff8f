/*
 * Builds the JSON that the collections and environments panels render. The collection view only
 * wraps the starred ids, while the environment view picks one environment and turns each of its
 * variables into a row. Each row is classified as placeholder, masked or plain value, and the text
 * is included only in the last case.
 */
#include "engine/library_views.h"

#include <nlohmann/json.hpp>

#include "engine/collection_flows.h"
#include "engine/variables.h"
#include "platform/text.h"
#include "secrets/names.h"

namespace vorlent::engine {
namespace {

using Json = model::ordered_json;

Json variableRow(const std::string& name, const model::VariableValue& value) {
  const auto* typed = std::get_if<model::TypedVariable>(&value);
  // `text` refers into `value`, so no copy of a secret is made here.
  const std::string& text = typed != nullptr ? typed->value : std::get<std::string>(value);
  const bool secretName = secrets::isSecretVariableName(name);
  Json row = Json::object();
  row["name"] = name;
  row["secret"] = secretName;
  // Tested before secrecy, so a secret still set to `{{token}}` asks to be filled in instead of
  // looking like a masked, finished value.
  if (isPlaceholderValue(text)) {
    row["display"] = "placeholder";
    row["tooltip"] = std::string(
                         "This variable has a placeholder value. Click Edit to set the "
                         "actual ") +
                     (secretName ? "secret " : "") + "value.";
  } else if (secretName || (typed != nullptr && typed->isSecret())) {
    row["display"] = "masked";
  } else {
    row["display"] = "value";
    row["value"] = text;
    row["link"] = text.starts_with("http");
  }
  return row;
}

}  // namespace

bool isPlaceholderValue(std::string_view value) {
  const std::string_view trimmed = platform::trim(value);
  const auto spans = findPlaceholders(trimmed);
  // The single span must cover the whole trimmed text: " {{host}} " trims to 8 characters with a
  // span from 0 to 8 and passes, while "{{a}}/{{b}}" has two spans and fails.
  return spans.size() == 1 && spans.front().begin == 0 && spans.front().end == trimmed.size();
}

Json collectionView(const store::CollectionState& collections,
                    const store::FavoritesState& favorites) {
  return Json{
      {"starredRequestIds", starredRequestIds(collections.collections, favorites.savedRequests)}};
}

Json environmentView(const store::EnvironmentState& environments) {
  const model::Environment* shown = nullptr;
  if (environments.activeEnvironmentId) {
    shown = store::findEnvironment(environments, *environments.activeEnvironmentId);
  }
  // Also reached when the active id matches no environment, so a stale id shows the first one.
  if (shown == nullptr && !environments.environments.empty()) {
    shown = &environments.environments.front();
  }
  Json view = Json::object();
  view["environmentId"] = shown != nullptr ? Json(shown->id) : Json(nullptr);
  view["name"] = shown != nullptr ? shown->name : std::string();
  Json rows = Json::array();
  if (shown != nullptr) {
    for (const auto& [name, value] : shown->variables) rows.push_back(variableRow(name, value));
  }
  view["rows"] = std::move(rows);
  return view;
}

}  // namespace vorlent::engine
