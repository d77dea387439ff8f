/*
 * Writes the summary of an imported specification as ordered JSON, with one to_json for each
 * struct; the one for SpecSummary relies on the others for its nested source, engine and counts.
 */
#include "model/spec_summary.h"

#include <nlohmann/json.hpp>

namespace vorlent::model {

void to_json(ordered_json& json, const SpecSource& source) {
  json = ordered_json::object();
  json["type"] = source.type;
  // An absent ref or originalName is left out instead of being written as null.
  if (source.ref) json["ref"] = *source.ref;
  if (source.originalName) json["originalName"] = *source.originalName;
}

void to_json(ordered_json& json, const SpecEngine& engine) {
  json = ordered_json::object();
  json["producer"] = engine.producer;
  json["largeSpecMode"] = engine.largeSpecMode;
}

// The total is written as stored, not added up: ready 3 and warning 1 do not make it 4 here, so
// whoever fills the counts must set it.
void to_json(ordered_json& json, const SpecStatusCounts& counts) {
  json = ordered_json::object();
  json["ready"] = counts.ready;
  json["warning"] = counts.warning;
  json["blocked"] = counts.blocked;
  json["total"] = counts.total;
}

void to_json(ordered_json& json, const SpecSummary& summary) {
  json = ordered_json::object();
  json["id"] = summary.id;
  json["displayName"] = summary.displayName;
  json["version"] = summary.version;
  json["source"] = summary.source;
  json["importedAt"] = summary.importedAt;
  json["indexVersion"] = summary.indexVersion;
  json["engine"] = summary.engine;
  json["indexPath"] = summary.indexPath;
  json["counts"] = summary.counts;
  json["operationCount"] = summary.operationCount;
  json["tagCount"] = summary.tagCount;
}

}  // namespace vorlent::model
