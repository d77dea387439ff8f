#pragma once
// Secret values in the desktop's Secret Service keyring, one item per key, when one answers.
#include <memory>

#include "common/result.h"
#include "secrets/secret_vault.h"

namespace vorlent::app {

// The keyring, after checking that a Secret Service is running on the session bus; fails
// within about a second when none answers (no session bus, no keyring daemon), so the caller can
// fall back to the file.
Result<std::unique_ptr<secrets::SecretVault>> openKeyringVault();

}  // namespace vorlent::app
