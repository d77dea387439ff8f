#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/request.h"
#include "store/slice.h"

namespace vorlent::store {

struct Onboarding {
  bool hasSeenWelcome = false;
  bool hasSeenTour = false;
  bool hasLoadedExamples = false;

  bool operator==(const Onboarding&) const = default;
};

// Appearance, layout, editor preferences, global request settings and onboarding flags.
struct UiState {
  std::string theme = "light";  // "light", "dark" or "system"
  bool sidebarCollapsed = false;
  double sidebarWidth = 300;  // pixels
  // "collections", "environments", "history", "favorites" or "openapi"
  std::string activeSidebarPanel = "collections";
  double editorFontSize = 14;
  std::string responseView = "pretty";
  double requestPanelHeight = 300;
  bool showLineNumbers = true;
  bool showMinimap = false;
  bool wordWrap = true;
  model::RequestSettings globalRequestSettings = model::RequestSettings::defaults();
  // States stored before onboarding existed have none; the flag actions create it. Readers
  // count a missing object as all flags false.
  std::optional<Onboarding> onboarding = Onboarding{};

  bool operator==(const UiState&) const = default;
};

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const Onboarding& onboarding);
void to_json(Json& json, const UiState& state);
// NOLINTEND(readability-identifier-naming)

class UiSlice : public TypedSlice<UiState> {
 public:
  UiSlice();

  [[nodiscard]] std::string_view key() const override { return "ui"; }

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store
