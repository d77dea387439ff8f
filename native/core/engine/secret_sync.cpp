/*
 * Loads the vault into the store once asked to, then reacts to store actions by writing changes
 * back. A revision number filters out actions that left the secrets alone. Saves follow the
 * slice's modified keys, while removals come from comparing the stored keys with the slice.
 */
#include "engine/secret_sync.h"

#include <utility>

#include "store/secret_runtime_slice.h"

namespace vorlent::engine {

SecretSync::SecretSync(store::Store& store, secrets::SecretVault& vault, Notify notify)
    : store_(store), vault_(vault), notify_(std::move(notify)) {
  seenRevision_ = store_.get<store::SecretRuntimeSlice>().revision();
  store_.subscribe([this](const store::Action&) { onAction(); });
}

Status SecretSync::hydrate() {
  auto loaded = vault_.loadAll();
  if (!loaded) {
    if (notify_) {
      notify_("error", "Secret values could not be loaded from " + vault_.describe() + ": " +
                           loaded.message());
    }
    return loaded.error();
  }
  store::Json payload = store::Json::object();
  // Rebuilt before the dispatch: a key left over from an earlier load would look dropped to the
  // listener and be removed from the vault.
  stored_.clear();
  for (const auto& [key, value] : *loaded) {
    payload[key] = value;
    stored_.insert(key);
  }
  store_.dispatch(store::Action("secretRuntime/hydrateSecrets", std::move(payload)));
  return okStatus();
}

void SecretSync::onAction() {
  const auto& runtime = store_.get<store::SecretRuntimeSlice>();
  if (runtime.revision() == seenRevision_) return;
  // Noted before the dispatch below, which can bring control back here. After a failure the keys
  // stay marked, and the next revision change tries them again.
  seenRevision_ = runtime.revision();
  const bool saved = writeThrough();
  if (saved && !runtime.state().modifiedKeys.empty()) {
    store_.dispatch(store::Action("secretRuntime/markSecretsAsSaved", store::Json()));
  }
}

bool SecretSync::writeThrough() {
  const store::SecretRuntimeState& state = store_.get<store::SecretRuntimeSlice>().state();
  std::string failure;
  for (const std::string& key : state.modifiedKeys) {
    const std::string* value = state.find(key);
    // A marked key without a value was dropped; the second loop deals with it.
    if (value == nullptr) continue;
    if (Status saved = vault_.save(key, *value); saved) {
      stored_.insert(key);
    } else if (failure.empty()) {
      failure = saved.message();
    }
  }
  for (auto it = stored_.begin(); it != stored_.end();) {
    if (state.find(*it) != nullptr) {
      ++it;
      continue;
    }
    if (Status removed = vault_.remove(*it); removed) {
      it = stored_.erase(it);
    } else {
      // The key stays in the set, so a later pass tries the removal again.
      if (failure.empty()) failure = removed.message();
      ++it;
    }
  }
  // One notice per run of failures: every later action would repeat it.
  if (!failure.empty() && !failing_ && notify_) {
    notify_("error", "Secret values could not be saved to " + vault_.describe() + ": " + failure);
  }
  // Success clears the flag: fail, fail, succeed, fail gives two notices.
  failing_ = !failure.empty();
  return failure.empty();
}

}  // namespace vorlent::engine
