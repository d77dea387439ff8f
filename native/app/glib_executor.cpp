/*
 * Queues tasks as one-shot sources on GLib's global default main context, where they run once that
 * loop turns. The returned handle shares a flag with the queued task; setting it makes the task be
 * skipped when its source fires.
 */
#include "glib_executor.h"

#include <glib.h>

namespace vorlent::app {
namespace {

struct Pending {
  std::function<void()> task;
  std::shared_ptr<std::atomic<bool>> cancelled;
};

gboolean runPending(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (!pending->cancelled->load()) pending->task();
  return G_SOURCE_REMOVE;
}

void freePending(gpointer data) { delete static_cast<Pending*>(data); }

}  // namespace

void GlibExecutor::post(std::function<void()> task) {
  postDelayed(std::chrono::milliseconds(0), std::move(task));
}

store::TimerHandle GlibExecutor::postDelayed(std::chrono::milliseconds delay,
                                             std::function<void()> task) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  auto* pending = new Pending{std::move(task), cancelled};
  GSource* source = delay.count() <= 0 ? g_idle_source_new()
                                       : g_timeout_source_new(static_cast<guint>(delay.count()));
  // Idle sources default to a lower priority than timeouts; this puts both kinds on the same
  // level, so busy timers do not starve posted tasks.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runPending, pending, freePending);
  g_source_attach(source, g_main_context_default());
  // The context holds its own reference until the source is done, and then freePending deletes the
  // task, run or skipped.
  g_source_unref(source);
  return store::TimerHandle(cancelled);
}

}  // namespace vorlent::app
