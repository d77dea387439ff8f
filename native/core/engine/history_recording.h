#pragma once

// What a send leaves in history: the request as the secret guard lets history keep it, the
// response's metadata, timing and the environment used; the body goes to the body cache.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/variables.h"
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

// The request as history records a send of it: resolved and assembled as for the send, with
// the same rows in the same places, but with every secret-typed variable left as its `{{name}}`
// text. Built without the secret values, it cannot carry one in any form (plain, URL-encoded,
// inside a Base64 Basic credential), wherever in the request the variable was used. Falls
// back to the template when it cannot be assembled.
secrets::GuardRequest recordedGuardRequest(const model::RequestSpec& request,
                                           const VariableScope& scope,
                                           const model::RequestSettings& global);

struct HistoryTiming {
  std::int64_t startedAt = 0;  // ms since the epoch
  std::int64_t duration = 0;   // ms
};

// An entry with a fresh id for a send that got a reply, from `recordedGuardRequest`: rows that
// refer to secret-typed variables keep their `{{name}}` text and any other credential is
// redacted by the secret guard; the method is the edited one.
model::HistoryEntry historyEntryFor(const secrets::GuardRequest& recorded,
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
