/*
 * Registers two commands that read the edited request from the store, fill in its variables and
 * answer with text or a preview record. Both fetch the active environment and the secret values
 * afresh on each call, so a change in the store shows in the next answer. The store is only read;
 * resolving gives a separate request.
 */
#include "bridge/curl_commands.h"

#include <utility>

#include "engine/variables.h"
#include "io/curl_export.h"
#include "store/environment_slice.h"
#include "store/request_slice.h"
#include "store/secret_runtime_slice.h"

namespace vorlent::bridge {
namespace {

using Json = nlohmann::ordered_json;

// Null when no environment is active. The pointer leads into the store's state, so it is used
// within the one call and not kept.
const model::Environment* activeEnvironment(const store::Store& store) {
  const auto& state = store.get<store::EnvironmentSlice>().state();
  if (!state.activeEnvironmentId) return nullptr;
  return store::findEnvironment(state, *state.activeEnvironmentId);
}

Json pairs(const std::vector<std::pair<std::string, std::string>>& list) {
  Json out = Json::array();
  for (const auto& [key, value] : list) out.push_back({{"key", key}, {"value", value}});
  return out;
}

}  // namespace

void CurlCommands::registerCommands(CommandTable& table) {
  table.add("curl_current_request", {{"multiline", ArgType::Boolean, true}},
            [this](const Args& args) -> Result<Json> {
              const model::Environment* environment = activeEnvironment(store_);
              // Held in a local because the resolver is given its address below.
              const engine::SecretValues secrets =
                  engine::secretValuesFrom(store_.get<store::SecretRuntimeSlice>().state());
              const model::RequestSpec resolved = engine::resolveRequestVariables(
                  store_.get<store::RequestSlice>().state(), {environment, &secrets});
              // A missing `multiline` reads as false, which is boolean()'s own fallback.
              auto command =
                  io::buildCurlCommand(resolved, {args.boolean("multiline"), io::CurlShell::Auto});
              if (!command) return Result<Json>::failure(command.message());
              return Result<Json>(Json(std::move(command).value()));
            });

  table.add("request_preview", {}, [this](const Args&) -> Result<Json> {
    const model::Environment* environment = activeEnvironment(store_);
    const engine::SecretValues secrets =
        engine::secretValuesFrom(store_.get<store::SecretRuntimeSlice>().state());
    const model::RequestSpec& request = store_.get<store::RequestSlice>().state();
    io::RequestPreviewInput input;
    input.request = engine::resolveRequestVariables(request, {environment, &secrets});
    // Without an active environment the name keeps its default value.
    if (environment != nullptr) input.environmentName = environment->name;
    // Searches the request as edited, not the resolved copy, so the variables are still in the
    // places where they were written.
    for (auto& missing : engine::findUnresolvedVariables(request, environment)) {
      input.unresolved.push_back({std::move(missing.variable), std::move(missing.location)});
    }
    const io::RequestPreview preview = io::buildRequestPreview(input);
    // `body` is sent as null when the preview has none, so the key is there in either case.
    Json out = {{"unresolved", preview.unresolvedLines},
                {"environment", preview.environment},
                {"method", preview.method},
                {"url", preview.url},
                {"bodyType", preview.bodyType},
                {"headers", pairs(preview.headers)},
                {"queryParams", pairs(preview.queryParams)},
                {"authType", preview.authType},
                {"authDetails", pairs(preview.authDetails)},
                {"body", preview.body ? Json(*preview.body) : Json(nullptr)},
                {"curlCommand", preview.curlCommand}};
    return Result<Json>(std::move(out));
  });
}

}  // namespace vorlent::bridge
