/*
 * Turns OpenAPI and Swagger documents, given as pasted text, a file or a URL, into stored indexes,
 * and answers searches and request rendering over them. The store is read and changed on its own
 * thread; loading, parsing and searching go to workers. An import passes from the source through a
 * preview to an index file, then the cache, and last a dispatch posted back to the store. Preview
 * and import share one kept result, matched by a key over their arguments.
 */
#include "bridge/spec_commands.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "model/request.h"
#include "specs/operation_render.h"
#include "specs/operation_search.h"
#include "specs/quick_convert.h"
#include "specs/spec_import.h"
#include "specs/spec_pipeline.h"
#include "store/openapi_slice.h"

namespace vorlent::bridge {
namespace {

// Shared by `spec_preview` and `spec_import`, so both take the same arguments and their keys can
// match. Only `from` is required here; loadSource checks what the chosen source needs.
const std::vector<ArgSpec>& sourceArgs() {
  static const std::vector<ArgSpec> args = {{"from", ArgType::Text},
                                            {"text", ArgType::Text, true},
                                            {"path", ArgType::Text, true},
                                            {"url", ArgType::Text, true},
                                            {"displayName", ArgType::Text, true},
                                            {"convertSwagger", ArgType::Boolean, true}};
  return args;
}

// The document the arguments name, read or fetched (blocking).
Result<specs::SpecText> loadSource(const Args& args, transport::Transport& transport) {
  std::string from = args.text("from");
  if (from == "paste") return specs::pastedSpec(args.has("text") ? args.text("text") : "");
  if (from == "file") {
    if (!args.has("path")) return Result<specs::SpecText>::failure("Failed to select file");
    return specs::readSpecFile(args.text("path"));
  }
  if (from == "url")
    return specs::fetchSpecFromUrl(transport, args.has("url") ? args.text("url") : "");
  return Result<specs::SpecText>::failure("Unknown source: " + from);
}

// What makes a preview valid for an import: the same arguments and, for a file, the same size
// and change time. A URL is fetched again, since what it serves may have changed.
std::optional<std::string> previewKey(const Args& args) {
  const std::string from = args.text("from");
  // Line breaks part the fields: pasted text "abc" with no display name gives "paste\n\n\nabc",
  // and with conversion "paste\n\nswagger\nabc". Conversion counts because it changes which
  // preview is built.
  std::string key = from + '\n' + (args.has("displayName") ? args.text("displayName") : "") + '\n' +
                    (args.boolean("convertSwagger") ? "swagger" : "") + '\n';
  if (from == "paste") return key + (args.has("text") ? args.text("text") : "");
  // Without a key nothing can match: such a preview is not kept, and its import loads the document
  // again.
  if (from != "file" || !args.has("path")) return std::nullopt;
  const std::filesystem::path path = args.text("path");
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto changed = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // For a file of 120 bytes the key ends in the path, 120 and the tick count of its change time,
  // so an edit that alters size or time misses the kept preview.
  return key + path.string() + '\n' + std::to_string(size) + '\n' +
         std::to_string(changed.time_since_epoch().count());
}

// An empty display name counts as none and leaves the option unset. A requested Swagger conversion
// takes precedence; otherwise previewSpec is also told whether the text was pasted.
specs::ImportPreview preview(const Args& args, const specs::SpecText& source) {
  specs::PreviewOptions options;
  if (args.has("displayName") && !args.text("displayName").empty()) {
    options.displayName = args.text("displayName");
  }
  if (args.boolean("convertSwagger")) return specs::previewConvertedSwagger(source, options);
  return specs::previewSpec(source, source.source.type == "paste", options);
}

Json summaryJson(const model::SpecSummary& summary) {
  Json json;
  model::to_json(json, summary);
  return json;
}

}  // namespace

SpecCommands::SpecCommands(store::Store& store, store::Executor& executor,
                           transport::Transport& transport, std::filesystem::path dataDir)
    : store_(store),
      executor_(executor),
      transport_(transport),
      dataDir_(std::move(dataDir)),
      cache_(dataDir_) {}

// Clearing the flag first turns store tasks that have not run yet into no-ops. The joins must
// finish before any member is destroyed, since workers use cache_, transport_ and the kept preview
// through `this`.
SpecCommands::~SpecCommands() {
  *alive_ = false;
  std::vector<Worker> workers;
  {
    std::lock_guard lock(workersMutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

// Starts one thread per call, with no upper limit, after clearing away those that have finished.
// `work` must own whatever it needs from its handler, which may have returned before it runs.
void SpecCommands::runOffThread(std::function<void()> work) {
  std::lock_guard lock(workersMutex_);
  // Finished threads keep their resources until joined; searches come per keystroke.
  std::erase_if(workers_, [](Worker& worker) {
    // A thread still at work is left alone, so no caller waits for another's job. The join must
    // come before the removal: destroying or assigning over a joinable std::thread ends the
    // program.
    if (!worker.done->load()) return false;
    worker.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), done] {
    try {
      work();
    } catch (...) {
      // Handlers reply with errors themselves; nothing may escape a worker thread.
    }
    // Set after the catch, so work that threw is collected too. Past this point the thread has
    // only to exit, which keeps the join above brief.
    done->store(true);
  });
  workers_.push_back(Worker{std::move(thread), std::move(done)});
}

// The task holds a weak reference to the flag: once the destructor has set it to false, or the
// object is gone, the task does nothing and a reply inside it is never sent.
void SpecCommands::postToStore(std::function<void()> task) {
  std::weak_ptr<bool> alive = alive_;
  executor_.post([alive, task = std::move(task)] {
    auto flag = alive.lock();
    if (flag && *flag) task();
  });
}

std::optional<std::string> SpecCommands::indexPathOf(const std::string& specId) const {
  for (const auto& spec : store_.get<store::OpenApiSlice>().state().specs) {
    if (spec.id == specId) return spec.indexPath;
  }
  return std::nullopt;
}

// The slice is read on the calling thread, which must be the store thread. Loading and `use` run
// on a worker, so `use` must not touch the store. An unknown id fails at once without starting a
// thread.
void SpecCommands::withIndex(const Args& args, Reply reply,
                             std::function<Result<Json>(const Json&)> use) {
  std::string id = args.text("id");
  auto indexPath = indexPathOf(id);
  if (!indexPath) {
    reply(Result<Json>::failure("Failed to load spec index"));
    return;
  }
  runOffThread([this, id, path = *indexPath, reply = std::move(reply), use = std::move(use)] {
    auto index = cache_.load(id, path);
    if (!index) {
      reply(Result<Json>::failure(index.message()));
      return;
    }
    reply(use(**index));
  });
}

// Key and preview change together under the lock, so a key never stands beside another document's
// preview. One without an index holds nothing to import; the import then loads the document again
// and reports the error itself.
void SpecCommands::keepPreview(std::optional<std::string> key,
                               std::shared_ptr<specs::ImportPreview> preview) {
  const std::lock_guard lock(keptMutex_);
  // Only one is kept: a new preview replaces the last, and one without a key frees it.
  if (!key || !preview->index) {
    keptKey_.clear();
    kept_.reset();
    return;
  }
  keptKey_ = std::move(*key);
  kept_ = std::move(preview);
}

// Hands a preview over at most once: a match empties the slot, so the caller may move the index
// out, and a second import loads afresh. A differing key gets nullptr and leaves the kept preview
// in place.
std::shared_ptr<specs::ImportPreview> SpecCommands::takePreview(
    const std::optional<std::string>& key) {
  const std::lock_guard lock(keptMutex_);
  if (!key || !kept_ || *key != keptKey_) return nullptr;
  keptKey_.clear();
  return std::exchange(kept_, nullptr);
}

void SpecCommands::registerCommands(CommandTable& table) {
  table.addAsync("spec_validate_text", {{"text", ArgType::Text}},
                 [this](const Args& args, Reply reply) {
                   runOffThread([text = args.text("text"), reply = std::move(reply)] {
                     auto result = specs::runSpecPipeline(text);
                     Json json = specs::pipelineResultJson(result);
                     json.erase("spec");
                     reply(json);
                   });
                 });

  table.addAsync("spec_preview", sourceArgs(), [this](const Args& args, Reply reply) {
    // The arguments are copied into the closure, since `args` belongs to the caller and the worker
    // may run after the handler has returned.
    runOffThread([this, all = args.all(), reply = std::move(reply)] {
      Args copy(all);
      auto source = loadSource(copy, transport_);
      if (!source) {
        reply(Result<Json>::failure(source.message()));
        return;
      }
      auto key = previewKey(copy);
      auto result = std::make_shared<specs::ImportPreview>(preview(copy, *source));
      // Built before keepPreview, because an import on another thread may take the preview from
      // there and move its index out.
      Json json = specs::previewJson(*result);
      // Kept before the reply: the page may ask for the import the moment the preview arrives.
      keepPreview(std::move(key), std::move(result));
      reply(std::move(json));
    });
  });

  table.addAsync("spec_import", sourceArgs(), [this](const Args& args, Reply reply) {
    runOffThread([this, all = args.all(), reply = std::move(reply)]() mutable {
      Args copy(all);
      // The key is worked out again from the file as it is now, so one whose size or change time
      // differs since the preview is read anew.
      auto kept = takePreview(previewKey(copy));
      if (!kept) {
        auto source = loadSource(copy, transport_);
        if (!source) {
          reply(Result<Json>::failure(source.message()));
          return;
        }
        kept = std::make_shared<specs::ImportPreview>(preview(copy, *source));
      }
      specs::ImportPreview& result = *kept;
      if (!result.index) {
        reply(Result<Json>::failure(result.error.value_or("No valid spec to import")));
        return;
      }
      // The file is written here, off the store thread; only the registration goes back.
      if (auto written = specs::writeIndexFile(dataDir_, result.index->index); !written) {
        reply(Result<Json>::failure(written.message().empty() ? "Failed to import spec"
                                                              : written.message()));
        return;
      }
      // Taken while the index is still here; the cache takes the index over right after.
      auto summary = specs::summariseIndex(result.index->index);
      cache_.put(summary.id, std::move(result.index->index));
      // The dispatch comes before the reply, so the import has gone through the store by the time
      // the page receives the summary.
      postToStore([this, summary, reply = std::move(reply)] {
        store_.dispatch(store::Action{"openapi/importSpec", summaryJson(summary)});
        reply(summaryJson(summary));
      });
    });
  });

  table.add("spec_list_indexes", {}, [this](const Args&) -> Result<Json> {
    Json list = Json::array();
    for (const auto& spec : store_.get<store::OpenApiSlice>().state().specs) {
      list.push_back(summaryJson(spec));
    }
    return list;
  });

  table.addAsync("spec_load_index", {{"id", ArgType::Text}}, [this](const Args& args, Reply reply) {
    withIndex(args, std::move(reply), [](const Json& index) -> Result<Json> { return index; });
  });

  table.addAsync("spec_search_operations",
                 {{"id", ArgType::Text},
                  {"query", ArgType::Text, true},
                  {"limit", ArgType::Integer, true},
                  {"methods", ArgType::TextList, true},
                  {"tags", ArgType::TextList, true},
                  {"deprecated", ArgType::Boolean, true},
                  {"pathPrefix", ArgType::Text, true},
                  {"idsOnly", ArgType::Boolean, true}},
                 [this](const Args& args, Reply reply) {
                   specs::SearchOptions options;
                   // A limit of zero or below is ignored and the default in SearchOptions stands.
                   // Filters stay unset when absent, so `deprecated` given as false differs from
                   // leaving it out.
                   if (args.has("limit") && args.integer("limit") > 0) {
                     options.limit = static_cast<std::size_t>(args.integer("limit"));
                   }
                   if (args.has("methods")) options.filters.methods = args.textList("methods");
                   if (args.has("tags")) options.filters.tags = args.textList("tags");
                   if (args.has("deprecated"))
                     options.filters.deprecated = args.boolean("deprecated");
                   if (args.has("pathPrefix")) options.filters.pathPrefix = args.text("pathPrefix");
                   std::string query = args.has("query") ? args.text("query") : "";
                   // A page that holds the index asks per keystroke; whole operations in
                   // every reply would cost more to send and parse than the search itself.
                   const bool idsOnly = args.boolean("idsOnly");
                   options.highlights = !idsOnly;
                   // Looked up before the worker starts, because the slice is to be read on the
                   // store thread.
                   auto indexPath = indexPathOf(args.text("id"));
                   if (!indexPath) {
                     reply(Result<Json>::failure("Failed to load spec index"));
                     return;
                   }
                   runOffThread([this, id = args.text("id"), path = *indexPath, options, query,
                                 idsOnly, reply = std::move(reply)] {
                     auto searcher = cache_.searcher(id, path);
                     if (!searcher) {
                       reply(Result<Json>::failure(searcher.message()));
                       return;
                     }
                     Json hits = Json::array();
                     for (const auto& hit : (*searcher)->search(query, options)) {
                       // With idsOnly a hit without an operation is left out, so the list can be
                       // shorter than the number of hits.
                       if (!idsOnly) {
                         hits.push_back(specs::searchHitJson(hit));
                       } else if (hit.operation != nullptr) {
                         hits.push_back((*hit.operation)["id"]);
                       }
                     }
                     reply(std::move(hits));
                   });
                 });

  table.addAsync("spec_render_operations",
                 {{"id", ArgType::Text}, {"operationIds", ArgType::TextList}},
                 [this](const Args& args, Reply reply) {
                   auto wanted = args.textList("operationIds");
                   withIndex(args, std::move(reply), [wanted](const Json& index) -> Result<Json> {
                     std::vector<const Json*> operations;
                     const auto* all = specs::member(index, "operations");
                     // Keeps the order asked for and takes the first operation with each id.
                     // Asking for b, x, b among operations a and b yields b twice and drops x
                     // without an error. Without an operations array the selection stays empty.
                     for (const auto& id : wanted) {
                       if (all == nullptr || !all->is_array()) break;
                       for (const auto& op : *all) {
                         if (const auto* opId = specs::textMember(op, "id"); opId && *opId == id) {
                           // A pointer into the index, not a copy, so it holds only as long as the
                           // index does; the reply is built in full before this callback returns.
                           operations.push_back(&op);
                           break;
                         }
                       }
                     }
                     auto rendered = specs::renderOperations(operations, index);
                     Json list = Json::array();
                     for (const auto& entry : rendered.rendered) {
                       Json item = Json::object();
                       item["operationId"] = (*entry.operation)["id"];
                       item["name"] = entry.name;
                       item["request"] = entry.request;
                       item["result"] = entry.result;
                       list.push_back(std::move(item));
                     }
                     Json preselected = Json::array();
                     for (const auto& variable : rendered.allEnvVars) {
                       if (specs::isPreselectedVariable(variable.name)) {
                         preselected.push_back(variable.name);
                       }
                     }
                     return Json{{"rendered", std::move(list)},
                                 {"allEnvVars", rendered.allEnvVars},
                                 {"totalWarnings", rendered.totalWarnings},
                                 {"preselected", std::move(preselected)}};
                   });
                 });

  table.addAsync("spec_quick_request", {{"text", ArgType::Text}},
                 [this](const Args& args, Reply reply) {
                   // Needs neither the store nor the cache: the text alone is parsed, and nothing
                   // is registered.
                   runOffThread([text = args.text("text"), reply = std::move(reply)] {
                     auto spec = specs::openApiFirstOperationToRequest(text);
                     if (!spec) {
                       reply(Result<Json>::failure(spec.message()));
                       return;
                     }
                     reply(Json(*spec));
                   });
                 });
}

}  // namespace vorlent::bridge
