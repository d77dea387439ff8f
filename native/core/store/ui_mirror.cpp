/*
 * Turns the store's slices into the JSON a page holds: snapshot() gives all of them, takeChanges()
 * what moved since its previous call. Both walk the slices first and the derived entries after,
 * and both leave out a derived entry with a source slice the store lacks. takeChanges() advances
 * the tracker and the record of sent bulk members, so a result that is dropped is not offered
 * again; snapshot() touches neither.
 */
#include "store/ui_mirror.h"

#include <algorithm>
#include <utility>

namespace vorlent::store {

UiMirror::UiMirror(const Store& store) : store_(store), tracker_(store) {}

void UiMirror::derive(std::string key, std::string fromSlice, std::function<Json()> compute) {
  derive(std::move(key), std::vector<std::string>{std::move(fromSlice)}, std::move(compute));
}

void UiMirror::derive(std::string key, std::vector<std::string> fromSlices,
                      std::function<Json()> compute) {
  derived_.push_back({std::move(key), std::move(fromSlices), std::move(compute)});
}

std::optional<std::uint64_t> UiMirror::revisionOf(const Derived& entry) const {
  // Sources at revisions 4 and 7 give 11; when the first moves to 5 the sum is 12, so the page
  // sees a newer entry.
  std::uint64_t sum = 0;
  for (const auto& key : entry.fromSlices) {
    const SliceBase* source = store_.find(key);
    if (source == nullptr) return std::nullopt;
    sum += source->revision();
  }
  return sum;
}

Json UiMirror::snapshot() {
  // Nothing is marked as published here: a change still waiting for its event must reach the
  // other open pages; this page ignores it by its revision.
  Json state = Json::object();
  Json revisions = Json::object();
  for (const auto& slice : store_.slices()) {
    const std::string key(slice->key());
    state[key] = slice->mirrorJson();
    revisions[key] = slice->revision();
  }
  for (const auto& entry : derived_) {
    const auto revision = revisionOf(entry);
    if (!revision) continue;
    state[entry.key] = entry.compute();
    revisions[entry.key] = *revision;
  }
  state["_persist"] = store_.persistMarker();
  return Json{{"state", std::move(state)}, {"revisions", std::move(revisions)}};
}

Json UiMirror::takeChanges() {
  const auto changed = tracker_.takeChanged(store_);
  if (changed.empty()) return nullptr;
  Json slices = Json::object();
  Json members = Json::object();
  Json bases = Json::object();
  Json revisions = Json::object();
  for (const auto& key : changed) {
    const SliceBase* slice = store_.find(key);
    revisions[key] = slice->revision();
    if (const auto bulk = slice->bulkMember()) {
      auto sent = sentBulk_.find(key);
      // Sent in full at revision 5 with bulk version 2, a slice now at revision 8 with version
      // still 2 goes out without its bulk member and with base 5. The record is left at 5, since
      // that is the revision at which the page last got the bulk member.
      if (sent != sentBulk_.end() && sent->second.version == bulk->version) {
        members[key] = slice->mirrorJsonWithoutBulk();
        bases[key] = sent->second.revision;
        continue;
      }
      sentBulk_[key] = {bulk->version, slice->revision()};
    }
    slices[key] = slice->mirrorJson();
  }
  // After the slices, and once each however many of its sources changed.
  for (const auto& entry : derived_) {
    const bool touched = std::any_of(
        entry.fromSlices.begin(), entry.fromSlices.end(), [&changed](const std::string& key) {
          return std::find(changed.begin(), changed.end(), key) != changed.end();
        });
    if (!touched) continue;
    const auto revision = revisionOf(entry);
    if (!revision) continue;
    slices[entry.key] = entry.compute();
    revisions[entry.key] = *revision;
  }
  Json out{{"slices", std::move(slices)}, {"revisions", std::move(revisions)}};
  if (!members.empty()) {
    out["members"] = std::move(members);
    out["bases"] = std::move(bases);
  }
  return out;
}

}  // namespace vorlent::store
