#include "secrets/secret_guard.h"

namespace vorlent::secrets {

namespace {

model::HistoryRequest flatten(const GuardRequest& request) {
  model::HistoryRequest out;
  out.method = request.method.empty() ? "GET" : request.method;
  out.url = request.url;
  for (const auto& row : request.headers) {
    if (row.enabled) out.headers.emplace_back(row.key, row.value);
  }
  std::vector<model::KeyValueRow> params;
  for (const auto& row : request.params) {
    model::KeyValueRow kv;
    kv.key = row.key;
    kv.value = row.value;
    kv.enabled = row.enabled;
    params.push_back(std::move(kv));
  }
  out.params = model::HistoryParams(std::move(params));
  out.body = request.body;
  return out;
}

}  // namespace

HistoryForm forHistory(const GuardRequest& resolved, const GuardRequest* /*original*/,
                       const std::set<std::string>& /*secretNames*/) {
  HistoryForm form;
  form.request = flatten(resolved);
  return form;
}

EnvironmentSyncForm forEnvironmentWorkspaceSync(const model::Environment& environment) {
  return EnvironmentSyncForm{environment, {}, false};
}

EnvironmentExportForm forEnvironmentExport(const model::Environment& environment,
                                           bool /*includeSecrets*/) {
  return EnvironmentExportForm{environment, {}, {}, {}};
}

RequestExportForm forExport(const GuardRequest& request, bool /*includeSecrets*/,
                            const SecretPolicy& /*policy*/) {
  return RequestExportForm{request, {}, {}, {}};
}

RequestSyncForm forWorkspaceSync(const GuardRequest& request) {
  return RequestSyncForm{request, {}, false};
}

}  // namespace vorlent::secrets
