#include "store/ui_mirror.h"

namespace vorlent::store {

UiMirror::UiMirror(const Store& store) : store_(store), tracker_(store) {}

Json UiMirror::snapshot() {
  // Nothing is marked as published here: a change still waiting for its event must reach the
  // other open pages; this page ignores it by its revision.
  Json revisions = Json::object();
  for (const auto& slice : store_.slices()) revisions[std::string(slice->key())] = slice->revision();
  return Json{{"state", store_.snapshot()}, {"revisions", std::move(revisions)}};
}

Json UiMirror::takeChanges() {
  const auto changed = tracker_.takeChanged(store_);
  if (changed.empty()) return nullptr;
  Json slices = Json::object();
  Json revisions = Json::object();
  for (const auto& key : changed) {
    const SliceBase* slice = store_.find(key);
    slices[key] = slice->toJson();
    revisions[key] = slice->revision();
  }
  return Json{{"slices", std::move(slices)}, {"revisions", std::move(revisions)}};
}

}  // namespace vorlent::store
