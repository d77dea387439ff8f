#pragma once

#include <functional>
#include <string>
#include <vector>

#include "specs/large_spec.h"
#include "specs/spec_issue.h"

namespace vorlent::specs {

// The compact form of a resolved document that the index stores. The parts are JSON in the
// index file's own shapes, so writing the index is a plain copy.
struct NormalisedSpec {
  std::string openapi;
  Json info = Json::object();
  Json servers = Json::array();
  Json securitySchemes = Json::object();
  std::vector<Json> operations;  // one object per method of a path
  Json globalSecurity = Json::array();
};

struct NormaliseResult {
  NormalisedSpec spec;
  Issues issues;
};

// Ids for new operations; model::newId() unless a test wants fixed ones.
using IdSource = std::function<std::string()>;

// Takes the resolved document: what the normalised form keeps is moved out of it, not copied.
NormaliseResult normaliseSpec(Json resolved, const LargeSpecInfo& largeSpec,
                              const IdSource& newId = {});

}  // namespace vorlent::specs
