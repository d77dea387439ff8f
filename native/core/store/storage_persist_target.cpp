#include "store/storage_persist_target.h"

#include <chrono>

namespace vorlent::store {

StoragePersistTarget::StoragePersistTarget(std::shared_ptr<platform::KeyValueStorage> storage,
                                           std::function<std::int64_t()> nowMs)
    : storage_(std::move(storage)), nowMs_(std::move(nowMs)) {
  if (!nowMs_) {
    nowMs_ = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

Result<std::optional<std::string>> StoragePersistTarget::read() { return storage_->get(kKey); }

Status StoragePersistTarget::write(const std::string& value) { return storage_->set(kKey, value); }

Result<std::string> StoragePersistTarget::keepAside(const std::string& value) {
  const std::string key = std::string(kKey) + ".unreadable-" + std::to_string(nowMs_());
  if (Status kept = storage_->set(key, value); !kept) return Result<std::string>(kept.error());
  return (storage_->storageDir() / (platform::sanitizeKey(key) + ".json")).string();
}

}  // namespace vorlent::store
