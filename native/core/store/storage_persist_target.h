#pragma once

#include <functional>
#include <memory>

#include "platform/kv_storage.h"
#include "store/persistence.h"

namespace vorlent::store {

// The persisted root record in the host's key-value storage, under `persist:root`.
class StoragePersistTarget : public PersistTarget {
 public:
  explicit StoragePersistTarget(std::shared_ptr<platform::KeyValueStorage> storage,
                                std::function<std::int64_t()> nowMs = {});

  Result<std::optional<std::string>> read() override;
  Status write(const std::string& value) override;
  // Copies the value to its own key, `persist:root.unreadable-<time>`, beside the original.
  Result<std::string> keepAside(const std::string& value) override;

  static constexpr const char* kKey = "persist:root";

 private:
  std::shared_ptr<platform::KeyValueStorage> storage_;
  std::function<std::int64_t()> nowMs_;
};

}  // namespace vorlent::store
