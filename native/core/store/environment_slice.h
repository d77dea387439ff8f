#pragma once

// The `environment` slice: the environments with their variables and the active one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/environment.h"
#include "store/slice.h"

namespace vorlent::store {

struct EnvironmentState {
  std::vector<model::Environment> environments;
  std::optional<std::string> activeEnvironmentId;

  bool operator==(const EnvironmentState&) const = default;
};

// {"environments", "activeEnvironmentId"}, the id null when unset.
void to_json(Json& json, const EnvironmentState& state);

// The environment of that id, or null.
const model::Environment* findEnvironment(const EnvironmentState& state, std::string_view id);

class EnvironmentSlice : public TypedSlice<EnvironmentState> {
 public:
  EnvironmentSlice();

  [[nodiscard]] std::string_view key() const override { return "environment"; }
  [[nodiscard]] bool persisted() const override { return true; }

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store
