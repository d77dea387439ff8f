#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace vorlent::store {

using Json = nlohmann::ordered_json;

// A message to the store: "slice/action" and one payload value, exactly as the page sends it.
struct Action {
  std::string type;
  Json payload;

  Action() = default;
  Action(std::string actionType, Json actionPayload = nullptr)
      : type(std::move(actionType)), payload(std::move(actionPayload)) {}

  [[nodiscard]] std::string_view slice() const {
    const auto slash = std::string_view(type).find('/');
    return slash == std::string_view::npos ? std::string_view() : std::string_view(type).substr(0, slash);
  }
  [[nodiscard]] std::string_view name() const {
    const auto slash = std::string_view(type).find('/');
    return slash == std::string_view::npos ? std::string_view(type)
                                           : std::string_view(type).substr(slash + 1);
  }
};

}  // namespace vorlent::store
