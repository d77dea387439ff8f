/*
 * Stores secrets as items in the desktop keyring through libsecret, after a quick check on the
 * session bus that a keyring service is running. openKeyringVault makes that check and hands out
 * the vault; a load, save or remove then blocks its caller while libsecret talks to the service.
 * The vault keeps no state between calls: each operation makes its own Deadline, whose timer
 * thread can cancel the libsecret call through a shared GCancellable. Errors come back as GError
 * objects, which take turns into messages and frees.
 */
#include "secrets/keyring_vault.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace vorlent::app {
namespace {

constexpr gint kProbeTimeoutMs = 1000;
// Each keyring call may wait on an unlock prompt; beyond this a call is given up.
constexpr int kCallTimeoutSeconds = 30;
constexpr const char* kServiceName = "org.freedesktop.secrets";

// Built once and kept for the life of the process, so the returned pointer stays valid. The braces
// zero the unused attribute slots, and libsecret stops at the first slot without a name. With
// SECRET_SCHEMA_NONE the schema name takes part in matching, so changing it would hide items
// already stored.
const SecretSchema* schema() {
  static const SecretSchema value = [] {
    SecretSchema s{};
    s.name = "com.kestrine.app.dev.secret";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "key";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &value;
}

// Takes ownership of a GError and turns it into a message.
std::string take(GError* error, const char* fallback) {
  if (error == nullptr) return fallback;
  std::string message = error->message != nullptr ? error->message : fallback;
  g_error_free(error);
  return message;
}

// Cancels the calls of one operation once they have run too long. The synchronous calls run
// a main loop of their own, so the timer lives on a thread of its own.
class Deadline {
 public:
  Deadline() : cancellable_(g_cancellable_new()) {
    timer_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      // wait_for returns finished_, so false means the time ran out with the operation still
      // going. The predicate also covers a Deadline that ends before this thread starts waiting,
      // when the notification finds nobody.
      if (!done_.wait_for(lock, std::chrono::seconds(kCallTimeoutSeconds),
                          [this] { return finished_; })) {
        g_cancellable_cancel(cancellable_);
      }
    });
  }
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    // Joined before the unref, because the thread may be inside g_cancellable_cancel at this
    // moment.
    timer_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  [[nodiscard]] GCancellable* get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread timer_;
};

class KeyringSecretVault : public secrets::SecretVault {
 public:
  Result<std::map<std::string, std::string>> loadAll() override {
    // One deadline covers the search and all the reads: if the search takes 25 seconds, the reads
    // share the remaining 5.
    Deadline deadline;
    GError* error = nullptr;
    GList* items = secret_password_search_sync(
        schema(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                       SECRET_SEARCH_LOAD_SECRETS),
        deadline.get(), &error, nullptr);
    if (error != nullptr) return Error{take(error, "keyring search failed"), {}};
    std::map<std::string, std::string> values;
    std::string failure;
    for (GList* it = items; it != nullptr; it = it->next) {
      auto* item = static_cast<SecretRetrievable*>(it->data);
      GHashTable* attributes = secret_retrievable_get_attributes(item);
      const auto* key = static_cast<const char*>(g_hash_table_lookup(attributes, "key"));
      GError* readError = nullptr;
      SecretValue* secret =
          secret_retrievable_retrieve_secret_sync(item, deadline.get(), &readError);
      if (readError != nullptr) {
        // A failed read does not end the loop; the first message is kept in case nothing can be
        // read.
        std::string message = take(readError, "read failed");
        if (failure.empty()) failure = std::move(message);
      }
      if (key != nullptr && secret != nullptr) {
        const char* text = secret_value_get_text(secret);
        // emplace copies the key and text, which belong to objects released below, and keeps the
        // first value if two items carry the same key.
        if (text != nullptr) values.emplace(key, text);
      }
      if (secret != nullptr) secret_value_unref(secret);
      g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);
    // If one of three items fails, the other two are returned as a success; if the only item
    // fails, its message is the result. An empty keyring gives an empty map, not an error.
    if (!failure.empty() && values.empty()) return Error{failure, {}};
    return values;
  }

  Status save(const std::string& key, const std::string& value) override {
    Deadline deadline;
    GError* error = nullptr;
    const std::string label = "Vorlent secret " + key;
    // libsecret updates an item whose attributes match, so saving a key twice leaves one item.
    // Lookups go by the key attribute; the label is only for display.
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                                       label.c_str(), value.c_str(), deadline.get(),
                                                       &error, "key", key.c_str(), nullptr);
    if (!stored || error != nullptr) return Error{take(error, "keyring store failed"), {}};
    return okStatus();
  }

  Status remove(const std::string& key) override {
    Deadline deadline;
    GError* error = nullptr;
    // FALSE without an error means there was nothing to remove.
    secret_password_clear_sync(schema(), deadline.get(), &error, "key", key.c_str(), nullptr);
    if (error != nullptr) return Error{take(error, "keyring clear failed"), {}};
    return okStatus();
  }

  [[nodiscard]] std::string describe() const override { return "the desktop keyring"; }
};

}  // namespace

Result<std::unique_ptr<secrets::SecretVault>> openKeyringVault() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return Error{take(error, "no session bus"), {}};
  // Asked of the bus itself, which answers at once; starting a keyring daemon on demand could
  // take long or prompt, so only a running one counts.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kServiceName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kProbeTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) return Error{take(error, "the session bus did not answer"), {}};
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  // A running service may still be locked; unlocking is left to the vault's own calls.
  if (!owned) return Error{"no Secret Service is running", {}};
  return std::unique_ptr<secrets::SecretVault>(std::make_unique<KeyringSecretVault>());
}

}  // namespace vorlent::app
