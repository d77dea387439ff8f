/*
 * Answers the history panel's commands from two store slices, the history entries and the cached
 * response bodies, and dispatches nothing. A listing passes through the filter parser, an optional
 * sort override and the engine's filter, and leaves as whole entries or bare ids. The other two
 * commands take an entry id and look up either the cached body or the entry to turn into a
 * request.
 */
#include "bridge/history_commands.h"

#include <algorithm>

#include "engine/history_query.h"
#include "store/history_slice.h"
#include "store/response_body_cache_slice.h"

namespace vorlent::bridge {

void HistoryCommands::registerCommands(CommandTable& table) {
  table.add("history_query",
            {{"filters", ArgType::Object, true},
             {"sort", ArgType::Text, true},
             {"idsOnly", ArgType::Boolean, true}},
            [this](const Args& args) -> Result<Json> {
              // An absent `filters` is handed to the parser as null, so the defaults come from one
              // place whether or not the page sends any.
              auto filters = engine::parseHistoryFilters(args.has("filters") ? args.json("filters")
                                                                             : Json(nullptr));
              if (!filters) {
                return Result<Json>::failure(
                    "invalid args `filters` for command `history_query`: " + filters.message());
              }
              if (args.has("sort")) {
                // Applied after parsing, so an explicit `sort` replaces the order the filters
                // carry; without the argument that order stands.
                const std::string sort = args.text("sort");
                if (sort != "newest" && sort != "oldest") {
                  return Result<Json>::failure(
                      "invalid args `sort` for command `history_query`: \"newest\" or \"oldest\"");
                }
                filters->newestFirst = sort == "newest";
              }
              const auto& entries = store_.get<store::HistorySlice>().state().entries;
              // The panel already mirrors the entries: it only needs which ones, in which order.
              const bool idsOnly = args.has("idsOnly") && args.boolean("idsOnly");
              Json out = Json::array();
              for (const auto& entry : engine::filterHistory(entries, *filters)) {
                if (idsOnly) {
                  out.push_back(entry.id);
                } else {
                  out.push_back(entry);
                }
              }
              return out;
            });
  // Bodies stay out of the mirrored state; the page asks for one when it shows it. Null when
  // the body is not (or no longer) cached.
  table.add("history_response_body", {{"entryId", ArgType::Text}},
            [this](const Args& args) -> Result<Json> {
              const auto& cache = store_.get<store::ResponseBodyCacheSlice>().state();
              // The lookup gives a pointer into the cache, and the text is copied into the reply
              // before the handler returns.
              const std::string* body = cache.body(args.text("entryId"));
              return body == nullptr ? Json(nullptr) : Json(*body);
            });
  table.add("history_to_request", {{"entryId", ArgType::Text}},
            [this](const Args& args) -> Result<Json> {
              const std::string id = args.text("entryId");
              const auto& entries = store_.get<store::HistorySlice>().state().entries;
              const auto it = std::find_if(entries.begin(), entries.end(),
                                           [&](const auto& entry) { return entry.id == id; });
              // An unknown entry fails the command, unlike a body that is not cached, because
              // there is no request to hand to the editor.
              if (it == entries.end()) {
                return Result<Json>::failure("History entry not found: " + id);
              }
              return Json(engine::requestFromHistory(*it));
            });
}

}  // namespace vorlent::bridge
