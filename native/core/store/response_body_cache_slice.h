#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/slice.h"

namespace vorlent::store {

// Response bodies of history entries, bounded by count and by bytes. Held in memory only.
struct ResponseBodyCacheState {
  // Entry id to body, in the order the ids were first cached (re-caching keeps the place).
  std::vector<std::pair<std::string, std::string>> cache;
  std::vector<std::string> cacheOrder;  // most recently cached first
  // Entry id to the body's UTF-8 byte length, kept beside `cache` in the same order.
  std::vector<std::pair<std::string, std::int64_t>> cacheSizes;
  std::int64_t maxCachedBodies = 10;
  std::int64_t maxCacheBytes = std::int64_t{10} * 1024 * 1024;
  std::int64_t currentCacheBytes = 0;  // sum of `cacheSizes`
  bool enabled = true;

  [[nodiscard]] const std::string* body(std::string_view entryId) const;

  bool operator==(const ResponseBodyCacheState&) const = default;
};

// NOLINTBEGIN(readability-identifier-naming): the JSON library looks these up by name
void to_json(Json& json, const ResponseBodyCacheState& state);
// NOLINTEND(readability-identifier-naming)

class ResponseBodyCacheSlice : public TypedSlice<ResponseBodyCacheState> {
 public:
  ResponseBodyCacheSlice();

  [[nodiscard]] std::string_view key() const override { return "responseBodyCache"; }
  [[nodiscard]] bool persisted() const override { return false; }
  // Everything but the bodies themselves: the ids, their order and their sizes.
  [[nodiscard]] Json mirrorJson() const override;

 protected:
  bool restore(const Json& stored) override;
};

}  // namespace vorlent::store
