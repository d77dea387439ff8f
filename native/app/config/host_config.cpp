/*
 * Supplies the fixed settings the shells start with, and a helper that runs a piece of work on a
 * thread with a larger stack. Both report trouble through the returned result, so the caller has
 * to test it before going on.
 */
#include "config/host_config.h"

#include <pthread.h>

#include "assets/asset_catalog.h"
#include "platform/app_paths.h"

namespace vorlent::config {
namespace {

constexpr std::size_t kConfigStackBytes = 8U * 1024U * 1024U;

// The page may only talk to its own origin and the bridge; it may still fetch any http(s) URL
// itself (the request editor's own previews), and run no plugins or framing.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self' vorlent:; "
    "img-src 'self' data: https:; "
    "connect-src 'self' vorlent: http://localhost:* http://127.0.0.1:* https: http:; "
    "style-src 'self' 'unsafe-inline'; "
    "script-src 'self' 'unsafe-eval'; "
    "object-src 'none'; "
    "frame-ancestors 'none'";

// Adapts the std::function to the plain function pointer that pthread_create takes. The work must
// not let an exception escape, since that would end the process.
void* runWork(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

Result<HostConfig> buildHostConfig() {
  HostConfig config;
  config.productName = "Vorlent";
  config.version = "0.5.0";
  config.identifier = std::string(platform::kAppIdentifier);
  config.window = WindowConfig{"main", "Vorlent", "index.html", 1200, 800};
  config.contentSecurityPolicy = kContentSecurityPolicy;
  config.assetScheme = "vorlent";
  const auto entry = assets::resolveAsset("/" + config.window.entryPage);
  // A lookup that fell back to the entry page counts as a miss too, because the file asked for by
  // name was not found.
  if (entry.asset == nullptr || entry.fellBackToEntry) {
    return Result<HostConfig>::failure("the entry page " + config.window.entryPage +
                                       " is not among the embedded front-end files");
  }
  return config;
}

Status runOnLargeStack(const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    return Status::failure("unable to create thread with 8MiB stack");
  }
  pthread_t thread;
  // The && chain creates the thread only once the stack size is accepted, so the work never runs
  // on a smaller stack.
  const bool created = pthread_attr_setstacksize(&attr, kConfigStackBytes) == 0 &&
                       pthread_create(&thread, &attr, runWork,
                                      const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return Status::failure("unable to create thread with 8MiB stack");
  // The thread holds just a pointer to the caller's function object, so this wait also keeps that
  // object alive while it is in use.
  pthread_join(thread, nullptr);
  return okStatus();
}

}  // namespace vorlent::config
