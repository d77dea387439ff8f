/*
 * Turns workspace records into file names and file texts, and judges whether a text on disk needs
 * rewriting. Names are made first: sibling lists pass through sanitizeFileName and distinctName,
 * and the resulting vector runs parallel to its records, so folderMetaText and manifestText can
 * pair the two by index. The text functions then fill an ordered JSON object, whose members come
 * out in the order assigned, or build plain lines. parseEnvironmentFile undoes the quoting that
 * environmentFileText applies, so the two must change together.
 */
#include "workspace/folder_format.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "io/json_text.h"
#include "model/tree.h"
#include "platform/iso_time.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "secrets/secret_guard.h"

namespace vorlent::workspace {
namespace {

using Json = nlohmann::ordered_json;

// `&` is absent because sanitizeFileName spells it out first. Dots and underscores survive, which
// is why reserved names and leading underscores need handling later.
constexpr std::string_view kDeletedCharacters = "@#!$%^*()+=[]{}|\\:;\"'<>,?/";

// `length` is at least 1 even when the decoder reports 0, or the scanning loops would stop
// advancing on bad input. Malformed bytes count as non-blank.
bool isWhiteSpaceAt(std::string_view text, std::size_t pos, std::size_t& length) {
  const platform::Utf8Step step = platform::decodeUtf8(text, pos);
  length = step.length == 0 ? 1 : step.length;
  return step.valid && platform::isUnicodeWhiteSpace(step.codePoint);
}

// Invalid UTF-8 would make names that no file system or Git host agrees on.
std::string dumpJson(const Json& value) {
  return io::dumpIndented(value);
}

// With a length of 8, "3F2A-91BC-77" gives "3f2a91bc". The piece is sanitised because ids are also
// read from files, and a slash in one must not add a path level.
std::string idSuffix(std::string_view id, std::size_t length) {
  std::string out;
  for (const char c : id) {
    if (c == '-') continue;
    if (out.size() == length) break;
    out += platform::toLowerAscii(c);
  }
  return sanitizeFileName(out);
}

// Gives each name its own entry: a taken name gets "-" and a short piece of the id, then the
// whole id, then a counter. `taken` holds names already handed out among the siblings.
std::string distinctName(const std::string& base, std::string_view extension, std::string_view id,
                         std::unordered_set<std::string>& taken) {
  // insert returns false for a name already present, so testing and claiming are one step. With
  // "login.json" taken, id "3F2A91BC-77D0" gives "login-3f2a91bc.json", then
  // "login-3f2a91bc77d0.json".
  std::string name = base + std::string(extension);
  if (taken.insert(name).second) return name;
  for (const std::size_t length : {std::size_t{8}, std::size_t{32}}) {
    name = base + "-" + idSuffix(id, length) + std::string(extension);
    if (taken.insert(name).second) return name;
  }
  // Reached, for example, when siblings share both name and id. It ends because each n makes a new
  // name.
  for (int n = 2;; ++n) {
    name = base + "-" + idSuffix(id, 32) + "-" + std::to_string(n) + std::string(extension);
    if (taken.insert(name).second) return name;
  }
}

// The names of the metadata files can never be a record's, or the record would overwrite them.
std::unordered_set<std::string> reservedNames() {
  return {std::string(kCollectionMetaFile), std::string(kFolderMetaFile),
          std::string(kManifestFile)};
}

// Values without blanks or special characters, the empty one included, are written bare. Quoting
// protects outer blanks from the parser's trim, and spelling a line break as \n keeps the value on
// the single line the parser reads. The value a "b" becomes "a \"b\"".
std::string quoteEnvValue(std::string_view value) {
  bool needsQuotes = false;
  for (std::size_t i = 0; i < value.size() && !needsQuotes;) {
    std::size_t length = 1;
    if (isWhiteSpaceAt(value, i, length)) needsQuotes = true;
    if (std::string_view("\"'#$\\\n").find(value[i]) != std::string_view::npos) needsQuotes = true;
    i += length;
  }
  if (!needsQuotes) return std::string(value);
  std::string out = "\"";
  for (const char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// Consumes an escape as a pair, so an escaped backslash followed by n stays a backslash and an n.
// A backslash before another character, or at the end, is kept.
std::string unescapeEnvValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[i + 1];
      if (next == '\\' || next == '"' || next == 'n') {
        out += next == 'n' ? '\n' : next;
        ++i;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

Json orderJson(const std::vector<std::string>& order) {
  Json list = Json::array();
  for (const std::string& entry : order) list.push_back(entry);
  return list;
}

}  // namespace

// A deleted character leaves `inDash` untouched, so the blanks on either side of it still collapse
// into one dash: "Q&A / Docs" becomes "qanda-docs". Runs collapse, so each end has at most one
// dash to remove.
std::string sanitizeFileName(std::string_view name) {
  std::string lowered = platform::toLowerAscii(platform::trim(name));
  std::string replaced;
  replaced.reserve(lowered.size());
  bool inDash = false;
  const auto appendDash = [&] {
    if (!inDash) replaced += '-';
    inDash = true;
  };
  for (std::size_t i = 0; i < lowered.size();) {
    std::size_t length = 1;
    const char c = lowered[i];
    if (isWhiteSpaceAt(lowered, i, length) || c == '-') {
      appendDash();
    } else if (c == '&') {
      replaced += "and";
      inDash = false;
    } else if (kDeletedCharacters.find(c) == std::string_view::npos) {
      replaced.append(lowered, i, length);
      inDash = false;
    }
    i += length;
  }
  std::string_view out = replaced;
  if (!out.empty() && out.front() == '-') out.remove_prefix(1);
  if (!out.empty() && out.back() == '-') out.remove_suffix(1);
  // Joined into a path, "." or ".." would name the directory itself or its parent.
  if (out.empty() || out == "." || out == "..") return "unnamed";
  return platform::toUtf8Lossy(out);
}

// The first component keeps its leading slashes and so decides whether the path is absolute; later
// ones lose theirs. {"/srv/ws/", "/collections", ""} gives "/srv/ws/collections".
std::string joinPath(const std::vector<std::string_view>& components) {
  std::string out;
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string_view part = components[i];
    const auto isSlash = [](char c) { return c == '/' || c == '\\'; };
    while (!part.empty() && isSlash(part.back())) part.remove_suffix(1);
    if (i > 0) {
      while (!part.empty() && isSlash(part.front())) part.remove_prefix(1);
    }
    if (part.empty()) {
      // The root "/" trims to nothing but still starts an absolute path.
      if (i == 0 && !components[0].empty()) out = "/";
      continue;
    }
    if (!out.empty() && out.back() != '/') out += '/';
    out += part;
  }
  return out;
}

// Folders and requests share one `taken` set because they share one directory. A folder named
// "_folder.json" would sanitise to the metadata file's name, so the reserved set forces a suffix.
std::vector<std::string> itemEntryNames(const std::vector<model::TreeItem>& items) {
  std::unordered_set<std::string> taken = reservedNames();
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const model::TreeItem& item : items) {
    std::string base = sanitizeFileName(model::itemName(item));
    if (!model::isFolder(item)) {
      // Files beginning with "_" are metadata to every reader, so a request's must not.
      const std::size_t kept = base.find_first_not_of('_');
      // "__Draft" becomes "draft.json". Folders keep their underscores, since the reader applies
      // that test to files only.
      base = kept == std::string::npos ? "unnamed" : base.substr(kept);
    }
    names.push_back(
        distinctName(base, model::isFolder(item) ? "" : ".json", model::itemId(item), taken));
  }
  return names;
}

std::vector<std::string> collectionDirNames(const std::vector<model::Collection>& collections) {
  std::unordered_set<std::string> taken;
  std::vector<std::string> names;
  names.reserve(collections.size());
  for (const model::Collection& collection : collections) {
    names.push_back(distinctName(sanitizeFileName(collection.name), "", collection.id, taken));
  }
  return names;
}

std::vector<std::string> environmentFileNames(const std::vector<model::Environment>& environments) {
  std::unordered_set<std::string> taken = reservedNames();
  std::vector<std::string> names;
  names.reserve(environments.size());
  for (const model::Environment& environment : environments) {
    names.push_back(
        distinctName(sanitizeFileName(environment.name), ".env", environment.id, taken));
  }
  return names;
}

std::string workspaceFileText(std::string_view name, std::string_view now,
                              const std::vector<std::string>& collectionOrder, WriteKind kind) {
  Json json = Json::object();
  json["version"] = "1.0";
  json["type"] = kWorkspaceType;
  json["name"] = name;
  json["description"] = kind == WriteKind::Full ? "Exported from Vorlent" : "Created with Vorlent";
  json["created"] = now;
  if (kind == WriteKind::Full) json["exported"] = now;
  // Directory listings come in no fixed order, so the store's order of collections is kept here
  // (by id, which survives a rename).
  if (!collectionOrder.empty()) json["order"] = orderJson(collectionOrder);
  return dumpJson(json);
}

std::string gitignoreText(WriteKind kind) {
  std::string out =
      kind == WriteKind::Full ? "# Vorlent Workspace - Auto-generated\n" : "# Vorlent Workspace\n";
  // The pattern must follow kEnvironmentsDir and the ".env" extension. _manifest.json does not
  // match it, so environment names can be committed without their values.
  out +=
      "# DO NOT commit secrets!\n"
      "\n"
      "# Environment files contain sensitive values\n"
      "environments/*.env\n"
      "\n"
      "# OS files\n"
      ".DS_Store\n"
      "Thumbs.db\n"
      "*.swp\n"
      "*~\n"
      "\n"
      "# Editor directories\n"
      ".idea/\n"
      ".vscode/\n";
  return out;
}

// `order` is written unchanged, so folder entries must arrive with a trailing "/"; the reader keys
// folders that way and would not match a bare name.
std::string collectionMetaText(const model::Collection& collection, std::string_view now,
                               const std::vector<std::string>& order, WriteKind kind) {
  Json json = Json::object();
  json["id"] = collection.id;
  json["name"] = collection.name;
  json["description"] = collection.description.value_or("");
  json["created"] = now;
  if (kind == WriteKind::Full) json["modified"] = now;
  // As in a folder's metadata: the listing of the directory does not keep the items' order.
  if (!order.empty()) json["order"] = orderJson(order);
  return dumpJson(json);
}

// order[i] must be the entry name of folder.items[i], and a longer `order` would index past the
// items. With a folder first, {"auth", "login.json"} is written as ["auth/", "login.json"]. Unlike
// a collection's, an empty order is still written.
std::string folderMetaText(const model::Folder& folder, const std::vector<std::string>& order) {
  Json json = Json::object();
  json["id"] = folder.id;
  json["name"] = folder.name;
  json["description"] = folder.description.value_or("");
  std::vector<std::string> entries;
  entries.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const bool isFolder = model::isFolder(folder.items[i]);
    entries.push_back(isFolder ? order[i] + "/" : order[i]);
  }
  json["order"] = orderJson(entries);
  return dumpJson(json);
}

std::string requestFileText(const model::SavedRequest& request) {
  Json json = Json::object();
  json["id"] = request.id;
  json["name"] = request.name;
  json["request"] = request.request;
  return dumpJson(json);
}

// `fileNames` must match `environments` in length and order. The default is the first
// environment's id, or null when there are none.
std::string manifestText(const std::vector<model::Environment>& environments,
                         const std::vector<std::string>& fileNames, WriteKind kind) {
  Json list = Json::array();
  for (std::size_t i = 0; i < environments.size(); ++i) {
    Json entry = Json::object();
    entry["id"] = environments[i].id;
    entry["name"] = environments[i].name;
    entry["file"] = fileNames[i];
    if (kind == WriteKind::Full) entry["description"] = "";
    list.push_back(std::move(entry));
  }
  Json json = Json::object();
  json["version"] = "1.0";
  json["environments"] = std::move(list);
  json["default"] = environments.empty() ? Json(nullptr) : Json(environments.front().id);
  return dumpJson(json);
}

// sameApartFromStamps relies on the stamp being on the second line after ": ". Values must come
// from `redacted`, not `environment`. Each variable begins with a line break, which leaves a blank
// line after the header and no break after the last value.
std::string environmentFileText(const model::Environment& environment, std::string_view now,
                                WriteKind kind) {
  const model::Environment redacted = secrets::forEnvironmentWorkspaceSync(environment).environment;
  std::string out = "# Vorlent Environment: " + environment.name + "\n";
  out += kind == WriteKind::Full ? "# Generated: " : "# Created: ";
  out += now;
  out += "\n# NOTE: Secret values are not exported. Fill them in manually.\n";
  for (const auto& [name, value] : model::flatten(redacted.variables)) {
    out += '\n';
    out += name;
    out += '=';
    out += quoteEnvValue(value);
  }
  return out;
}

// Splits at the first "=", so URL=a=b gives "a=b", and a "#" after the value belongs to it. Lines
// without "=" or without a name are skipped. A repeated name replaces the value but keeps its
// first place.
model::TextMap parseEnvironmentFile(std::string_view text) {
  model::TextMap out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = platform::trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = platform::trim(line.substr(0, eq));
    if (name.empty()) continue;
    std::string_view value = platform::trim(line.substr(eq + 1));
    std::string decoded(value);
    // The length test stops a lone quote from serving as both ends. Trimming came first, so blanks
    // inside the quotes survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      decoded = unescapeEnvValue(value.substr(1, value.size() - 2));
    }
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == name; });
    if (it != out.end()) {
      it->second = std::move(decoded);
    } else {
      out.emplace_back(std::string(name), std::move(decoded));
    }
  }
  return out;
}

