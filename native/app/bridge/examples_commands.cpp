/*
 * Builds a fixed sample workspace and loads it into the store, so that the editor opens on one of
 * its requests. The builder writes the requests against placeholder variables and puts the real
 * base URLs in the environment alone. The load command builds that workspace afresh on each call
 * and turns it into a list of store actions whose order matters: the data first, then the active
 * marks that refer to it, then the editor's copy of the request. It stops at the first action the
 * store refuses.
 */
#include "bridge/examples_commands.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "store/action.h"

namespace vorlent::bridge {
namespace {

constexpr const char* kCollectionId = "example-collection-vorlent";
constexpr const char* kEnvironmentId = "example-env-vorlent";

model::SavedRequest exampleRequest(std::string id, std::string name, std::string method,
                                   std::string url, const Json* jsonBody = nullptr) {
  model::SavedRequest saved;
  // The inner id has to be built before `id` is moved from, since a moved-from string has
  // unspecified contents. "req-hb-get" gives the inner request "req-hb-get-inner".
  saved.request.id = id + "-inner";
  saved.id = std::move(id);
  saved.name = std::move(name);
  saved.request.method = std::move(method);
  saved.request.url = std::move(url);
  // A null pointer leaves the body type and body at the model's defaults, as for the GET and
  // DELETE examples.
  if (jsonBody != nullptr) {
    saved.request.bodyType = "json";
    saved.request.body.json = jsonBody->dump(2);
  }
  return saved;
}

model::Folder exampleFolder(std::string id, std::string name, std::string description,
                            std::vector<model::SavedRequest> requests) {
  model::Folder folder;
  folder.id = std::move(id);
  folder.name = std::move(name);
  folder.description = std::move(description);
  // The folder keeps the order of the list, which decides the request that `examples_load` opens.
  for (auto& request : requests) folder.items.emplace_back(std::move(request));
  return folder;
}

}  // namespace

ExampleBaseUrls exampleBaseUrlsFromEnvironment() {
  ExampleBaseUrls urls;
  // Read once at start-up, before any other thread runs.
  // NOLINTNEXTLINE(concurrency-mt-unsafe)
  if (const char* base = std::getenv("VORLENT_EXAMPLES_BASE_URL"); base != nullptr && *base != 0) {
    // An empty variable counts as unset. One server then answers for both services, so it has to
    // know the paths of both, such as /posts/1 and /headers.
    urls.jsonPlaceholder = base;
    urls.httpBin = base;
  }
  return urls;
}

ExampleWorkspace buildExampleWorkspace(const ExampleBaseUrls& urls) {
  // These names must match the variable names in the environment below, or the placeholders have
  // nothing to resolve to. A stored URL reads "{{jsonplaceholder_url}}/posts/1".
  const std::string jp = "{{jsonplaceholder_url}}";
  const std::string hb = "{{httpbin_url}}";
  const Json newPost = {
      {"title", "My New Post"}, {"body", "This is the content of my post."}, {"userId", 1}};
  const Json updatedPost = {
      {"id", 1}, {"title", "Updated Post Title"}, {"body", "Updated content."}, {"userId", 1}};
  // The timestamp stays in the stored body as placeholder text; nothing is filled in while the
  // workspace is built.
  const Json message = {{"message", "Hello from Vorlent!"}, {"timestamp", "{{$timestamp}}"}};

  ExampleWorkspace workspace;
  model::Collection& collection = workspace.collection;
  collection.id = kCollectionId;
  collection.name = "Example Collection";
  collection.description =
      "Sample requests using public APIs to help you get started with Vorlent.";
  // This folder must stay first and begin with a request: the load command takes the front of each
  // list with std::get, which throws when the item is of another kind.
  collection.items.emplace_back(exampleFolder(
      "folder-jsonplaceholder", "JSONPlaceholder", "Free fake REST API for testing and prototyping",
      {
          exampleRequest("req-jp-get-posts", "Get All Posts", "GET", jp + "/posts"),
          exampleRequest("req-jp-get-post", "Get Single Post", "GET", jp + "/posts/1"),
          exampleRequest("req-jp-create-post", "Create Post", "POST", jp + "/posts", &newPost),
          exampleRequest("req-jp-update-post", "Update Post", "PUT", jp + "/posts/1", &updatedPost),
          exampleRequest("req-jp-delete-post", "Delete Post", "DELETE", jp + "/posts/1"),
          exampleRequest("req-jp-get-comments", "Get Post Comments", "GET",
                         jp + "/posts/1/comments"),
      }));
  collection.items.emplace_back(exampleFolder(
      "folder-httpbin", "HTTPBin", "HTTP request & response service for testing",
      {
          exampleRequest("req-hb-get", "Test GET", "GET", hb + "/get"),
          exampleRequest("req-hb-post", "Test POST", "POST", hb + "/post", &message),
          exampleRequest("req-hb-headers", "Inspect Headers", "GET", hb + "/headers"),
          exampleRequest("req-hb-status", "Test Status Code", "GET", hb + "/status/200"),
          exampleRequest("req-hb-delay", "Test Delay (2s)", "GET", hb + "/delay/2"),
          exampleRequest("req-hb-ip", "Get IP Address", "GET", hb + "/ip"),
      }));

  workspace.environment.id = kEnvironmentId;
  workspace.environment.name = "Example Environment";
  workspace.environment.variables = model::Variables{{"jsonplaceholder_url", urls.jsonPlaceholder},
                                                     {"httpbin_url", urls.httpBin}};
  return workspace;
}

void ExamplesCommands::registerCommands(CommandTable& table) {
  // The handler captures `this`, so this object must live as long as the table can call it.
  table.add("examples_load", {}, [this](const Args&) -> Result<Json> {
    const ExampleWorkspace workspace = buildExampleWorkspace(urls_);
    // The first request of the first folder is the one a new user sees answered.
    const auto& firstFolder = std::get<model::Folder>(workspace.collection.items.front());
    const auto& first = std::get<model::SavedRequest>(firstFolder.items.front());
    // The actions copy what they need from the workspace before the first dispatch. The collection
    // and environment come before the actions that name them by id, and `sourceInfo` ties the
    // editor's copy to its saved request.
    const std::vector<store::Action> steps = {
        store::Action("collection/upsertCollection", Json(workspace.collection)),
        store::Action("environment/importEnvironments", Json::array({workspace.environment})),
        store::Action("environment/setActiveEnvironment", workspace.environment.id),
        store::Action("collection/setActiveCollection", workspace.collection.id),
        store::Action("collection/setActiveItem", first.id),
        store::Action("request/loadRequestFromCollection",
                      Json{{"request", first.request},
                           {"sourceInfo",
                            {{"collectionId", workspace.collection.id},
                             {"requestId", first.id},
                             {"requestName", first.name}}}}),
    };
    for (const store::Action& step : steps) {
      if (!store_.dispatch(step)) return Result<Json>::failure("Failed to load example collection");
    }
    return Result<Json>(Json{{"collectionId", workspace.collection.id},
                             {"environmentId", workspace.environment.id},
                             {"requestId", first.id}});
  });
}

}  // namespace vorlent::bridge
