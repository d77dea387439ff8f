#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace vorlent::bridge {

// Where host events go: the desktop page, the served pages' event streams, or nowhere (CLI).
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
};

}  // namespace vorlent::bridge