std::string stampText(std::chrono::system_clock::time_point time) {
  return platform::formatIsoTime(time);
}

bool sameApartFromStamps(std::string_view existing, std::string_view fresh) {
  if (existing == fresh) return true;
  if (fresh.starts_with("{")) {
    const auto old = io::parseJsonText(existing);
    const auto now = io::parseJsonText(fresh);
    if (!old || !now || !old->is_object() || !now->is_object()) return false;
    // Only a file laid out exactly as this writer lays it out may stay.
    if (dumpJson(*old) != existing) return false;
    Json a = *old;
    Json b = *now;
    for (const char* key : {"created", "modified", "exported"}) {
      // A stamp on one side only, such as `exported` after a new project's first write, counts as
      // a real change.
      if (a.contains(key) != b.contains(key)) return false;
      a.erase(key);
      b.erase(key);
    }
    return a == b;
  }
  // An environment file: its second line is the time stamp.
  const auto withoutSecondLine = [](std::string_view text) -> std::string {
    // Turns "# Generated: T1" into "# Generated"; the label stays, so a switch to "# Created"
    // still counts as a difference. A second line without ": ", as in .gitignore, is kept whole
    // because substr accepts npos as a count.
    const std::size_t first = text.find('\n');
    if (first == std::string_view::npos) return std::string(text);
    const std::size_t second = text.find('\n', first + 1);
    const std::string_view line = text.substr(first + 1, second - first - 1);
    const std::size_t colon = line.find(": ");
    std::string out(text.substr(0, first + 1));
    out += line.substr(0, colon);
    if (second != std::string_view::npos) out += text.substr(second);
    return out;
  };
  return withoutSecondLine(existing) == withoutSecondLine(fresh);
}

}  // namespace vorlent::workspace
