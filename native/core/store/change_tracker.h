#pragma once

// Which collections and environments changed or went away since the workspace folder was last
// written, so a save writes only those. Lives in memory only: every start begins clean.
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace vorlent::store {

class ChangeTracker {
 public:
  // Ids in the order they were first recorded.
  [[nodiscard]] const std::vector<std::string>& changedCollectionIds() const {
    return changedCollections_;
  }
  [[nodiscard]] const std::vector<std::string>& changedEnvironmentIds() const {
    return changedEnvironments_;
  }
  [[nodiscard]] const std::vector<std::string>& deletedCollectionIds() const {
    return deletedCollections_;
  }
  [[nodiscard]] const std::vector<std::string>& deletedEnvironmentIds() const {
    return deletedEnvironments_;
  }

  // Whether any of the four sets holds an id.
  [[nodiscard]] bool hasLocalChanges() const;

  void clearAll();
  void clearCollections();
  void clearEnvironments();
  void markCollectionChanged(std::string_view id);
  void markEnvironmentChanged(std::string_view id);

  // Records the ids touched by each collection and environment action. Reads the `collection`
  // and `environment` slices of the store it runs in when the payload does not name the id.
  // The tracker must outlive every store that uses it.
  Middleware middleware();

 private:
  void recordCollectionAction(Store& store, const Action& action, const Next& next);
  void recordEnvironmentAction(Store& store, const Action& action, const Next& next);
  void deleteCollection(std::string_view id);
  void deleteEnvironment(std::string_view id);

  std::vector<std::string> changedCollections_;
  std::vector<std::string> deletedCollections_;
  std::vector<std::string> changedEnvironments_;
  std::vector<std::string> deletedEnvironments_;
};

}  // namespace vorlent::store
