#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/history.h"
#include "store/slice.h"

namespace vorlent::store {

struct HistoryState {
  std::vector<model::HistoryEntry> entries;  // newest first
  std::int64_t maxEntries = 50;              // the list is cut to this after every insertion

  bool operator==(const HistoryState&) const = default;
};

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const HistoryState& state);
// NOLINTEND(readability-identifier-naming)

// Sent requests. Entries keep the response's metadata but not its body (that lives in the
// response body cache), so the persisted history stays small whatever the responses weigh.
class HistorySlice : public TypedSlice<HistoryState> {
 public:
  HistorySlice();

  [[nodiscard]] std::string_view key() const override { return "history"; }

 protected:
  // Entries written by older versions are made whole; one that cannot be read is dropped
  // rather than losing the whole history.
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store
