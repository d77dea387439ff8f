/*
 * Moves collections, environments and .env variables between files or URLs and the store. A
 * collection import takes two calls: the read step converts the text, suggests stored collections
 * it may match and holds the result under an import id, then the commit step stores it or the
 * cancel step drops it. Environment and .env imports go to the store in one call. Exports read the
 * store and answer with file contents for the page to save. A fetch from a URL ends on the
 * executor, where a shared flag tells whether this object still exists.
 */
#include "bridge/exchange_commands.h"

#include <algorithm>
#include <utility>

#include "io/curl_export.h"
#include "io/dotenv.h"
#include "io/format_detection.h"
#include "io/native_formats.h"
#include "model/id.h"
#include "model/tree.h"
#include "platform/text.h"
#include "secrets/export_check.h"
#include "secrets/secret_guard.h"
#include "store/collection_slice.h"
#include "store/environment_slice.h"
#include "transport/reply.h"
#include "transport/url_guard.h"

namespace vorlent::bridge {
namespace {

// In milliseconds: 60'000 is one minute for the whole fetch option.
constexpr std::int64_t kFetchTimeoutMs = 60'000;

// The answer of a command that ran and has something to tell the user. `id` is left out of the
// JSON when there is none, so the page can test for the key.
Json outcome(std::string_view level, std::string message, std::optional<std::string> id = {}) {
  Json json{{"level", level}, {"message", std::move(message)}};
  if (id) json["id"] = std::move(*id);
  return json;
}

std::string quote(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

Json fileJson(const io::ExportFile& file, std::string message) {
  return Json{{"fileName", file.fileName},
              {"contents", file.contents},
              {"contentType", file.contentType},
              {"message", std::move(message)}};
}

Json variablesJson(const model::TextMap& variables) {
  Json list = Json::array();
  for (const auto& [name, value] : variables) list.push_back({{"name", name}, {"value", value}});
  return list;
}

// The pointer refers into the given state. Copy what is needed from it before a dispatch that may
// change the collections.
const model::Collection* findCollection(const store::CollectionState& state, std::string_view id) {
  for (const auto& collection : state.collections) {
    if (collection.id == id) return &collection;
  }
  return nullptr;
}

// Answers null for an unknown id and also for the id of a folder, because std::get_if finds no
// saved request in that item.
const model::SavedRequest* findRequest(const model::Collection& collection, std::string_view id) {
  auto found = model::findById(collection.items, id);
  return found ? std::get_if<model::SavedRequest>(found.item) : nullptr;
}

// The header name is compared exactly, in lower case, and a value that is not a single string is
// passed over. "application/json; charset=utf-8" counts as JSON; "application/vnd.api+json" does
// not, so such a reply is read as plain text.
bool jsonContent(const model::ResponseRecord& reply) {
  for (const auto& [name, value] : reply.metadata.headers) {
    if (name != "content-type") continue;
    const std::string* text = std::get_if<std::string>(&value);
    if (text != nullptr && text->find("application/json") != std::string::npos) return true;
  }
  return false;
}

// The environment-export redaction of the secret guard, in the form the exporter takes.
io::RedactedEnvironment redactForExport(const model::Environment& flattened) {
  // The guard's result is reduced to name, flat variables and the number of redactions, the three
  // values the exporter takes back.
  auto form = secrets::forEnvironmentExport(flattened);
  return io::RedactedEnvironment{form.environment.name, model::flatten(form.environment.variables),
                                 static_cast<int>(form.report.count())};
}

}  // namespace

ExchangeCommands::ExchangeCommands(store::Store& store, store::Executor& executor,
                                   transport::Transport& transport)
    : store_(store), executor_(executor), transport_(transport) {}

// A fetch may still be waiting for its reply. Its task on the executor looks at this flag before
// it touches the members.
ExchangeCommands::~ExchangeCommands() {
  *alive_ = false;
}

void ExchangeCommands::registerCommands(CommandTable& table) {
  registerImportCommands(table);
  registerExportCommands(table);
  registerDotenvCommands(table);
}

// Shared by pasted text and fetched replies. A parsed `document` takes precedence over `text` for
// detection, conversion and the id lookup. Nothing is written to the collections in the store; the
// converted collection waits in `held_` for a commit or cancel.
Result<Json> ExchangeCommands::read(std::string_view text, const std::optional<Json>& document,
                                    std::string_view chosenFormat, bool fromUrl) {
  const std::string detected =
      document ? io::detectCollectionFormat(*document) : io::detectCollectionFormat(text);
  // A format the user picked overrides detection. With "auto" the detected one is used, so the
  // check below mainly catches text that detection could not place.
  const std::string format = chosenFormat == "auto" ? detected : std::string(chosenFormat);
  if (format == io::format::unknown) {
    return Result<Json>::failure(fromUrl ? io::unknownCollectionUrlMessage
                                         : io::unknownCollectionFileMessage);
  }
  auto converted =
      document ? io::convertImport(*document, format) : io::convertImport(text, format);
  if (!converted) {
    // Unreadable input and an unknown format share one general message. Other failures carry the
    // converter's own text after "Import failed: ".
    const std::string code = converted.error().code;
    if (code == io::unreadableCode || code == io::unknownFormatCode) {
      return Result<Json>::failure(io::conversionFailedMessage);
    }
    return Result<Json>::failure("Import failed: " + converted.message());
  }
  std::optional<std::string> importedId;
  // The id inside the import helps to find the collection it was exported from. Plain text is
  // parsed a second time for it, and only in the native format; a failed parse just leaves the id
  // empty, and matching still has the name to go by.
  if (document) {
    importedId = io::importedCollectionId(*document);
  } else if (format == io::format::native) {
    if (auto parsed = io::parseImportText(text)) importedId = io::importedCollectionId(*parsed);
  }
  std::vector<io::CollectionSummary> existing;
  for (const auto& collection : store_.get<store::CollectionSlice>().state().collections) {
    existing.push_back({collection.id, collection.name});
  }
  model::Collection& collection = converted->collection;
  const auto match = io::matchExistingCollection(importedId, collection.name, existing);
  Json matchJson{{"suggestedIds", match.suggestedIds}};
  // Each optional part of the match becomes a key only when it has a value, so a missing key means
  // no such finding.
  if (match.importedMetaId) matchJson["importedMetaId"] = *match.importedMetaId;
  if (match.preselectId) matchJson["preselectId"] = *match.preselectId;
  if (match.matchReason) matchJson["matchReason"] = *match.matchReason;
  const std::string importId = model::newId();
  // The name and request count are taken here because the collection is moved into `held_` right
  // after. Moving it earlier would report an emptied collection.
  Json reading{{"importId", importId},
               {"name", collection.name},
               {"format", converted->format},
               {"formatLabel", io::formatLabel(converted->format)},
               {"requestCount", model::requestsIn(collection.items).size()},
               {"match", std::move(matchJson)}};
  // The entry stays until it is committed or cancelled. Reading the same text twice makes two
  // entries, as each read draws a new import id.
  held_[importId] = Held{std::move(collection)};
  return reading;
}

void ExchangeCommands::registerImportCommands(CommandTable& table) {
  // Registered as async because a URL import answers only after the network reply, while pasted
  // text is answered within the call. Each path has to call `reply` once, so every early answer is
  // followed by a return.
  table.addAsync(
      "collection_import_read",
      {{"text", ArgType::Text, true},
       {"url", ArgType::Text, true},
       {"format", ArgType::Text},
       {"fromUrl", ArgType::Boolean}},
      [this](const Args& args, Reply reply) {
        const std::string format = args.text("format");
        if (!args.boolean("fromUrl")) {
          reply(read(args.text("text"), std::nullopt, format, false));
          return;
        }
        const std::string url(platform::trim(args.text("url")));
        // Blanks around a pasted address are dropped first, so a field holding only spaces gets
        // the plain "enter a valid URL" message and not the guard's.
        if (url.empty()) {
          reply(Result<Json>::failure("Please enter a valid URL"));
          return;
        }
        // The same guard as a send: what the page may not send, it may not fetch either.
        const auto checked = transport::validateUrl(url, transport_.profile());
        if (!checked.valid) {
          reply(Result<Json>::failure("Import failed: " + checked.error));
          return;
        }
        transport::SendRequestOptions options;
        options.method = "GET";
        // The request uses the address as the guard normalized it, so what is fetched is what was
        // checked.
        options.url = checked.normalizedUrl;
        options.timeoutMs = kFetchTimeoutMs;
        std::weak_ptr<bool> alive = alive_;
        transport_.send(std::move(options), [this, alive, format,
                                             reply = std::move(reply)](model::ResponseRecord got) {
          // The reply is handled in a task on the executor, since read() looks at the store's
          // collections and writes `held_`. The body is moved into the task rather than copied.
          executor_.post([this, alive, format, reply, got = std::move(got)] {
            auto flag = alive.lock();
            // An expired pointer or a false flag means this object is gone, so the task must not
            // use `this`. The page still gets an answer and does not wait forever.
            if (!flag || !*flag) {
              reply(Result<Json>::failure("Import failed: Unknown error"));
              return;
            }
            const auto status = got.metadata.status;
            // Status 0 stands for a fetch that brought no HTTP response, so there is no status
            // text to show.
            if (status == 0) {
              reply(Result<Json>::failure("Import failed: Failed to fetch"));
              return;
            }
            // Only 200 to 299 is read as an import. A 404 is reported with its number and status
            // text, and a redirect that arrives here as a 3xx reply is refused as well.
            if (status < 200 || status > 299) {
              reply(Result<Json>::failure("Failed to fetch: " + std::to_string(status) + " " +
                                          std::string(transport::statusText(status))));
              return;
            }
            // A body that was cut short or is binary cannot be converted whole, so it is refused
            // before parsing. A flag that is absent counts as false.
            if (got.metadata.isTruncated.value_or(false) || got.metadata.isBinary.value_or(false)) {
              reply(Result<Json>::failure(io::conversionFailedMessage));
              return;
            }
            // Only a reply labelled as JSON whose body parses to an object becomes a document. In
            // the other cases, such as a JSON array or a YAML file, it stays empty and read()
            // detects the format from the text.
            std::optional<Json> document;
            if (jsonContent(got)) {
              if (auto parsed = io::parseImportText(got.body); parsed && parsed->is_object()) {
                document = std::move(*parsed);
              }
            }
            reply(read(got.body, document, format, true));
          });
        });
      });

  table.add(
      "collection_import_commit",
      {{"importId", ArgType::Text},
       {"mode", ArgType::Text},
       {"existingId", ArgType::Text, true},
       {"updateName", ArgType::Boolean, true}},
      [this](const Args& args) -> Result<Json> {
        // An import id works for one successful commit. After a failure below the entry is still
        // held, so the page can commit again with the same id.
        const auto held = held_.find(args.text("importId"));
        if (held == held_.end()) return Result<Json>::failure("Import not found");
        const model::Collection& imported = held->second.collection;
        const auto& state = store_.get<store::CollectionSlice>().state();
        std::string activeId;
        std::string message;
        // "update" replaces the content of a stored collection; every other mode adds the import
        // as a new one.
        if (args.text("mode") == "update") {
          const model::Collection* existing = findCollection(state, args.text("existingId"));
          if (existing == nullptr) return Result<Json>::failure("Collection not found");
          // The id and the message are copied before the dispatch because `existing` points into
          // the state that the dispatch changes. The message therefore shows the name from before
          // the update, even with `updateName` set.
          activeId = existing->id;
          message = "Collection " + quote(existing->name) + " updated successfully";
          Json content{{"name", imported.name}, {"items", Json(imported.items)}};
          // The description is sent only when the import has one, so the store can tell a missing
          // description from an empty one.
          if (imported.description) content["description"] = *imported.description;
          if (!store_.dispatch(store::Action("collection/updateCollectionContent",
                                             Json{{"existingId", activeId},
                                                  {"newContent", std::move(content)},
                                                  {"updateName", args.boolean("updateName")}}))) {
            return Result<Json>::failure("Import failed: Unknown error");
          }
        } else {
          if (!store_.dispatch(store::Action("collection/importCollection", Json(imported)))) {
            return Result<Json>::failure("Import failed: Unknown error");
          }
          // The store adds the copy last, under an id of its own.
          activeId = store_.get<store::CollectionSlice>().state().collections.back().id;
          message = "Collection " + quote(imported.name) + " imported successfully";
        }
        // Done only now, since `imported` refers into this entry and the message above still reads
        // its name.
        held_.erase(held);
        (void)store_.dispatch(store::Action("collection/setActiveCollection", activeId));
        (void)store_.dispatch(store::Action("ui/setActiveSidebarPanel", "collections"));
        return outcome("success", std::move(message), activeId);
      });

  table.add("collection_import_cancel", {{"importId", ArgType::Text}},
            [this](const Args& args) -> Result<Json> {
              // Erasing an unknown or already committed id does nothing, so a repeated cancel also
              // answers null.
              held_.erase(args.text("importId"));
              return Json(nullptr);
            });

  table.add(
      "environment_import", {{"text", ArgType::Text}}, [this](const Args& args) -> Result<Json> {
        const std::string text = args.text("text");
        const std::string format = io::detectEnvironmentFormat(text);
        if (format == io::format::unknown) {
          return Result<Json>::failure(io::unknownEnvironmentMessage);
        }
        auto environment = io::convertEnvironment(text, format);
        // The conversion result is dereferenced further down, so it has to pass this check first.
        const auto validation = io::validateEnvironment(environment);
        if (!validation.valid) return Result<Json>::failure(validation.error);
        std::vector<std::string> taken;
        for (const auto& existing : store_.get<store::EnvironmentSlice>().state().environments) {
          taken.push_back(existing.name);
        }
        // An environment with a name already in use is added under a free one, never merged into
        // the existing one. The success message shows the name it really got.
        const std::string name = io::nextFreeName(environment->name, taken);
        const std::string id = model::newId();
        if (!store_.dispatch(store::Action(
                "environment/addEnvironment",
                Json{{"id", id}, {"name", name}, {"variables", Json(environment->variables)}}))) {
          return Result<Json>::failure("Import failed: Unknown error");
        }
        (void)store_.dispatch(store::Action("ui/setActiveSidebarPanel", "environments"));
        return outcome("success",
                       "Environment " + quote(name) + " imported with " +
                           std::to_string(environment->variables.size()) + " variables",
                       id);
      });
}

void ExchangeCommands::registerExportCommands(CommandTable& table) {
  table.add("export_check",
            {{"collectionId", ArgType::Text, true},
             {"requestId", ArgType::Text, true},
             {"environmentId", ArgType::Text, true}},
            [this](const Args& args) -> Result<Json> {
              secrets::ExportCheck check;
              // An environment id wins over the other arguments. Otherwise the collection is found
              // by its own id or, when only a request id is given, by searching for the collection
              // that contains it. The command only reports; it neither exports nor changes
              // anything.
              if (args.has("environmentId")) {
                const auto* environment = store::findEnvironment(
                    store_.get<store::EnvironmentSlice>().state(), args.text("environmentId"));
                if (environment == nullptr) return Result<Json>::failure("Environment not found");
                check = secrets::checkEnvironmentForExport(*environment);
              } else {
                const auto& state = store_.get<store::CollectionSlice>().state();
                const model::Collection* collection =
                    args.has("collectionId")
                        ? findCollection(state, args.text("collectionId"))
                        : store::collectionContaining(state, args.text("requestId"));
                if (collection == nullptr) return Result<Json>::failure("Collection not found");
                // With a request id the check covers that request alone, so secrets elsewhere in
                // the collection do not raise a warning for a single-request export.
                if (args.has("requestId")) {
                  const auto* request = findRequest(*collection, args.text("requestId"));
                  if (request == nullptr) return Result<Json>::failure("Request not found");
                  check = secrets::checkRequestForExport(request->request, request->name);
                } else {
                  check = secrets::checkCollectionForExport(*collection);
                }
              }
              return Json{{"hasSensitiveData", check.hasSensitiveData}, {"summary", check.summary}};
            });

  table.add(
      "collection_export",
      {{"collectionId", ArgType::Text},
       {"requestId", ArgType::Any, true},
       {"format", ArgType::Text}},
      [this](const Args& args) -> Result<Json> {
        const model::Collection* collection =
            findCollection(store_.get<store::CollectionSlice>().state(), args.text("collectionId"));
        if (collection == nullptr) return Result<Json>::failure("Collection not found");
        const bool curl = args.text("format") == "curl";
        // An empty request id means the whole collection is exported.
        if (const std::string requestId = args.text("requestId"); !requestId.empty()) {
          const auto* request = findRequest(*collection, requestId);
          if (request == nullptr) return Result<Json>::failure("Request not found");
          // Only the cURL exporter can answer with nothing. The JSON file is wrapped in an
          // optional so that both branches have one type, and the failure below therefore concerns
          // cURL.
          const std::optional<io::ExportFile> file =
              curl ? io::exportRequestToCurl(*request)
                   : std::optional<io::ExportFile>(io::exportRequest(*request));
          if (!file) return Result<Json>::failure("Failed to export request");
          return fileJson(*file, "Request " + quote(request->name) +
                                     (curl ? " exported as cURL" : " exported as Vorlent JSON"));
        }
        const std::optional<io::ExportFile> file =
            curl ? io::exportCollectionToCurl(*collection)
                 : std::optional<io::ExportFile>(io::exportToPellax(*collection));
        if (!file) return Result<Json>::failure("Failed to export collection");
        return fileJson(*file,
                        "Collection " + quote(collection->name) +
                            (curl ? " exported as cURL commands" : " exported as Vorlent JSON"));
      });

  table.add("environment_export", {{"environmentId", ArgType::Text}},
            [this](const Args& args) -> Result<Json> {
              const auto* environment = store::findEnvironment(
                  store_.get<store::EnvironmentSlice>().state(), args.text("environmentId"));
              if (environment == nullptr) return Result<Json>::failure("Environment not found");
              // The redaction is handed to the exporter as a function, and the count it reports
              // ends up in the message the user sees.
              auto exported = io::exportEnvironment(*environment, redactForExport);
              if (!exported) return Result<Json>::failure(exported.message());
              return fileJson(exported->file,
                              io::environmentExportMessage(exported->redactedCount));
            });
}

void ExchangeCommands::registerDotenvCommands(CommandTable& table) {
  // Only parses: the handler captures nothing and leaves the store alone, so the page can show the
  // variables before importing them. Bad or empty text is a normal answer with a level and an
  // empty list, not a failure; a good one has no level or message.
  table.add("dotenv_read", {{"text", ArgType::Text}}, [](const Args& args) -> Result<Json> {
    const std::string text = args.text("text");
    if (!io::isDotenv(text)) {
      return Json{
          {"variables", Json::array()}, {"level", "error"}, {"message", io::dotenvInvalidMessage}};
    }
    const auto variables = io::parseDotenv(text);
    if (variables.empty()) {
      return Json{
          {"variables", Json::array()}, {"level", "warning"}, {"message", io::dotenvEmptyMessage}};
    }
    return Json{{"variables", variablesJson(variables)}};
  });

  table.add(
      "dotenv_import",
      {{"environmentId", ArgType::Any, true},
       {"variables", ArgType::Any},
       {"overwrite", ArgType::Boolean}},
      [this](const Args& args) -> Result<Json> {
        const auto* environment = store::findEnvironment(
            store_.get<store::EnvironmentSlice>().state(), args.text("environmentId"));
        // A missing selection is a warning the page can show, while a malformed `variables`
        // argument further down is a failed command.
        if (environment == nullptr) return outcome("warning", "Please select an environment first");
        model::TextMap imported;
        const Json& rows = args.json("variables");
        if (!rows.is_array()) {
          return Result<Json>::failure(
              "invalid args `variables` for command `dotenv_import`: a list");
        }
        // Rows that are not objects, or lack a string name or value, are skipped without a
        // message. From [{"name":"A","value":"1"},{"name":"B","value":2}] only A is imported.
        for (const Json& row : rows) {
          if (!row.is_object()) continue;
          const auto name = row.find("name");
          const auto value = row.find("value");
          if (name == row.end() || !name->is_string() || value == row.end() ||
              !value->is_string()) {
            continue;
          }
          imported.emplace_back(name->get<std::string>(), value->get<std::string>());
        }
        // The merge only computes: it returns the new variables, the secret values to store apart
        // and the counts for the message. Without `overwrite` it is told to leave existing names
        // as they are.
        auto merge =
            io::mergeIntoEnvironment(environment->variables, imported, args.boolean("overwrite"));
        // Copied because `environment` points into the store's state, which the dispatches below
        // may change.
        const std::string id = environment->id;
        // Values first, so a secret's new value is kept before its record is written.
        for (const auto& [name, value] : merge.secretValues) {
          (void)store_.dispatch(
              store::Action("secretRuntime/setSecretValue",
                            Json{{"environmentId", id}, {"key", name}, {"value", value}}));
        }
        // The environment is looked up again after the secret values were dispatched, so the
        // earlier pointer is not relied on. Working on a full copy keeps its other fields; only
        // the variables are replaced.
        model::Environment updated =
            *store::findEnvironment(store_.get<store::EnvironmentSlice>().state(), id);
        updated.variables = std::move(merge.variables);
        if (!store_.dispatch(store::Action("environment/updateEnvironment", Json(updated)))) {
          return outcome("error", "Failed to parse .env file");
        }
        return outcome("success",
                       io::dotenvImportMessage(merge.added, merge.updated, merge.skipped), id);
      });

  table.add("dotenv_export", {{"environmentId", ArgType::Any, true}},
            [this](const Args& args) -> Result<Json> {
              const auto* environment = store::findEnvironment(
                  store_.get<store::EnvironmentSlice>().state(), args.text("environmentId"));
              if (environment == nullptr) {
                // Both warnings leave out the `file` key and give a count of 0, so the page can
                // tell that there is nothing to save.
                return Json{{"variableCount", 0},
                            {"sensitiveNames", Json::array()},
                            {"level", "warning"},
                            {"message", "Please select an environment first"}};
              }
              // A secret's record holds no value, so it is written empty.
              const model::TextMap variables = model::flatten(environment->variables);
              if (variables.empty()) {
                return Json{{"variableCount", 0},
                            {"sensitiveNames", Json::array()},
                            {"level", "warning"},
                            {"message", "No variables to export"}};
              }
              io::ExportFile file{io::dotenvFileName(environment->name),
                                  io::serializeDotenv(variables), "text/plain"};
              const std::string message =
                  "Exported " + std::to_string(variables.size()) + " variables to " + file.fileName;
              // The names judged sensitive go beside the file, not into it, so the page can name
              // them to the user before saving.
              return Json{{"file", fileJson(file, message)},
                          {"variableCount", variables.size()},
                          {"sensitiveNames", io::sensitiveDotenvNames(variables)}};
            });
}

}  // namespace vorlent::bridge
