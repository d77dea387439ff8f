/*
 * Keeps the summaries of imported API specs together with the active spec, the selected operation
 * and the operation filters. Handlers keyed by action name change that state, and small readers
 * turn JSON into typed records, reporting a wrong type as false. The rule that ties the parts
 * together is that activeSpecId is either empty or the id of a listed spec; importing, removing,
 * activating and restoring all keep to it.
 */
#include "store/openapi_slice.h"

#include <algorithm>
#include <utility>

#include "store/slice_payload.h"

namespace vorlent::store {
namespace {

// The chain stops at the first member of the wrong type, and members before it have already been
// written to `out`. A caller must therefore drop `out` on false, as readSpecSummary does; the same
// holds for readEngine and readCounts.
bool readSource(const Json& json, SpecSource& out) {
  return json.is_object() && payload::field(json, "type", out.type) &&
         payload::field(json, "ref", out.ref) &&
         payload::field(json, "originalName", out.originalName);
}

bool readEngine(const Json& json, SpecEngine& out) {
  return json.is_object() && payload::field(json, "producer", out.producer) &&
         payload::field(json, "largeSpecMode", out.largeSpecMode);
}

bool readCounts(const Json& json, SpecStatusCounts& out) {
  return json.is_object() && payload::field(json, "ready", out.ready) &&
         payload::field(json, "warning", out.warning) &&
         payload::field(json, "blocked", out.blocked) && payload::field(json, "total", out.total);
}

// An absent or null member counts as success and leaves the defaults in `out`; only a value that
// is present has to satisfy `read`.
template <typename T, typename Read>
bool nested(const Json& object, std::string_view key, T& out, Read read) {
  const Json* value = payload::member(object, key);
  return value == nullptr || value->is_null() || read(*value, out);
}

// Merges the members a partial filter object carries; false (and nothing changed) when one of
// them has the wrong type.
bool mergeFilters(const Json& json, OperationFilters& out) {
  if (!json.is_object()) return false;
  // Works on a copy because members are written one after another: with good `methods` and a text
  // for `showDeprecated`, the methods would otherwise change although the call fails. Members that
  // are absent keep the value they had.
  OperationFilters merged = out;
  if (!payload::field(json, "methods", merged.methods) ||
      !payload::field(json, "tag", merged.tag) ||
      !payload::field(json, "showDeprecated", merged.showDeprecated)) {
    return false;
  }
  out = std::move(merged);
  return true;
}

// Text, or null for "none".
bool readTextOrNull(const Json& payload, std::optional<std::string>& out) {
  if (payload.is_null()) {
    out.reset();
    return true;
  }
  if (!payload.is_string()) return false;
  out = payload.get<std::string>();
  return true;
}

bool hasSpec(const OpenApiState& state, const std::string& id) {
  return std::any_of(state.specs.begin(), state.specs.end(),
                     [&](const SpecSummary& spec) { return spec.id == id; });
}

using Handler = TypedSlice<OpenApiState>::Handler;

std::map<std::string, Handler, std::less<>> handlers() {
  std::map<std::string, Handler, std::less<>> table;

  table["openapi/importSpec"] = [](OpenApiState& state, const Json& payload) {
    auto summary = readSpecSummary(payload);
    if (!summary) return false;
    // Copied first, because the summary is moved into the list before the id is used again below.
    const std::string id = summary->id;
    const auto it = std::find_if(state.specs.begin(), state.specs.end(),
                                 [&](const SpecSummary& spec) { return spec.id == id; });
    // Importing an id that is already listed replaces the summary where it stands, so the order of
    // the list holds; a new id goes to the end.
    if (it != state.specs.end()) {
      *it = std::move(*summary);
    } else {
      state.specs.push_back(std::move(*summary));
    }
    state.activeSpecId = id;
    // The selected operation belonged to whatever was active before, so it is dropped even when
    // the same spec is imported again.
    state.selectedOperationId.reset();
    return true;
  };

  table["openapi/removeSpec"] = [](OpenApiState& state, const Json& payload) {
    const auto id = payload::text(payload);
    if (!id) return false;
    if (std::erase_if(state.specs, [&](const SpecSummary& spec) { return spec.id == *id; }) == 0) {
      return false;
    }
    // Only removing the active spec moves the selection on: with a, b and c listed and b active,
    // removing b makes a active, and removing the last spec leaves none. Removing another spec
    // leaves the active one and the selected operation as they are.
    if (state.activeSpecId == id) {
      state.activeSpecId =
          state.specs.empty() ? std::nullopt : std::optional<std::string>(state.specs.front().id);
      state.selectedOperationId.reset();
    }
    return true;
  };

  table["openapi/setActiveSpec"] = [](OpenApiState& state, const Json& payload) {
    std::optional<std::string> id;
    if (!readTextOrNull(payload, id)) return false;
    // Null means no active spec and passes; an unknown id is refused here, before any member has
    // changed.
    if (id && !hasSpec(state, *id)) return false;
    state.activeSpecId = std::move(id);
    state.selectedOperationId.reset();
    state.filters = OperationFilters{};
    return true;
  };

  table["openapi/selectOperation"] = [](OpenApiState& state, const Json& payload) {
    // Can write straight into the state because readTextOrNull changes its output only when it
    // succeeds. The operation id is not compared with the active spec.
    return readTextOrNull(payload, state.selectedOperationId);
  };

  table["openapi/setFilters"] = [](OpenApiState& state, const Json& payload) {
    return mergeFilters(payload, state.filters);
  };

  table["openapi/toggleMethodFilter"] = [](OpenApiState& state, const Json& payload) {
    auto method = payload::text(payload);
    if (!method) return false;
    auto& methods = state.filters.methods;
    // The erase doubles as the test: removing nothing means the method was off, so it is added.
    // Methods are compared exactly, so "get" and "GET" would be two filters.
    if (std::erase(methods, *method) == 0) methods.push_back(std::move(*method));
    return true;
  };

  table["openapi/setTagFilter"] = [](OpenApiState& state, const Json& payload) {
    return readTextOrNull(payload, state.filters.tag);
  };

  table["openapi/toggleShowDeprecated"] = [](OpenApiState& state, const Json&) {
    state.filters.showDeprecated = !state.filters.showDeprecated;
    return true;
  };

  table["openapi/resetFilters"] = [](OpenApiState& state, const Json&) {
    state.filters = OperationFilters{};
    return true;
  };

  table["openapi/clearAllSpecs"] = [](OpenApiState& state, const Json&) {
    // Resets the filters and both selections along with the list, since all of them live in this
    // state.
    state = OpenApiState{};
    return true;
  };

  return table;
}

// Writes an empty optional as null instead of leaving the member out, so the saved object has the
// same members whatever is set.
template <typename T>
Json optionalJson(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

void to_json(Json& json, const OperationFilters& filters) {
  json = Json::object();
  json["methods"] = filters.methods;
  json["tag"] = optionalJson(filters.tag);
  json["showDeprecated"] = filters.showDeprecated;
}

void to_json(Json& json, const OpenApiState& state) {
  json = Json::object();
  json["specs"] = state.specs;
  json["activeSpecId"] = optionalJson(state.activeSpecId);
  json["selectedOperationId"] = optionalJson(state.selectedOperationId);
  json["filters"] = state.filters;
}

std::optional<SpecSummary> readSpecSummary(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  SpecSummary summary;
  const bool ok = payload::field(json, "id", summary.id) &&
                  payload::field(json, "displayName", summary.displayName) &&
                  payload::field(json, "version", summary.version) &&
                  nested(json, "source", summary.source, readSource) &&
                  payload::field(json, "importedAt", summary.importedAt) &&
                  payload::field(json, "indexVersion", summary.indexVersion) &&
                  nested(json, "engine", summary.engine, readEngine) &&
                  payload::field(json, "indexPath", summary.indexPath) &&
                  nested(json, "counts", summary.counts, readCounts) &&
                  payload::field(json, "operationCount", summary.operationCount) &&
                  payload::field(json, "tagCount", summary.tagCount);
  // An absent id passes the chain above and stays empty, so it is caught here. One member of the
  // wrong type rejects the whole summary instead of leaving it half filled.
  if (!ok || summary.id.empty()) return std::nullopt;
  return summary;
}

OpenApiSlice::OpenApiSlice() : TypedSlice(OpenApiState{}, handlers()) {}

bool OpenApiSlice::restore(const Json& stored) {
  if (!stored.is_object()) return false;
  OpenApiState state;
  if (const Json* specs = payload::member(stored, "specs"); specs != nullptr && specs->is_array()) {
    for (const auto& item : *specs) {
      if (auto summary = readSpecSummary(item)) state.specs.push_back(std::move(*summary));
    }
  }
  // The specs have to be read before this point, since hasSpec searches the list just built. If
  // the active spec was dropped as unreadable, no spec is active after the restore.
  std::optional<std::string> id;
  if (payload::field(stored, "activeSpecId", id) && id && hasSpec(state, *id)) {
    state.activeSpecId = std::move(id);
  }
  std::optional<std::string> operation;
  if (payload::field(stored, "selectedOperationId", operation)) {
    state.selectedOperationId = std::move(operation);
  }
  if (const Json* filters = payload::member(stored, "filters")) {
    // Starts from the default filters, so a partial stored object is completed by them and an
    // unusable one leaves them in force.
    OperationFilters read;
    if (mergeFilters(*filters, read)) state.filters = std::move(read);
  }
  setState(std::move(state));
  return true;
}

}  // namespace vorlent::store
