#pragma once
// The warning shown before a collection, request or environment is exported: what looks
// sensitive, without changing anything.
#include <cstddef>
#include <string>
#include <vector>

#include "model/collection.h"
#include "model/environment.h"
#include "model/request.h"

namespace vorlent::secrets {

struct ExportFinding {
  std::string type;  // "auth", "header", "url_param" or "body" (an environment variable)
  std::string description;
  std::size_t count = 0;
  std::string requestName;
  bool operator==(const ExportFinding&) const = default;
};

struct ExportCheck {
  bool hasSensitiveData = false;
  std::vector<ExportFinding> findings;
  std::size_t totalRequestsWithSecrets = 0;
  std::vector<std::string> summary;
};

ExportCheck checkRequestForExport(const model::RequestSpec& request,
                                  const std::string& requestName = {});
// Every saved request in the whole tree.
ExportCheck checkCollectionForExport(const model::Collection& collection);
ExportCheck checkEnvironmentForExport(const model::Environment& environment);

}  // namespace vorlent::secrets
