#pragma once
// A platform header that reaches up into the store: the layer check must refuse it.
#include "store/store.h"
