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

Result<std::optional<std::string>> StoragePersistTarget::read() {
  auto found = storage_->read(kKey);
  if (!found) return Result<std::optional<std::string>>(found.error());
  // A damaged record is handed on as it is: the restore finds it unreadable and keeps it aside
  // before the first write, where reading it as "nothing stored" would let that write replace it.
  if (!found->value && found->damaged) return std::optional<std::string>(std::move(found->damaged));
  return std::move(found->value);
}

Status StoragePersistTarget::write(const std::string& value) {
  return storage_->set(kKey, value);
}

Result<std::string> StoragePersistTarget::keepAside(const std::string& value) {
  const std::string key = std::string(kKey) + ".unreadable-" + std::to_string(nowMs_());
  if (Status kept = storage_->set(key, value); !kept) return Result<std::string>(kept.error());
  return (storage_->storageDir() / (platform::sanitizeKey(key) + ".json")).string();
}

}  // namespace vorlent::store
