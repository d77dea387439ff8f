/*
 * Turns a send into a history entry and hands it to the store. A request first becomes a guard
 * request, either as written or as assembled with the secret variables withheld. The two entry
 * builders pass that form through `secrets::forHistory` and add the id, timing, environment and
 * either the response or the error. The last step dispatches the entry and then its body, linked
 * by the entry's id.
 */
#include "engine/history_recording.h"

#include <utility>

#include "engine/assembly.h"
#include "engine/path_params.h"
#include "engine/variables.h"
#include "model/id.h"

namespace vorlent::engine {
namespace {

// Takes only the id and name, so none of the environment's variables enter the entry.
std::optional<model::EnvironmentRef> refOf(const model::Environment* environment) {
  if (environment == nullptr) return std::nullopt;
  model::EnvironmentRef ref;
  ref.id = environment->id;
  ref.name = environment->name;
  return ref;
}

model::HistoryRequest withMethod(model::HistoryRequest request, const std::string& method) {
  request.method = method;
  return request;
}

}  // namespace

secrets::GuardRequest templateGuardRequest(const model::RequestSpec& request) {
  secrets::GuardRequest out;
  out.method = request.method;
  out.url = request.url;
  for (const auto& row : request.headers) {
    // A header row with an empty key is kept here, while a query row without a key is dropped
    // below.
    if (row.isEnabled()) out.headers.push_back({row.key, row.valueText(), true});
  }
  for (const auto& row : request.params) {
    if (row.isEnabled() && !row.key.empty()) out.params.push_back({row.key, row.valueText(), true});
  }
  // For other body types `out.body` is left unset, so no body reaches the history form.
  if (request.bodyType == "json") {
    out.body = request.body.json;
  } else if (request.bodyType == "raw") {
    out.body = request.body.raw;
  }
  out.auth = request.auth;
  return out;
}

// Takes every row without an enabled check, because `sent` holds rows that are already assembled.
// `auth` keeps its default, unlike in the template form.
secrets::GuardRequest sentGuardRequest(const std::string& finalUrl,
                                       const transport::SendRequestOptions& sent,
                                       std::optional<std::string> body) {
  secrets::GuardRequest out;
  out.method = sent.method;
  out.url = finalUrl;
  for (const auto& row : sent.headers) {
    out.headers.push_back({row.key, row.value.value_or(std::string()), true});
  }
  for (const auto& row : sent.params) {
    out.params.push_back({row.key, row.value.value_or(std::string()), true});
  }
  out.body = std::move(body);
  return out;
}

secrets::GuardRequest recordedGuardRequest(const model::RequestSpec& request,
                                           const VariableScope& scope,
                                           const model::RequestSettings& global) {
  // Works on a copy, so the caller's scope still resolves secrets for the real send.
  VariableScope withheld = scope;
  withheld.withholdSecrets = true;
  model::RequestSpec recorded = resolveRequestVariables(request, withheld);
  // Runs after variable resolution, so `{name}` segments that a variable's value brings into the
  // URL are filled as well.
  recorded.url = applyPathParams(recorded.url, request.pathParams);
  const auto assembled = assembleRequest(recorded, request, global);
  if (!assembled) return templateGuardRequest(request);
  std::string body = bodyTextForHistory(recorded);
  // Empty body text becomes no body at all, so history does not show an empty one.
  return sentGuardRequest(
      recorded.url, *assembled,
      body.empty() ? std::nullopt : std::optional<std::string>(std::move(body)));
}

model::HistoryEntry historyEntryFor(const secrets::GuardRequest& recorded,
                                    const std::string& method,
                                    const model::Environment* environment,
                                    model::ResponseRecord response, HistoryTiming timing) {
  // The recorded form is its own template: its references to secret variables are what the
  // guard keeps as written.
  const auto form = secrets::forHistory(recorded, &recorded, getSecretVariableNames(environment));
  model::HistoryEntry entry;
  entry.id = model::newId();
  entry.timestamp = timing.startedAt;
  entry.request = withMethod(form.request, method);
  // Has to be read before the next line moves `response` away.
  entry.status = response.metadata.status;
  entry.response = std::move(response);
  entry.duration = timing.duration;
  entry.environment = refOf(environment);
  return entry;
}

model::HistoryEntry failedHistoryEntry(const secrets::GuardRequest& templateForm,
                                       const std::string& method,
                                       const model::Environment* environment,
                                       const std::string& error, HistoryTiming timing) {
  // No template is passed here, whereas `historyEntryFor` passes its form a second time as its own
  // template.
  const auto form = secrets::forHistory(templateForm, nullptr, getSecretVariableNames(environment));
  model::HistoryEntry entry;
  entry.id = model::newId();
  entry.timestamp = timing.startedAt;
  entry.request = withMethod(form.request, method);
  entry.duration = timing.duration;
  entry.error = error;
  entry.environment = refOf(environment);
  return entry;
}

void recordHistoryEntry(store::Store& store, const model::HistoryEntry& entry) {
  store.dispatch(store::Action("history/addHistoryEntry", store::Json(entry)));
  // A failed send has no response, so it causes one dispatch only, as does a reply with an empty
  // body.
  if (entry.response && !entry.response->body.empty()) {
    store.dispatch(
        store::Action("responseBodyCache/cacheBody",
                      store::Json{{"entryId", entry.id}, {"body", entry.response->body}}));
  }
}

}  // namespace vorlent::engine
