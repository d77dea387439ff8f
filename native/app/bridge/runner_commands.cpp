/*
 * Starts collection runs on behalf of the page and lets it cancel them by id. `run_collection`
 * checks its arguments against the store, builds a run configuration and answers with a new run
 * id; the run itself begins on a later turn of the loop. From then on the page hears through
 * events: a progress feed passes on interim summaries, and one closing event carries the combined
 * result. The map of running cancellations links the two commands: an entry is added before the
 * run is posted and removed when it completes.
 */
#include "bridge/runner_commands.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "bridge/run_progress_feed.h"
#include "engine/run_outcome.h"
#include "model/id.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "store/secret_runtime_slice.h"

namespace vorlent::bridge {
namespace {

// The run as one: the page shows this summary and says this notice, nothing it works out itself.
// The results the progress events already brought are not sent again: on a run of thousands
// the page would read them all a second time at the very moment it draws the summary.
Json finishedEvent(const std::string& runId, const std::vector<engine::RunSummary>& summaries,
                   int iterations, std::size_t resultsHeld) {
  // With no combined summary the event still goes out, with null fields, so the page learns that
  // the run is over.
  const auto combined = engine::combineRunSummaries(summaries, iterations);
  if (!combined) {
    return Json{{"runId", runId}, {"summary", nullptr}, {"resultsFrom", 0}, {"notice", nullptr}};
  }
  const auto notice = engine::runNotice(*combined, iterations, static_cast<int>(summaries.size()));
  // The held count comes from the separate summaries, so it is capped to stay a valid start index:
  // 12 held against 10 combined results gives 10, and no result is sent again.
  const std::size_t from = std::min(resultsHeld, combined->results.size());
  return Json{{"runId", runId},
              {"summary", engine::toJson(*combined, from)},
              {"resultsFrom", from},
              {"notice", {{"level", notice.level}, {"text", notice.text}}}};
}

}  // namespace

RunnerCommands::RunnerCommands(store::Store& store, store::Executor& executor,
                               engine::SendFunction send, EventSink& events)
    : store_(store),
      executor_(executor),
      events_(events),
      runner_(store, executor, std::move(send)) {}

// The handlers and the posted run capture `this`, so this object must outlive both the table's use
// and any run in progress.
void RunnerCommands::registerCommands(CommandTable& table) {
  table.add("run_collection",
            {{"collectionId", ArgType::Text},
             {"environmentId", ArgType::Text, true},
             {"iterations", ArgType::Integer, true},
             {"delayMs", ArgType::Integer, true},
             {"stopOnError", ArgType::Boolean, true},
             {"runInParallel", ArgType::Boolean, true}},
            [this](const Args& args) -> Result<Json> {
              const auto& collections = store_.get<store::CollectionSlice>().state().collections;
              const std::string collectionId = args.text("collectionId");
              const auto found = std::find_if(collections.begin(), collections.end(),
                                              [&](const auto& c) { return c.id == collectionId; });
              if (found == collections.end()) {
                return Result<Json>::failure("Collection not found");
              }
              engine::RunConfig config;
              config.collection = *found;
              if (args.has("environmentId")) {
                const auto* environment = store::findEnvironment(
                    store_.get<store::EnvironmentSlice>().state(), args.text("environmentId"));
                if (environment == nullptr) return Result<Json>::failure("Environment not found");
                config.environment = *environment;
              }
              config.secrets =
                  engine::secretValuesFrom(store_.get<store::SecretRuntimeSlice>().state());
              // Clamped while still 64 bits wide, so the narrowing cast cannot overflow: 0 becomes
              // 1 and 500 becomes 100.
              config.iterations =
                  static_cast<int>(std::clamp<std::int64_t>(args.integer("iterations", 1), 1, 100));
              config.delayMs = std::max<std::int64_t>(0, args.integer("delayMs", 0));
              config.stopOnError = args.boolean("stopOnError");
              config.runInParallel = args.boolean("runInParallel");
              config.cancellation = std::make_shared<engine::RunCancellation>();
              const std::string runId = model::newId();
              // Must come before `config` is moved into the task below; it also lets `cancel_run`
              // reach a run that has not started yet.
              running_[runId] = config.cancellation;
              auto feed = std::make_shared<RunProgressFeed>(runId, executor_, events_);
              // Started on the next turn of the loop, so the page has the id before any event.
              executor_.post([this, runId, feed, config = std::move(config)] {
                runner_.runCollection(
                    config, [feed](const engine::RunSummary& summary) { feed->report(summary); },
                    [this, runId, feed,
                     iterations = config.iterations](std::vector<engine::RunSummary> summaries) {
                      // Stopped first, so a pending interval cannot send progress after the
                      // closing event. The feed's counts survive the stop: with two iterations of
                      // 10 results, of which 10 and 7 went out, `resultsHeld` gives 17.
                      feed->stop();
                      running_.erase(runId);
                      events_.emit("runner/finished", finishedEvent(runId, summaries, iterations,
                                                                    feed->resultsHeld(summaries)));
                    });
              });
              return Json{{"runId", runId}};
            });
  table.add("cancel_run", {{"runId", ArgType::Text}}, [this](const Args& args) {
    // An unknown or finished id is answered with null just like a successful cancel. The entry
    // stays until the run's completion callback erases it.
    if (const auto it = running_.find(args.text("runId")); it != running_.end()) {
      it->second->cancel();
    }
    return Result<Json>(Json(nullptr));
  });
}

}  // namespace vorlent::bridge
