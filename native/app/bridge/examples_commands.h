#pragma once

#include <string>

#include "bridge/command_table.h"
#include "model/collection.h"
#include "model/environment.h"
#include "store/store.h"

namespace vorlent::bridge {

// Where the example requests go: the base URLs the example environment holds.
struct ExampleBaseUrls {
  std::string jsonPlaceholder = "https://jsonplaceholder.typicode.com";
  std::string httpBin = "https://httpbin.org";
};

// The defaults, or both URLs set to VORLENT_EXAMPLES_BASE_URL when that is set: end-to-end runs
// aim the examples at a local server instead of the public services.
ExampleBaseUrls exampleBaseUrlsFromEnvironment();

// The example workspace a new user can start from: one collection of requests against two
// public test services, and the environment whose variables name their base URLs. Every id is
// fixed, so loading it again replaces it rather than adding a second copy.
struct ExampleWorkspace {
  model::Collection collection;
  model::Environment environment;
};

ExampleWorkspace buildExampleWorkspace(const ExampleBaseUrls& urls);

// `examples_load` ({}) → {collectionId, environmentId, requestId}: puts the example collection
// and environment in the store, makes them active, selects the first request and loads it into
// the editor. Fails with "Failed to load example collection" when the store refuses a step
// (what was done before stays). Handlers run on the store thread.
class ExamplesCommands {
 public:
  ExamplesCommands(store::Store& store, ExampleBaseUrls urls)
      : store_(store), urls_(std::move(urls)) {}

  // The table must not outlive the store.
  void registerCommands(CommandTable& table);

 private:
  store::Store& store_;
  ExampleBaseUrls urls_;
};

}  // namespace vorlent::bridge
