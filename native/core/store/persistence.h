#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "store/background_writer.h"
#include "store/executor.h"
#include "store/store.h"

namespace vorlent::store {

// Where the persisted root record lives (the `persist:root` key of the host's storage).
class PersistTarget {
 public:
  virtual ~PersistTarget() = default;
  virtual Result<std::optional<std::string>> read() = 0;
  virtual Status write(const std::string& value) = 0;
  // Keeps an unreadable stored value somewhere safe before it is replaced; answers where.
  virtual Result<std::string> keepAside(const std::string& value) = 0;
};

enum class RestoreOutcome { Empty, Restored, Unreadable, ReadFailed };

// Tells the user something once (the shells turn it into a notification event).
using Notify = std::function<void(const std::string& level, const std::string& message)>;

// Keeps the persisted slices in the storage record, as one JSON object whose members are the
// slices' own JSON texts plus `_persist`. Only slices whose revision moved are serialised again,
// writes of one batch are coalesced, and nothing is written before the restore is complete.
class Persistence {
 public:
  Persistence(Store& store, std::shared_ptr<PersistTarget> target, Executor& executor,
              Notify notify = {});

  // Reads the stored record and merges it one level deep: a slice already changed by an action
  // keeps its state. Marks the store rehydrated.
  RestoreOutcome restore();

  // Opens the write gate; from now on changes are written.
  void markRestoreComplete();

  // From now on the record is handed to a writer thread instead of being written on the
  // executor: the state thread only builds the text. Call before the gate opens.
  void writeInBackground();

  // Writes every pending change now and waits for it to be on disk.
  Status flush();

  [[nodiscard]] std::size_t writeCount() const { return writes_; }
  [[nodiscard]] std::size_t serialiseCount() const { return serialisations_; }

  // The persisted slices' keys, in the stored order.
  static const std::vector<std::string>& persistedKeys();

 private:
  struct Cached {
    std::uint64_t revision = 0;
    bool present = false;
    std::string quoted;  // the slice's JSON text as a JSON string literal
  };

  void onChange();
  Status writeNow();

  Store& store_;
  std::shared_ptr<PersistTarget> target_;
  Executor& executor_;
  Notify notify_;
  bool gateOpen_ = false;
  bool blocked_ = false;  // the stored value could not be read or kept safe: never overwrite it
  bool writeScheduled_ = false;
  bool dirty_ = false;
  std::vector<Cached> cache_;  // by index into persistedKeys()
  std::size_t writes_ = 0;
  std::size_t serialisations_ = 0;
  std::unique_ptr<BackgroundWriter> writer_;  // last: its thread stops before the rest goes
};

}  // namespace vorlent::store
