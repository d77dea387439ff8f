/*
 * Supplies the action handlers of the `ui` slice, writes its state as JSON and reads it back from
 * a stored value. Small factories turn a pointer to a state member into a handler that reads the
 * payload, then either assigns and answers true, or answers false before it has changed anything.
 * restore() is more lenient: it starts from the defaults and passes over an unusable member
 * instead of refusing the whole value. Actions and restore() check against the same lists of
 * allowed words and merge request settings through the same function.
 */
#include "store/ui_slice.h"

#include <array>
#include <utility>

#include "store/slice_payload.h"

namespace vorlent::store {
namespace {

// A word added to the interface must be added here too, or its action is refused and restore()
// drops it from a stored state.
constexpr std::array<std::string_view, 3> kThemes{"light", "dark", "system"};
constexpr std::array<std::string_view, 5> kPanels{"collections", "environments", "history",
                                                  "favorites", "openapi"};

template <std::size_t N>
bool isOneOf(const std::string& value, const std::array<std::string_view, N>& allowed) {
  for (const auto candidate : allowed) {
    if (value == candidate) return true;
  }
  return false;
}

// Copies every member the partial settings carry; the rest keep their values.
void mergeSettings(model::RequestSettings& into, const model::RequestSettings& partial) {
  if (partial.timeoutMs) into.timeoutMs = partial.timeoutMs;
  if (partial.followRedirects) into.followRedirects = partial.followRedirects;
  if (partial.maxRedirects) into.maxRedirects = partial.maxRedirects;
  if (partial.autoEncodeUrl) into.autoEncodeUrl = partial.autoEncodeUrl;
  if (partial.validateSsl) into.validateSsl = partial.validateSsl;
  // Extra members merge name by name: {"a": 1} merged with {"b": 2} holds both, and a name found
  // on both sides takes the partial's value. Nothing is removed by a merge.
  if (const Json* extra = partial.extra.get(); extra != nullptr) {
    for (const auto& [name, value] : extra->items()) into.extra.members()[name] = value;
  }
}

using Handler = TypedSlice<UiState>::Handler;

// `allowed` is a plain function pointer, so the lambdas passed to it must capture nothing. Null
// means that any text is accepted.
Handler setChoice(std::string UiState::*field, bool (*allowed)(const std::string&)) {
  return [field, allowed](UiState& state, const Json& payload) {
    auto value = payload::text(payload);
    if (!value || (allowed != nullptr && !allowed(*value))) return false;
    state.*field = std::move(*value);
    return true;
  };
}

Handler setFlag(bool UiState::*field) {
  return [field](UiState& state, const Json& payload) {
    const auto value = payload::boolean(payload);
    if (!value) return false;
    state.*field = *value;
    return true;
  };
}

// The payload is ignored: the new value depends on the current one alone, so sending the action
// twice puts the flag back.
Handler toggleFlag(bool UiState::*field) {
  return [field](UiState& state, const Json&) {
    state.*field = !(state.*field);
    return true;
  };
}

// Also serves editorFontSize, despite the name; it works for any member of type double.
Handler setPixels(double UiState::*field) {
  return [field](UiState& state, const Json& payload) {
    const auto value = payload::number(payload);
    if (!value) return false;
    state.*field = *value;
    return true;
  };
}

Handler setOnboardingFlag(bool Onboarding::*flag) {
  return [flag](UiState& state, const Json& payload) {
    const auto value = payload::boolean(payload);
    if (!value) return false;
    // The object may be absent after a restore, so it is created before one flag is set. Setting
    // hasSeenTour on a state without it gives false, true, false.
    if (!state.onboarding) state.onboarding = Onboarding{};
    state.onboarding.value().*flag = *value;
    return true;
  };
}

// The constructor hands this table to TypedSlice. An action is tied to its state member here and
// nowhere else in the slice, so a new action needs just a new entry.
std::map<std::string, Handler, std::less<>> handlers() {
  std::map<std::string, Handler, std::less<>> table;
  table["ui/setTheme"] =
      setChoice(&UiState::theme, [](const std::string& v) { return isOneOf(v, kThemes); });
  table["ui/setSidebarCollapsed"] = setFlag(&UiState::sidebarCollapsed);
  table["ui/setSidebarWidth"] = setPixels(&UiState::sidebarWidth);
  table["ui/setActiveSidebarPanel"] = setChoice(
      &UiState::activeSidebarPanel, [](const std::string& v) { return isOneOf(v, kPanels); });
  table["ui/setEditorFontSize"] = setPixels(&UiState::editorFontSize);
  table["ui/setResponseView"] = setChoice(&UiState::responseView, nullptr);
  table["ui/setRequestPanelHeight"] = setPixels(&UiState::requestPanelHeight);
  // Replaces the settings as a whole, whereas ui/updateGlobalRequestSettings lays the payload over
  // the current ones.
  table["ui/setGlobalRequestSettings"] = [](UiState& state, const Json& payload) {
    auto parsed = model::parseRequestSettings(payload);
    if (!parsed.ok()) return false;
    state.globalRequestSettings = std::move(parsed).value();
    return true;
  };
  table["ui/toggleSidebar"] = toggleFlag(&UiState::sidebarCollapsed);
  table["ui/toggleLineNumbers"] = toggleFlag(&UiState::showLineNumbers);
  table["ui/toggleMinimap"] = toggleFlag(&UiState::showMinimap);
  table["ui/toggleWordWrap"] = toggleFlag(&UiState::wordWrap);
  table["ui/updateGlobalRequestSettings"] = [](UiState& state, const Json& payload) {
    // The payload is parsed completely before the merge, so one that fails to parse leaves every
    // setting as it was.
    const auto parsed = model::parseRequestSettings(payload);
    if (!parsed.ok()) return false;
    mergeSettings(state.globalRequestSettings, parsed.value());
    return true;
  };
  table["ui/resetGlobalRequestSettings"] = [](UiState& state, const Json&) {
    state.globalRequestSettings = model::RequestSettings::defaults();
    return true;
  };
  table["ui/resetUiSettings"] = [](UiState& state, const Json&) {
    // This goes beyond appearance: global request settings return to their defaults and the
    // onboarding flags to false.
    state = UiState{};
    return true;
  };
  table["ui/setHasSeenWelcome"] = setOnboardingFlag(&Onboarding::hasSeenWelcome);
  table["ui/setHasSeenTour"] = setOnboardingFlag(&Onboarding::hasSeenTour);
  table["ui/setHasLoadedExamples"] = setOnboardingFlag(&Onboarding::hasLoadedExamples);
  table["ui/resetOnboarding"] = [](UiState& state, const Json&) {
    state.onboarding = Onboarding{};
    return true;
  };
  return table;
}

// Leaves `out` alone when the reader finds no usable value, which is how a default survives. The
// member may be missing, so `read` must accept a null pointer.
template <typename Reader, typename T>
void take(const Json& stored, std::string_view key, Reader read, T& out) {
  if (auto value = read(payload::member(stored, key))) out = std::move(*value);
}

// payload::text is called in this code with a Json as well as with a pointer to one, so its bare
// name could not be deduced as the Reader of take(). This wrapper, like the two below, settles on
// the pointer form.
std::optional<std::string> readText(const Json* value) {
  return payload::text(value);
}
std::optional<bool> readBool(const Json* value) {
  return payload::boolean(value);
}
std::optional<double> readNumber(const Json* value) {
  return payload::number(value);
}

}  // namespace

void to_json(Json& json, const Onboarding& onboarding) {
  json = Json::object();
  json["hasSeenWelcome"] = onboarding.hasSeenWelcome;
  json["hasSeenTour"] = onboarding.hasSeenTour;
  json["hasLoadedExamples"] = onboarding.hasLoadedExamples;
}

void to_json(Json& json, const UiState& state) {
  json = Json::object();
  json["theme"] = state.theme;
  json["sidebarCollapsed"] = state.sidebarCollapsed;
  json["sidebarWidth"] = payload::numberJson(state.sidebarWidth);
  json["activeSidebarPanel"] = state.activeSidebarPanel;
  json["editorFontSize"] = payload::numberJson(state.editorFontSize);
  json["responseView"] = state.responseView;
  json["requestPanelHeight"] = payload::numberJson(state.requestPanelHeight);
  json["showLineNumbers"] = state.showLineNumbers;
  json["showMinimap"] = state.showMinimap;
  json["wordWrap"] = state.wordWrap;
  json["globalRequestSettings"] = state.globalRequestSettings;
  // Left out rather than written as null when absent. restore() reads a missing member as no
  // onboarding, so the state survives a round trip.
  if (state.onboarding) json["onboarding"] = *state.onboarding;
}

UiSlice::UiSlice() : TypedSlice(UiState{}, handlers()) {}

bool UiSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  // Filled on the side and handed over at the end by setState(), so the current state is not seen
  // half restored.
  UiState state;
  // A stored theme such as "blue" is not in the list, so the theme stays "light" and the rest is
  // still read.
  if (auto theme = readText(payload::member(stored, "theme")); theme && isOneOf(*theme, kThemes)) {
    state.theme = std::move(*theme);
  }
  take(stored, "sidebarCollapsed", readBool, state.sidebarCollapsed);
  take(stored, "sidebarWidth", readNumber, state.sidebarWidth);
  if (auto panel = readText(payload::member(stored, "activeSidebarPanel"));
      panel && isOneOf(*panel, kPanels)) {
    state.activeSidebarPanel = std::move(*panel);
  }
  take(stored, "editorFontSize", readNumber, state.editorFontSize);
  // No list to check against, just as ui/setResponseView accepts any text.
  take(stored, "responseView", readText, state.responseView);
  take(stored, "requestPanelHeight", readNumber, state.requestPanelHeight);
  take(stored, "showLineNumbers", readBool, state.showLineNumbers);
  take(stored, "showMinimap", readBool, state.showMinimap);
  take(stored, "wordWrap", readBool, state.wordWrap);
  if (const Json* settings = payload::member(stored, "globalRequestSettings")) {
    // Members a stored value lacks keep their defaults, so every setting stays decided.
    if (const auto parsed = model::parseRequestSettings(*settings); parsed.ok()) {
      // If the stored settings do not parse, this step is skipped and the whole group stays at its
      // defaults.
      mergeSettings(state.globalRequestSettings, parsed.value());
    }
  }
  // A fresh UiState already has an onboarding object. It must go first, or a stored state without
  // one would come back with one.
  state.onboarding.reset();
  if (const Json* onboarding = payload::member(stored, "onboarding");
      onboarding != nullptr && onboarding->is_object()) {
    // Begins with all flags false, so a flag that is missing or not a boolean counts as false. An
    // `onboarding` that is not an object is treated as absent.
    Onboarding flags;
    take(*onboarding, "hasSeenWelcome", readBool, flags.hasSeenWelcome);
    take(*onboarding, "hasSeenTour", readBool, flags.hasSeenTour);
    take(*onboarding, "hasLoadedExamples", readBool, flags.hasLoadedExamples);
    state.onboarding = flags;
  }
  setState(std::move(state));
  return true;
}

}  // namespace vorlent::store
