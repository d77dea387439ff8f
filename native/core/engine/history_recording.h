#pragma once

// What a send leaves in history: the request as the secret guard lets history keep it, the
// response's metadata, timing and the environment used; the body goes to the body cache.
#include <cstdint>
#include <optional>
#include <string>

#include "model/environment.h"
#include "model/history.h"
#include "model/request.h"
#include "model/response.h"
#include "secrets/secret_guard.h"
#include "store/store.h"
#include "transport/send_options.h"

namespace vorlent::engine {

// The request as the user wrote it: enabled header rows (a missing value as ""), enabled query
// rows with a key, and the JSON or raw body text; placeholders unresolved.
secrets::GuardRequest templateGuardRequest(const model::RequestSpec& request);

// The request as it went out: the final URL (query text still on it), the assembled header and
// query rows in order, and the body text history shows (none when nothing was attached).
secrets::GuardRequest sentGuardRequest(const std::string& finalUrl,
                                       const transport::SendRequestOptions& sent,
                                       std::optional<std::string> body);

struct HistoryTiming {
  std::int64_t startedAt = 0;  // ms since the epoch
  std::int64_t duration = 0;   // ms
};

// An entry with a fresh id for a send that got a reply. Secret values the template took from
// secret-typed variables stay as their `{{name}}` references; the method is the edited one.
model::HistoryEntry historyEntryFor(const secrets::GuardRequest& sent,
                                    const secrets::GuardRequest& templateForm,
                                    const std::string& method,
                                    const model::Environment* environment,
                                    model::ResponseRecord response, HistoryTiming timing);

// An entry for a send that failed before a reply: only the template is kept (redacted), with
// a null status and the error text.
model::HistoryEntry failedHistoryEntry(const secrets::GuardRequest& templateForm,
                                       const std::string& method,
                                       const model::Environment* environment,
                                       const std::string& error, HistoryTiming timing);

// Dispatches `history/addHistoryEntry` with the entry (the slice strips the body and sizes it)
// and, when the response has a body, `responseBodyCache/cacheBody` under the entry's id.
void recordHistoryEntry(store::Store& store, const model::HistoryEntry& entry);

}  // namespace vorlent::engine
