/*
 * Builds the index record of a parsed document and reads a stored record back into a summary. The
 * text's SHA-256 becomes the fingerprint, and its first digits join a slug of the display name to
 * form the id, which also serves as the file name. buildSpecIndex and takeSpecIndex share indexOf
 * and differ in whether the normalised parts are copied or moved. summariseIndex looks up by name
 * the keys that indexOf writes, so a renamed key has to change in both places.
 */
#include "specs/spec_index.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>

#include "platform/iso_time.h"
#include "platform/text.h"

namespace vorlent::specs {

// Returns an empty string if any OpenSSL step fails. The context is owned by a unique_ptr, so the
// early return frees it too.
std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes "a7", and the 32 bytes of a digest give 64 digits.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

// "Pet Store (v2)!" with a fingerprint starting ab12cd34 gives "pet-store-v2__ab12cd34". A name
// with no ASCII letter or digit falls back to "unnamed-api".
std::string specIdFor(std::string_view displayName, std::string_view fingerprint) {
  std::string slug;
  bool pendingDash = false;
  for (char raw : displayName) {
    const char c = platform::toLowerAscii(raw);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // A dash is written only once another kept character follows, so a run of separators gives a
      // single dash and none appears at either end.
      if (pendingDash && !slug.empty()) slug += '-';
      pendingDash = false;
      slug += c;
    } else {
      pendingDash = true;
    }
  }
  // The length test matters because resize would pad a shorter slug with null characters. The slug
  // is pure ASCII here, so the cut cannot split a character.
  if (slug.size() > 50) slug.resize(50);
  // A cut can end on the dash between two words.
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.empty()) slug = "unnamed-api";
  return slug + "__" + std::string(fingerprint.substr(0, 8));
}

// Any entry in `issues` makes a warning, whatever its level; a missing or non-array `issues`
// counts as none. The returned view points at a literal and stays valid.
std::string_view operationStatus(const Json& operation) {
  const auto* issues = member(operation, "issues");
  return issues == nullptr || !issues->is_array() || issues->empty() ? "ready" : "warning";
}

model::SpecStatusCounts countStatuses(const Json& operations) {
  model::SpecStatusCounts counts;
  if (!operations.is_array()) return counts;
  for (const auto& op : operations) {
    if (operationStatus(op) == "ready") {
      ++counts.ready;
    } else {
      ++counts.warning;
    }
    ++counts.total;
  }
  return counts;
}

// Alternatives after the first requirement, and further schemes within it, are ignored. A scheme
// that is not defined, or whose type is not handled below, is shown by its name.
std::string summariseAuth(const Json& security, const Json& securitySchemes) {
  // The emptiness test has to come before security[0], since indexing an empty const array is
  // undefined. An empty first requirement, [{}], also reads as no auth.
  if (!security.is_array() || security.empty() || !security[0].is_object() || security[0].empty()) {
    return "No auth";
  }
  std::string name = security[0].begin().key();
  const auto* scheme = member(securitySchemes, name);
  if (scheme == nullptr || !scheme->is_object()) return name;
  // The const operator[] needs an existing key, hence the member() check first.
  std::string type = member(*scheme, "type") ? valueText((*scheme)["type"]) : "";
  if (type == "http") {
    std::string httpScheme = member(*scheme, "scheme") ? valueText((*scheme)["scheme"]) : "";
    // Lowered for the comparison only; the label keeps the document's spelling, so "Digest" gives
    // "HTTP Digest".
    std::string lower = platform::toLowerAscii(httpScheme);
    if (lower == "bearer") {
      const auto* format = textMember(*scheme, "bearerFormat");
      // A bearerFormat of "JWT" gives "Bearer (JWT)".
      return format && !format->empty() ? "Bearer (" + *format + ")" : "Bearer token";
    }
    if (lower == "basic") return "Basic auth";
    return "HTTP " + httpScheme;
  }
  if (type == "apiKey") {
    const auto* in = textMember(*scheme, "in");
    return "API Key (" + (in && !in->empty() ? *in : std::string("header")) + ")";
  }
  if (type == "oauth2") return "OAuth2";
  if (type == "openIdConnect") return "OpenID Connect";
  if (type == "mutualTLS") return "Mutual TLS";
  return name;
}

// Missing or non-text fields keep their defaults: type "paste", with no ref and no original name.
model::SpecSource readSource(const Json& source) {
  model::SpecSource out{"paste", std::nullopt, std::nullopt};
  if (const auto* type = textMember(source, "type")) out.type = *type;
  if (const auto* ref = textMember(source, "ref")) out.ref = *ref;
  if (const auto* name = textMember(source, "originalName")) out.originalName = *name;
  return out;
}

