#pragma once
// Keeps the `secretRuntime` slice and a vault in step: values are loaded at start and every
// value set, changed or dropped afterwards is written through.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "common/result.h"
#include "secrets/secret_vault.h"
#include "store/store.h"

namespace vorlent::engine {

class SecretSync {
 public:
  // (level, message); messages name the vault and the failure, never a key's value.
  using Notify = std::function<void(const std::string& level, const std::string& message)>;

  // Listens to the store from now on; both must outlive this object.
  SecretSync(store::Store& store, secrets::SecretVault& vault, Notify notify = {});

  // Replaces the slice's values with the vault's (`secretRuntime/hydrateSecrets`). A vault
  // that cannot be read leaves the slice as it is and is reported.
  Status hydrate();

 private:
  void onAction();
  // Writes the marked values, drops the keys that went away; whether all of it worked.
  bool writeThrough();

  store::Store& store_;
  secrets::SecretVault& vault_;
  Notify notify_;
  std::uint64_t seenRevision_ = 0;
  // Keys the vault holds as far as this object knows.
  std::set<std::string> stored_;
  bool failing_ = false;
};

}  // namespace vorlent::engine
