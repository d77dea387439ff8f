#pragma once

// The entries the page's state carries beside the slices, registered in one place so every
// mirror of the store (the bridge's, the contract tests') derives the same ones.
#include "store/store.h"
#include "store/ui_mirror.h"

namespace vorlent::engine {

// `requestView`, `collectionView` and `environmentView`, each for the slices the store has.
void deriveViews(store::UiMirror& mirror, const store::Store& store);

}  // namespace vorlent::engine