namespace {

// Parts of the result's spec are moved out of `movable` when it is given, else copied.
Result<BuiltIndex> indexOf(const PipelineResult& result, NormalisedSpec* movable,
                           const IndexOptions& options) {
  // Callers must have checked that the spec exists. When `movable` is given it is this same
  // object, so a part must be read through `spec` before it is given away.
  const auto& spec = *result.spec;
  auto give = [&spec, movable](Json NormalisedSpec::*part) -> Json {
    return movable != nullptr ? std::move(movable->*part) : spec.*part;
  };
  BuiltIndex built;
  built.fingerprint = options.fingerprint ? *options.fingerprint : sha256Hex(options.content);
  const auto* title = textMember(spec.info, "title");
  // The caller's name wins if it is not empty, then the document's title, then a fixed text. The
  // id is derived from the result, so renaming at import changes the id as well.
  std::string displayName = options.displayName && !options.displayName->empty()
                                ? *options.displayName
                                : (title ? *title : std::string("Untitled API"));
  std::string id = specIdFor(displayName, built.fingerprint);
  built.fileName = id;

  // Sets drop duplicates and sort, so the lists in `stats` come out in alphabetical order whatever
  // the document's order.
  std::set<std::string> tags;
  std::set<std::string> methods;
  // Tags and methods repeat across operations; only a new one costs a set insertion.
  const std::string* lastTag = nullptr;
  // These point into the operations' own strings, which is valid because the operations are moved
  // only after the loop.
  const std::string* lastMethod = nullptr;
  for (const auto& op : spec.operations) {
    if (const auto* list = member(op, "tags"); list && list->is_array()) {
      for (const auto& tag : *list) {
        if (!tag.is_string()) continue;
        const auto& text = *tag.get_ptr<const std::string*>();
        // Compares with the previous tag alone: for pets, pets, store, pets the second is skipped,
        // and the last reaches the set, which ignores it.
        if (lastTag == nullptr || *lastTag != text) tags.insert(text);
        lastTag = &text;
      }
    }
    if (const auto* method = textMember(op, "method")) {
      if (lastMethod == nullptr || *lastMethod != *method) methods.insert(*method);
      lastMethod = method;
    }
  }

  Json& index = built.index;
  index = Json::object();
  index["indexVersion"] = 1;
  index["engine"] =
      Json{{"producer", "ts"}, {"largeSpecMode", options.largeSpecMode.value_or(false)}};
  index["id"] = id;
  index["displayName"] = displayName;
  // Copied with its JSON type, so a numeric version stays a number here; summariseIndex turns it
  // into text.
  index["version"] = member(spec.info, "version") ? spec.info["version"] : Json("1.0.0");
  index["fingerprint"] = built.fingerprint;
  index["openapiVersion"] = spec.openapi;
  // "3.0.3" gives "3.0"; any version that does not start with "3.0" is treated as "3.1".
  index["compatMode"] = spec.openapi.starts_with("3.0") ? "3.0" : "3.1";
  index["source"] = Json(options.source);
  index["importedAt"] = options.importedAt.empty()
                            ? platform::formatIsoTime(std::chrono::system_clock::now())
                            : options.importedAt;
  if (options.baseDir) index["refResolution"] = Json{{"baseDir", *options.baseDir}};
  index["servers"] = give(&NormalisedSpec::servers);
  index["securitySchemes"] = give(&NormalisedSpec::securitySchemes);
  index["globalSecurity"] = give(&NormalisedSpec::globalSecurity);
  // Has to be an array already, since get_ptr returns null for any other type. Assigning its
  // storage as a whole lets the move avoid copying single operations.
  Json operations = Json::array();
  if (movable != nullptr) {
    *operations.get_ptr<Json::array_t*>() = std::move(movable->operations);
  } else {
    *operations.get_ptr<Json::array_t*>() = spec.operations;
  }
  index["operations"] = std::move(operations);
  index["stats"] = Json{{"totalOperations", result.stats.totalOperations},
                        {"usableOperations", result.stats.usableOperations},
                        {"blockedOperations", result.stats.blockedOperations},
                        {"tags", tags},
                        {"methods", methods}};
  // Copied even when the spec is moved, because the result keeps its issues for the caller.
  index["issues"] = result.issues;
  return built;
}

}  // namespace

Result<BuiltIndex> buildSpecIndex(const PipelineResult& result, const IndexOptions& options) {
  if (!result.spec) {
    return Result<BuiltIndex>::failure("Cannot create index from failed parse result");
  }
  return indexOf(result, nullptr, options);
}

Result<BuiltIndex> takeSpecIndex(PipelineResult& result, const IndexOptions& options) {
  if (!result.spec) {
    return Result<BuiltIndex>::failure("Cannot create index from failed parse result");
  }
  auto built = indexOf(result, &*result.spec, options);
  // The spec's parts have been moved out, so it is dropped rather than left half empty; a second
  // call with the same result then fails at the check above.
  result.spec.reset();
  return built;
}

// Reads leniently: a field that is missing or of the wrong type leaves the summary's default in
// place.
model::SpecSummary summariseIndex(const Json& index) {
  model::SpecSummary summary;
  if (const auto* id = textMember(index, "id")) summary.id = *id;
  if (const auto* name = textMember(index, "displayName")) summary.displayName = *name;
  if (const auto* version = member(index, "version")) summary.version = valueText(*version);
  if (const auto* source = member(index, "source")) summary.source = readSource(*source);
  if (const auto* at = textMember(index, "importedAt")) summary.importedAt = *at;
  if (const auto* v = member(index, "indexVersion"); v && v->is_number_integer()) {
    summary.indexVersion = v->get<std::int64_t>();
  }
  if (const auto* engine = member(index, "engine")) {
    if (const auto* producer = textMember(*engine, "producer")) summary.engine.producer = *producer;
    if (const auto* large = member(*engine, "largeSpecMode"); large && large->is_boolean()) {
      summary.engine.largeSpecMode = large->get<bool>();
    }
  }
  // Needs the id read above; "pet-store__ab12cd34" gives "spec-index/pet-store__ab12cd34.json".
  summary.indexPath = "spec-index/" + summary.id + ".json";
  const auto* operations = member(index, "operations");
  // Counted afresh from the operations, not taken from `stats`; a record without operations gets
  // the counts of an empty array.
  summary.counts = countStatuses(operations ? *operations : Json::array());
  summary.operationCount = summary.counts.total;
  if (const auto* stats = member(index, "stats")) {
    if (const auto* tags = member(*stats, "tags"); tags && tags->is_array()) {
      // The list in `stats` is already free of duplicates, so its size is the number of distinct
      // tags.
      summary.tagCount = static_cast<std::int64_t>(tags->size());
    }
  }
  return summary;
}

}  // namespace vorlent::specs
