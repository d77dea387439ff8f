#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/command_table.h"
#include "bridge/event_sink.h"
#include "common/result.h"
#include "config/host_config.h"
#include "serve/access_guard.h"

namespace vorlent::serve {

// Keeps a file posted to /api/upload as its bytes; answers what the page gets back.
using UploadHandler =
    std::function<Result<nlohmann::ordered_json>(std::string_view name, std::string_view bytes)>;

struct ServeOptions {
  std::string address = "127.0.0.1";
  unsigned port = 0;  // 0 picks a free port
  std::int64_t maxBodyBytes = kMaxRequestBodyBytes;
  UploadHandler upload;  // none: /api/upload is not found
};

// `vorlent serve`: the embedded UI and the command table over HTTP for any local browser, with
// host events as server-sent events. Runs on the thread's default GLib main context.
class ServeServer : public bridge::EventSink {
 public:
  ServeServer(const bridge::CommandTable& commands, const config::HostConfig& config);
  ~ServeServer() override;
  ServeServer(const ServeServer&) = delete;
  ServeServer& operator=(const ServeServer&) = delete;

  // Binds and starts listening; answers the URL to open (it carries the access token).
  Result<std::string> start(const ServeOptions& options);

  void emit(std::string_view event, const nlohmann::ordered_json& payload) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorlent::serve
