/*
 * Writes collections, requests and environments as JSON export files, and converts import texts or
 * parsed documents back into them. An import settles on a format key, detecting it when the caller
 * passes `unknown`, and hands the document to that format's converter. Postman and OpenAPI
 * documents are converted from the fast reader's view where possible; the rest goes through the
 * general tree and `convertParsed`. Collection failures travel as a `Result` with message and
 * code, environment failures as an empty optional. The only shared state is the pair of OpenAPI
 * converters, which `setOpenApiConverter` must fill before OpenAPI imports can succeed.
 */
#include "io/native_formats.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "io/format_detection.h"
#include "io/json_text.h"
#include "io/json_view.h"
#include "model/id.h"
#include "platform/iso_time.h"
#include "platform/text.h"

namespace vorlent::io {
namespace {

using model::Collection;

// The two converters do the same job for different trees: `converter` takes the general reader's,
// `fast` the fast reader's. Either may be empty. Hold the mutex for each access to them.
struct OpenApiHook {
  std::mutex mutex;
  OpenApiConverter converter;
  OpenApiFastConverter fast;
};

// Built on first use, so it exists even when a converter is registered during static
// initialisation.
OpenApiHook& openApiHook() {
  static OpenApiHook hook;
  return hook;
}

// Wraps a converter's outcome. An error passes through unchanged; a success leaves the errors and
// warnings of the conversion at their defaults.
Result<ImportConversion> fromCollection(std::string_view format, Result<Collection> collection) {
  if (!collection) return collection.error();
  ImportConversion out;
  out.format = std::string(format);
  out.collection = std::move(collection).value();
  return out;
}

Result<ImportConversion> convertCurl(std::string_view text) {
  // Parse errors don't fail the conversion. They are handed back beside whatever requests were
  // read, so a caller has to look at `errors` even on success.
  CurlImportResult parsed = parseCurlInput(text);
  ImportConversion out;
  out.format = std::string(format::curl);
  out.collection.id = model::newId();
  out.collection.name = "cURL Import";
  out.collection.description = "Imported from cURL commands";
  for (const ParsedCurlRequest& request : parsed.requests) {
    out.collection.items.emplace_back(toSavedRequest(request));
  }
  out.errors = std::move(parsed.errors);
  out.warnings = std::move(parsed.warnings);
  return out;
}

// A native request file wrapped in a collection of its own.
Result<Collection> convertNativeRequest(const Json& json) {
  const Json* request = member(json, "request");
  if (request == nullptr)
    return Result<Collection>::failure(conversionFailedMessage, unreadableCode);
  auto spec = model::parseRequestSpec(*request);
  if (!spec) return spec.error();
  auto name = textMember(json, "name");
  // A missing, non-text or empty name falls back. A file named "Ping" gives the request "Ping"
  // inside "Ping Collection"; without a name they are "Imported Request" and "Imported Request
  // Collection".
  const std::string requestName = name && !name->empty() ? *name : "Imported Request";
  model::SavedRequest saved;
  saved.id = model::newId();
  saved.name = requestName;
  saved.request = std::move(spec).value();
  // Has to follow the move above, which would otherwise overwrite the new id with the one from the
  // file.
  saved.request.id = model::newId();
  saved.request.sourceInfo.reset();
  Collection collection;
  collection.id = model::newId();
  collection.name = requestName + " Collection";
  collection.description = "Imported from Pellax request export";
  collection.items.emplace_back(std::move(saved));
  return collection;
}

// Every node of the tree, and the request inside each saved request, gets a new id before the
// tree is read, so that nothing shares an id with its source and hand-written files without
// ids read too.
bool assignNewIds(Json& items, int depth) {
  // A value that is no list is left alone and isn't a failure. False is returned only for lists
  // nested too deeply.
  if (!items.is_array()) return true;
  // The depth counts `items` lists, starting at 1 for the outermost, so the 257th level is
  // refused. This bounds the recursion for trees that were handed in already parsed, too.
  if (depth > maxImportDepth) return false;
  for (Json& node : items) {
    if (!node.is_object()) continue;
    node["id"] = model::newId();
    if (auto request = node.find("request"); request != node.end() && request->is_object()) {
      (*request)["id"] = model::newId();
    }
    if (auto children = node.find("items"); children != node.end()) {
      if (!assignNewIds(*children, depth + 1)) return false;
    }
  }
  return true;
}

Result<Collection> convertNativeCollection(const Json& json) {
  // Only id, name, description and items are carried over; other members of the file, such as
  // `version` and `metadata`, never reach the model's parser.
  Json shape = Json::object();
  shape["id"] = model::newId();
  shape["name"] = textOr(json, "name", "");
  if (auto description = textMember(json, "description")) shape["description"] = *description;
  const Json* items = member(json, "items");
  // A copy, because the ids are rewritten in place and the source document is const. Items that
  // are missing or no list become an empty list, giving an empty collection instead of an error.
  shape["items"] = items != nullptr && items->is_array() ? *items : Json::array();
  if (!assignNewIds(shape["items"], 1)) {
    return Result<Collection>::failure(conversionFailedMessage, unreadableCode);
  }
  return model::parseCollection(shape);
}

Result<ImportConversion> convertParsed(const Json& json, std::string_view format) {
  if (format == format::native) {
    // The caller's key may say collection while the file holds a single request. The type settles
    // it, or a `request` member with no `items` list beside it. The result then carries the
    // request key, not the one passed in.
    const Json* items = member(json, "items");
    const bool isRequestFile =
        textMember(json, "type") == "pellax_request" ||
        ((items == nullptr || !items->is_array()) && member(json, "request") != nullptr);
    if (isRequestFile) return fromCollection(format::nativeRequest, convertNativeRequest(json));
    return fromCollection(format, convertNativeCollection(json));
  }
  if (format == format::nativeRequest) return fromCollection(format, convertNativeRequest(json));
  if (format == format::postman) return fromCollection(format, importPostmanCollection(json));
  if (format == format::openapi) {
    // The converter is copied under the lock and run after it is released, so a long conversion
    // doesn't block other threads, and a converter that registers another one can't deadlock.
    OpenApiConverter converter;
    {
      std::lock_guard lock(openApiHook().mutex);
      converter = openApiHook().converter;
    }
    if (!converter) {
      return Result<ImportConversion>::failure(openApiConverterMissingMessage,
                                               openApiUnavailableCode);
    }
    return fromCollection(format, converter(json));
  }
  // Reached by `unknown` and by any key without a branch above.
  return Result<ImportConversion>::failure(unknownCollectionFileMessage, unknownFormatCode);
}

}  // namespace

// --- export files ------------------------------------------------------------------------------

std::string nativeCollectionText(const Collection& collection, Clock::time_point exported) {
  // The tree keeps insertion order, so the members appear in the file in the order they are set
  // here.
  Json file = Json::object();
  file["version"] = "1.0";
  // `detectCollectionFormat` recognises the file by this text alone; changing it on one side only
  // would leave recognition to the weaker test on id, name and items.
  file["type"] = "kestrine_collection";
  file["id"] = collection.id;
  file["name"] = collection.name;
  if (collection.description) file["description"] = *collection.description;
  Json items = Json::array();
  for (const model::TreeItem& item : collection.items) items.push_back(item);
  file["items"] = std::move(items);
  // The doubled braces make an object with one member; a single pair would make a list of two
  // texts.
  file["metadata"] = {{"exported", platform::formatIsoTime(exported)}};
  return dumpIndented(file);
}

std::string nativeRequestText(const model::SavedRequest& request, Clock::time_point exported) {
  Json file = Json::object();
  file["version"] = "1.0";
  // Detection needs both this type and the `request` member below to recognise the file as a
  // request.
  file["type"] = "pellax_request";
  file["id"] = request.id;
  file["name"] = request.name;
  file["request"] = request.request;
  file["metadata"] = {{"exported", platform::formatIsoTime(exported)}};
  return dumpIndented(file);
}

ExportFile exportToPellax(const Collection& collection, Clock::time_point exported) {
  // A collection named "Shop" is offered as `Shop_pellax.json`, one without a name as
  // `collection_pellax.json`.
  const std::string name = collection.name.empty() ? "collection" : collection.name;
  return ExportFile{name + "_pellax.json", nativeCollectionText(collection, exported),
                    "application/json"};
}

ExportFile exportRequest(const model::SavedRequest& request, Clock::time_point exported) {
  const std::string name = request.name.empty() ? "request" : request.name;
  return ExportFile{name + "_pellax.json", nativeRequestText(request, exported),
                    "application/json"};
}

std::string nativeEnvironmentText(std::string_view id, std::string_view name,
                                  const model::TextMap& variables) {
  Json file = Json::object();
  file["id"] = id;
  file["name"] = name;
  Json values = Json::object();
  // Values are written exactly as given, so hiding secrets is up to the caller;
  // `exportEnvironment` passes what its redactor returned.
  for (const auto& [key, value] : variables) values[key] = value;
  file["variables"] = std::move(values);
  return dumpIndented(file);
}

Result<EnvironmentExport> exportEnvironment(const model::Environment& environment,
                                            const EnvironmentRedactor& redact) {
  // Without a redactor the export is refused rather than written with its values in the open.
  if (!redact) {
    return Result<EnvironmentExport>::failure("Environment export needs the secret guard",
                                              "NO_REDACTOR");
  }
  // The redactor works on a flattened copy, so the caller's environment stays as it was.
  model::Environment flattened;
  flattened.id = environment.id;
  flattened.name = environment.name;
  for (auto& [name, value] : model::flatten(environment.variables)) {
    flattened.variables.set(std::move(name), std::move(value));
  }
  RedactedEnvironment redacted = redact(flattened);
  EnvironmentExport out;
  out.file = ExportFile{environmentExportFileName(environment.name),
                        nativeEnvironmentText(environment.id, redacted.name, redacted.variables),
                        "application/json"};
  out.redactedCount = redacted.redactedCount;
  return out;
}

std::string environmentExportFileName(std::string_view name) {
  std::string out;
  // Each run of white space becomes one dash, at the ends as well: "My  Test" gives
  // `my-test-environment.json`, and a leading space gives a leading dash.
  bool inSpace = false;
  for (const char c : platform::toLowerAscii(name)) {
    if (platform::isAsciiSpace(c)) {
      if (!inSpace) out += '-';
      inSpace = true;
    } else {
      out += c;
      inSpace = false;
    }
  }
  return out + "-environment.json";
}

std::string environmentExportMessage(int redactedCount) {
  if (redactedCount > 0) {
    return "Environment exported. " + std::to_string(redactedCount) +
           " secret(s) were redacted for safety.";
  }
  return "Environment exported successfully";
}

// --- import ------------------------------------------------------------------------------------

void setOpenApiConverter(OpenApiConverter converter, OpenApiFastConverter fast) {
  // Both are replaced under one lock. A conversion already running keeps the copy it took. Passing
  // an empty `converter` makes OpenAPI imports fail with the converter-missing message, unless
  // `fast` is set and the fast reader takes the text.
  std::lock_guard lock(openApiHook().mutex);
  openApiHook().converter = std::move(converter);
  openApiHook().fast = std::move(fast);
}

Result<ImportConversion> convertImport(std::string_view text, std::string_view formatKey) {
  // Runs on the raw text, before any cleaning. The content is tested only when the key is
  // `unknown`; with another key, a cURL command is treated as a document of that format.
  if (formatKey == format::curl || (formatKey == format::unknown && isCurlCommand(text))) {
    return convertCurl(text);
  }
  const std::string cleaned = cleanImportText(text);
  std::string format(formatKey);
  if (auto fast = FastJsonDocument::parse(cleaned)) {
    // Collections exported by Postman are the big files people import; they are converted
    // straight from the fast reader's document.
    if (format == format::unknown) format = detectCollectionFormatFast(fast->root());
    // `fast` owns the memory its nodes point into, so the conversion has to finish before the
    // document goes away.
    if (format == format::postman) {
      return fromCollection(format, importPostmanCollectionFast(fast->root()));
    }
    // OpenAPI documents are the other big files; the fast reader's document serves their
    // conversion when the area that reads them gave one.
    if (format == format::openapi) {
      OpenApiFastConverter converter;
      {
        std::lock_guard lock(openApiHook().mutex);
        converter = openApiHook().fast;
      }
      // With no fast converter registered, control falls through to the general tree, where
      // `convertParsed` looks for the other one.
      if (converter) return fromCollection(format, converter(fast->root()));
    }
    // The text is valid JSON and the general tree is judged by the same rules, so parsing it again
    // couldn't change the answer.
    if (format == format::unknown) {
      return Result<ImportConversion>::failure(unknownCollectionFileMessage, unknownFormatCode);
    }
    // Releases the fast document before the general tree is built, so a big file isn't held in
    // both forms at once.
    fast.reset();
  }
  // Reached by native files, by OpenAPI without a fast converter, by YAML and by JSON the fast
  // reader refused.
  auto json = parseCleanedImportText(cleaned);
  if (format == format::unknown && json) format = detectCollectionFormat(*json);
  // Tested before the parse result, so the key decides the message: unreadable text under
  // `unknown` reports an unknown format, while under a named format it reports a failed
  // conversion.
  if (format == format::unknown) {
    return Result<ImportConversion>::failure(unknownCollectionFileMessage, unknownFormatCode);
  }
  if (!json) return Result<ImportConversion>::failure(conversionFailedMessage, unreadableCode);
  return convertParsed(*json, format);
}

Result<ImportConversion> convertImport(const Json& json, std::string_view formatKey) {
  const std::string format =
      formatKey == format::unknown ? detectCollectionFormat(json) : std::string(formatKey);
  // Detection on a parsed document never answers cURL, so this branch runs only when the caller
  // names it.
  if (format == format::curl) {
    if (json.is_string()) return convertCurl(json.get<std::string>());
    if (json.is_array()) {
      // Texts in the list are joined by a blank line and other values skipped: `["curl a", 5,
      // "curl b"]` becomes "curl a", a blank line, "curl b".
      std::string joined;
      for (const Json& part : json) {
        if (!part.is_string()) continue;
        if (!joined.empty()) joined += "\n\n";
        joined += part.get<std::string>();
      }
      return convertCurl(joined);
    }
    return Result<ImportConversion>::failure(conversionFailedMessage, unreadableCode);
  }
  return convertParsed(json, format);
}

std::optional<std::string> importedCollectionId(const Json& json) {
  // Gives the id as the file holds it. Converting a native collection assigns new ids, so
  // `matchExistingCollection` can't get this one from the converted result.
  if (detectCollectionFormat(json) != format::native) return std::nullopt;
  auto id = textMember(json, "id");
  if (!id || id->empty()) return std::nullopt;
  return id;
}

std::optional<ImportedEnvironment> convertEnvironment(const Json& json,
                                                      std::string_view formatKey) {
  if (!json.is_object()) return std::nullopt;
  if (formatKey == format::postman) return importPostmanEnvironment(json);
  if (formatKey != format::nativeEnvironment) return std::nullopt;
  ImportedEnvironment out;
  auto id = textMember(json, "id");
  // Unlike a native collection, an environment keeps the id from its file; a new one is made only
  // when that is missing or empty.
  out.id = id && !id->empty() ? std::move(*id) : model::newId();
  auto name = textMember(json, "name");
  out.name = name && !name->empty() ? std::move(*name) : "Imported Environment";
  // Absent or null variables leave the environment empty but valid. Any other value has to parse,
  // or the whole environment is refused.
  if (const Json* variables = member(json, "variables");
      variables != nullptr && !variables->is_null()) {
    auto parsed = model::parseVariables(*variables);
    if (!parsed) return std::nullopt;
    out.variables = std::move(parsed).value();
  }
  return out;
}

std::optional<ImportedEnvironment> convertEnvironment(std::string_view text,
                                                      std::string_view formatKey) {
  // No YAML fallback here, in line with `detectEnvironmentFormat`.
  auto json = parseJsonText(cleanImportText(text));
  if (!json) return std::nullopt;
  return convertEnvironment(*json, formatKey);
}

EnvironmentValidation validateEnvironment(const std::optional<ImportedEnvironment>& environment) {
  if (!environment) return {false, environmentParseFailedMessage};
  // Conversion replaces an empty native name but lets one of only spaces through; that one is
  // caught here.
  if (platform::trimAsciiSpace(environment->name).empty())
    return {false, environmentNameMissingMessage};
  return {true, {}};
}

std::string nextFreeName(std::string_view name, const std::vector<std::string>& taken) {
  // Ignores ASCII case, so "api" blocks "API".
  const auto isTaken = [&](const std::string& candidate) {
    const std::string key = platform::toLowerAscii(candidate);
    return std::any_of(taken.begin(), taken.end(),
                       [&](const std::string& t) { return platform::toLowerAscii(t) == key; });
  };
  std::string candidate(name);
  // The number is added to the original name, not to the last candidate. With "api" and "API (1)"
  // taken, "Api" becomes "Api (2)". The loop ends because the list is finite and each candidate
  // differs.
  for (int n = 1; isTaken(candidate); ++n)
    candidate = std::string(name) + " (" + std::to_string(n) + ")";
  return candidate;
}

CollectionMatch matchExistingCollection(const std::optional<std::string>& importedId,
                                        std::string_view importedName,
                                        const std::vector<CollectionSummary>& existing) {
  CollectionMatch match;
  // An equal id settles the match at once and is the only case that preselects a collection. If no
  // id fits, `importedMetaId` stays set and the names are compared.
  if (importedId && !importedId->empty()) {
    match.importedMetaId = importedId;
    for (const CollectionSummary& collection : existing) {
      if (collection.id == *importedId) {
        match.preselectId = collection.id;
        match.matchReason = "id";
        match.suggestedIds = {collection.id};
        return match;
      }
    }
  }
  // Names are compared without outer white space and ASCII case, so " Shop" fits "shop". Names
  // needn't be unique, so every fit is suggested and none is preselected.
  const std::string key = platform::toLowerAscii(platform::trimAsciiSpace(importedName));
  for (const CollectionSummary& collection : existing) {
    if (platform::toLowerAscii(platform::trimAsciiSpace(collection.name)) == key)
      match.suggestedIds.push_back(collection.id);
  }
  return match;
}

}  // namespace vorlent::io
