#pragma once

#include "bridge/command_table.h"
#include "store/store.h"

namespace vorlent::bridge {

// The edited request as a cURL command and as the request preview, both resolved against the
// active environment (secret values included: the command is meant to be run as it is).
//   `curl_current_request` ({multiline?}) → text; fails with "URL is required ..." without a URL
//   `request_preview` ({}) → the preview record, sensitive values masked
class CurlCommands {
 public:
  explicit CurlCommands(const store::Store& store) : store_(store) {}

  // The table must not outlive this object.
  void registerCommands(CommandTable& table);

 private:
  const store::Store& store_;
};

}  // namespace vorlent::bridge
