#include "store/ui_mirror.h"

#include <utility>

namespace vorlent::store {

UiMirror::UiMirror(const Store& store) : store_(store), tracker_(store) {}

void UiMirror::derive(std::string key, std::string fromSlice, std::function<Json()> compute) {
  derived_.push_back({std::move(key), std::move(fromSlice), std::move(compute)});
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
    const SliceBase* source = store_.find(entry.fromSlice);
    if (source == nullptr) continue;
    state[entry.key] = entry.compute();
    revisions[entry.key] = source->revision();
  }
  state["_persist"] = store_.persistMarker();
  return Json{{"state", std::move(state)}, {"revisions", std::move(revisions)}};
}

Json UiMirror::takeChanges() {
  const auto changed = tracker_.takeChanged(store_);
  if (changed.empty()) return nullptr;
  Json slices = Json::object();
  Json revisions = Json::object();
  for (const auto& key : changed) {
    const SliceBase* slice = store_.find(key);
    slices[key] = slice->mirrorJson();
    revisions[key] = slice->revision();
    for (const auto& entry : derived_) {
      if (entry.fromSlice != key) continue;
      slices[entry.key] = entry.compute();
      revisions[entry.key] = slice->revision();
    }
  }
  return Json{{"slices", std::move(slices)}, {"revisions", std::move(revisions)}};
}

}  // namespace vorlent::store
