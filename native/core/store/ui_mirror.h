#pragma once

#include "store/store.h"

namespace vorlent::store {

// What the page's read-only copy of the state needs: a full snapshot once, then the slices
// that changed after each batch of dispatches, each with its revision so a page that hears of
// a change twice (reply and event) applies it once.
class UiMirror {
 public:
  explicit UiMirror(const Store& store);

  // {"state": <snapshot>, "revisions": {slice: n}}.
  Json snapshot();

  // {"slices": {key: state}, "revisions": {key: n}} for slices changed since the last call, or
  // null when nothing changed.
  Json takeChanges();

 private:
  const Store& store_;
  RevisionTracker tracker_;
};

}  // namespace vorlent::store
