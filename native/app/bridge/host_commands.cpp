/*
 * Exposes the host's file, path, key-value and upload functions as bridge commands. The handlers
 * are thin adapters: they read their arguments by name, call the platform or engine function, and
 * turn its Status or Result into a JSON reply or an error. The storage handlers share one storage
 * object, and uploads give the same reply through a command or a direct call with raw bytes.
 * registerHostCommands leaves the upload command out, so a shell that wants it calls
 * registerUploadCommands too.
 */
#include "bridge/host_commands.h"

#include <memory>

#include "engine/uploads.h"
#include "platform/file_commands.h"
#include "platform/kv_storage.h"
#include "platform/path_commands.h"

namespace vorlent::bridge {
namespace {

// A Status has no value to pass on, so success becomes a JSON null.
Result<Json> fromStatus(const Status& status) {
  if (!status) return Result<Json>(status.error());
  return Result<Json>(Json(nullptr));
}

template <typename T>
Result<Json> fromResult(const Result<T>& result) {
  // The error goes out first; the value is read, and converted to Json by its own type, on success
  // alone.
  if (!result) return Result<Json>(result.error());
  Json out = result.value();
  return Result<Json>(std::move(out));
}

// The names here must match the keys the handlers read, since `a.text("path")` finds its argument
// by that text.
const ArgSpec kPath{"path", ArgType::Text};
const ArgSpec kContents{"contents", ArgType::Text};
const ArgSpec kParts{"parts", ArgType::TextList};
const ArgSpec kKey{"key", ArgType::Text};

void registerFileCommands(CommandTable& table) {
  using namespace vorlent::platform;
  table.add("read_file", {kPath},
            [](const Args& a) { return fromResult(readFile(a.text("path"))); });
  table.add("write_file", {kPath, kContents}, [](const Args& a) {
    return fromStatus(writeFile(a.text("path"), a.text("contents")));
  });
  table.add("read_binary_file", {kPath},
            [](const Args& a) { return fromResult(readBinaryFile(a.text("path"))); });
  table.add("write_binary_file", {kPath, kContents}, [](const Args& a) {
    return fromStatus(writeBinaryFile(a.text("path"), a.text("contents")));
  });
  table.add("create_dir", {kPath},
            [](const Args& a) { return fromStatus(createDir(a.text("path"))); });
  table.add("remove_dir", {kPath},
            [](const Args& a) { return fromStatus(removeDir(a.text("path"))); });
  table.add("remove_file", {kPath},
            [](const Args& a) { return fromStatus(removeFile(a.text("path"))); });
  // The answer is wrapped as it is: a path that does not exist gives a plain reply, not an error.
  table.add("path_exists", {kPath},
            [](const Args& a) { return Result<Json>(Json(pathExists(a.text("path")))); });
  table.add("read_dir", {kPath}, [](const Args& a) -> Result<Json> {
    auto entries = readDir(a.text("path"));
    if (!entries) return Result<Json>(entries.error());
    Json list = Json::array();
    for (const auto& entry : *entries) list.push_back(entry);
    return list;
  });
  table.add("open_folder", {kPath},
            [](const Args& a) { return fromStatus(openFolder(a.text("path"))); });
}

void registerPathCommands(CommandTable& table) {
  using namespace vorlent::platform;
  table.add("join_path", {{"base", ArgType::Text}, kParts}, [](const Args& a) {
    return fromResult(joinPath(a.text("base"), a.textList("parts")));
  });
  table.add("resolve_child", {{"root", ArgType::Text}, kParts}, [](const Args& a) {
    return fromResult(resolveChild(a.text("root"), a.textList("parts")));
  });
  table.add("normalize_path", {kPath},
            [](const Args& a) { return Result<Json>(Json(normalizePath(a.text("path")))); });
  table.add("get_folder_mtime", {kPath},
            [](const Args& a) { return fromResult(getFolderMtime(a.text("path"))); });
}

void registerStorageCommands(CommandTable& table, const HostContext& context) {
  using platform::KeyValueStorage;
  // The three handlers each hold a copy of this pointer, so the storage outlives this function and
  // lasts as long as one of them does.
  auto storage = std::make_shared<KeyValueStorage>(context.appDataDir);
  table.add("get_stored_data", {kKey}, [storage](const Args& a) -> Result<Json> {
    auto value = storage->get(a.text("key"));
    if (!value) return Result<Json>(value.error());
    // There are two layers: a failed read has left above as an error, while a key with nothing
    // stored is an empty optional and becomes null. `**value` then unwraps both.
    if (!value->has_value()) return Json(nullptr);
    return Json(**value);
  });
  table.add("set_stored_data", {kKey, {"value", ArgType::Text}}, [storage](const Args& a) {
    return fromStatus(storage->set(a.text("key"), a.text("value")));
  });
  table.add("remove_stored_data", {kKey},
            [storage](const Args& a) { return fromStatus(storage->remove(a.text("key"))); });
}

}  // namespace

namespace {

// Both ways of uploading build their reply here, so its keys stay the same for the page.
Result<Json> uploadReply(Result<engine::StoredUpload> stored) {
  if (!stored) return Result<Json>(stored.error());
  return Json{{"path", stored->path}, {"fileName", stored->fileName}};
}

}  // namespace

// A file chosen in the browser arrives as bytes; the request then names the host's copy.
void registerUploadCommands(CommandTable& table, const HostContext& context) {
  // The handler keeps its own copy of the data folder's path, so it does not depend on the context
  // after registration.
  table.add("upload_file", {{"name", ArgType::Text}, kContents},
            [dataDir = context.appDataDir](const Args& a) -> Result<Json> {
              return uploadReply(engine::storeUpload(dataDir, a.text("name"), a.text("contents")));
            });
}

Result<Json> storeUploadedBytes(const HostContext& context, std::string_view name,
                                std::string_view bytes) {
  return uploadReply(engine::storeUploadBytes(context.appDataDir, name, bytes));
}

void registerHostCommands(CommandTable& table, const HostContext& context) {
  registerFileCommands(table);
  registerPathCommands(table);
  registerStorageCommands(table, context);
}

}  // namespace vorlent::bridge
