#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/slice.h"
#include "store/slice_clock.h"

namespace vorlent::store {

struct RecentItem {
  std::string id;
  // "collection", "request", "history" or "environment"; folders are recorded as "collection".
  std::string type;
  std::string name;
  std::optional<std::string> subtitle;
  std::int64_t timestamp = 0;  // ms, when it was added

  bool operator==(const RecentItem&) const = default;
};

struct RecentsState {
  std::vector<RecentItem> items;  // newest first
  std::int64_t maxItems = 10;

  bool operator==(const RecentsState&) const = default;
};

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const RecentItem& item);
void to_json(Json& json, const RecentsState& state);
// NOLINTEND(readability-identifier-naming)

// Recently opened items, newest first, at most `maxItems`; an item is known by its id and type.
class RecentsSlice : public TypedSlice<RecentsState> {
 public:
  explicit RecentsSlice(NowMs nowMs = {});

  [[nodiscard]] std::string_view key() const override { return "recents"; }

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store
