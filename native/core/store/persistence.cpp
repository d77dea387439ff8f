/*
 * Saves a fixed set of slices as one JSON record and reads it back at start. restore() comes
 * first, then markRestoreComplete() opens the gate; from then on a store change marks the record
 * dirty and posts one task, which builds the text and passes it to the target or the background
 * writer. A record that could neither be read nor copied aside sets blocked_, which keeps the gate
 * shut for the rest of the run.
 */
#include "store/persistence.h"

#include <stdexcept>

namespace vorlent::store {
namespace {

constexpr const char* kPersistMarkerText = R"({"version":-1,"rehydrated":true})";

// The sync state is about this run only: a sync that was running, or an autosave error, must
// not survive a restart.
void outbound(const std::string& key, Json& state) {
  if (key == "workspaceSync" && state.is_object()) state.erase("syncInProgress");
}

void inbound(const std::string& key, Json& state) {
  if (key == "workspaceSync" && state.is_object()) {
    // Set even when the record lacks them: outbound() leaves syncInProgress out, so the slice
    // would otherwise find no value for it.
    state["syncInProgress"] = false;
    state["autosaveState"] = "CLEAN";
    state["autosaveError"] = nullptr;
  }
}

}  // namespace

const std::vector<std::string>& Persistence::persistedKeys() {
  static const std::vector<std::string> keys{
      "request",   "environment", "collection",    "ui",     "history", "favorites",
      "cookieJar", "recents",     "workspaceSync", "openapi"};
  return keys;
}

Persistence::Persistence(Store& store, std::shared_ptr<PersistTarget> target, Executor& executor,
                         Notify notify)
    : store_(store),
      target_(std::move(target)),
      executor_(executor),
      notify_(std::move(notify)),
      cache_(persistedKeys().size()) {
  // This callback and the task posted by onChange() both hold `this`, so the object has to outlive
  // any use of them.
  store_.subscribe([this](const Action&) { onChange(); });
}

RestoreOutcome Persistence::restore() {
  auto stored = target_->read();
  if (!stored) {
    // The value may be fine and only unreachable now: never risk overwriting it.
    if (notify_) {
      notify_("error", "Your saved data could not be read (" + stored.message() +
                           "). Changes made now will not be saved until Vorlent restarts.");
    }
    blocked_ = true;
    store_.setRehydrated(true);
    return RestoreOutcome::ReadFailed;
  }
  if (!stored->has_value()) {
    store_.setRehydrated(true);
    return RestoreOutcome::Empty;
  }

  const std::string& text = **stored;
  Json outer = Json::parse(text, nullptr, false);
  const bool wholeRecordDamaged = outer.is_discarded() || !outer.is_object();
  bool damaged = wholeRecordDamaged;
  std::vector<std::pair<SliceBase*, Json>> restored;
  if (!damaged) {
    for (const auto& key : persistedKeys()) {
      auto it = outer.find(key);
      // A missing key is not damage; the slice simply keeps the state it has.
      if (it == outer.end()) continue;
      SliceBase* slice = store_.find(key);
      if (slice == nullptr) continue;
      // Each slice is stored as JSON text inside a string, hence the second parse, which yields a
      // discarded value instead of throwing. A bad slice is noted and passed over, so the others
      // are still restored.
      Json state = it->is_string() ? Json::parse(it->get<std::string>(), nullptr, false) : Json();
      if (state.is_discarded() || !it->is_string()) {
        damaged = true;
        continue;
      }
      inbound(key, state);
      restored.emplace_back(slice, std::move(state));
    }
  }

  for (auto& [slice, state] : restored) {
    // The order of the test matters: a slice already changed by an action is not offered its
    // stored state, so that state cannot count as damage here.
    if (slice->untouched() && !slice->restoreFrom(state)) damaged = true;
  }

  if (damaged) {
    // The copy covers the whole record even if one slice is bad, because the next write replaces
    // all of it.
    auto kept = target_->keepAside(text);
    if (!kept) {
      // Without a safe copy the damaged value must stay where it is: keep the gate shut.
      if (notify_) {
        notify_("error", "Your saved data is damaged and could not be copied aside (" +
                             kept.message() + "). Changes made now will not be saved.");
      }
      blocked_ = true;
      store_.setRehydrated(true);
      return RestoreOutcome::ReadFailed;
    }
    if (notify_) {
      notify_("warning", wholeRecordDamaged
                             ? "Your saved data could not be read and was kept aside in " + *kept +
                                   ". Vorlent starts without it."
                             : "Some saved data could not be read and was kept aside in " + *kept +
                                   ". Everything else was restored.");
    }
    store_.setRehydrated(true);
    return RestoreOutcome::Unreadable;
  }
  store_.setRehydrated(true);
  return RestoreOutcome::Restored;
}

void Persistence::markRestoreComplete() {
  gateOpen_ = !blocked_;
  // Changes made before the gate opened only set dirty_; this schedules their write.
  if (dirty_) onChange();
}

void Persistence::onChange() {
  dirty_ = true;
  if (!gateOpen_ || writeScheduled_) return;
  // Three changes before the executor gets to the task lead to one post and one write. The flag is
  // cleared when the task starts, so a later change posts a new one.
  writeScheduled_ = true;
  executor_.post([this] {
    writeScheduled_ = false;
    (void)writeNow();
  });
}

void Persistence::writeInBackground() {
  if (writer_) return;
  // The lambda holds its own share of the target and not `this`, so the writer thread keeps the
  // target alive.
  writer_ = std::make_unique<BackgroundWriter>(
      [target = target_](const std::string& text) { return target->write(text); });
}

Status Persistence::flush() {
  if (!gateOpen_) return Status::failure("the saved state has not been restored yet");
  Status built = writeNow();
  if (!writer_) return built;
  // With a writer, writeNow() reports only that the text was handed over; drain() brings the real
  // result. On failure dirty_ is set again, because writeNow() had already cleared it.
  Status written = writer_->drain();
  if (!written) dirty_ = true;
  return written;
}

Status Persistence::writeNow() {
  if (!gateOpen_ || !dirty_) return okStatus();
  dirty_ = false;
  const auto& keys = persistedKeys();
  std::string out = "{";
  bool first = true;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const SliceBase* slice = store_.find(keys[i]);
    Cached& cached = cache_[i];
    if (slice == nullptr) {
      cached.present = false;
      continue;
    }
    // If one of ten slices changed, one is serialised and the other nine reuse their cached text.
    // The revision is stored only after success, so a slice that failed is tried again at the next
    // write.
    if (!cached.present || cached.revision != slice->revision()) {
      try {
        Json state = slice->toJson();
        outbound(keys[i], state);
        // The inner dump gives the slice's text, replacing ill-formed UTF-8 instead of throwing;
        // the outer one quotes it, so {"a":1} becomes "{\"a\":1}".
        cached.quoted = Json(state.dump(-1, ' ', false, Json::error_handler_t::replace)).dump();
        cached.revision = slice->revision();
        cached.present = true;
        ++serialisations_;
      } catch (const std::exception&) {
        continue;  // a slice that cannot be serialised is skipped; the others are still saved
      }
    }
    if (!first) out += ',';
    first = false;
    out += Json(keys[i]).dump();
    out += ':';
    out += cached.quoted;
  }
  if (!first) out += ',';
  // Not among persistedKeys(), so restore() passes over it.
  out += "\"_persist\":";
  out += Json(kPersistMarkerText).dump();
  out += '}';
  ++writes_;
  if (writer_) {
    // A failed background write is retried with the next change, which writes everything.
    writer_->submit(std::move(out));
    return okStatus();
  }
  Status written = target_->write(out);
  if (!written) dirty_ = true;  // the next change writes the whole record again
  return written;
}

}  // namespace vorlent::store
