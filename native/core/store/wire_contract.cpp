/*
 * Reads the schema documents into tables that lead from a name to the place of its schema, then
 * checks JSON values against what stands there. load() fills the tables and gives up at the first
 * failure; embedded() keeps one contract for the whole process and, if loading fails, one that
 * carries the reason in broken_. The checks by name share checkAt(), while checkDefinition()
 * builds its location directly. Host output is checked with unlisted members refused; for actions
 * and command arguments the schema's own declaration decides.
 */
#include "store/wire_contract.h"

#include <utility>

#include "model/json_pointer.h"

namespace vorlent::store {
namespace {

using Table = std::map<std::string, model::SchemaLocation, std::less<>>;

// Adds every member of `member` in every document to `table`, each located by its pointer.
Status collect(const model::SchemaSet& schemas, std::string_view member, std::string_view suffix,
               Table& table) {
  for (const auto& name : schemas.documentNames()) {
    const Json* document = schemas.document(name);
    const auto declared = document->find(member);
    // A document need not have this member; one without it simply adds nothing.
    if (declared == document->end() || !declared->is_object()) continue;
    for (const auto& [key, entry] : declared->items()) {
      // Built piece by piece: GCC 12 at -O2 misreads `"/" + std::string(...)` here as an
      // overlapping copy (-Wrestrict), which fails the optimised build.
      std::string pointer = "/";
      // The key is escaped because action names contain slashes: `ui/setTheme` under `actions`
      // becomes /actions/ui~1setTheme. Unescaped, the slash would split it into two steps of the
      // pointer.
      pointer += member;
      pointer += '/';
      pointer += model::escapePointerSegment(key);
      if (!suffix.empty()) {
        if (!entry.is_object() || !entry.contains(suffix)) {
          return Status::failure("`" + key + "` in `" + name + "` declares no `" +
                                 std::string(suffix) + "`");
        }
        pointer += '/';
        pointer += suffix;
      }
      // One table spans all the documents, so emplace() refusing the key also catches a repeat in
      // another file. Arguments and replies go into separate tables, so a command is not its own
      // duplicate.
      if (!table.emplace(key, model::SchemaLocation{name, std::move(pointer)}).second) {
        return Status::failure("`" + key + "` is declared twice; the second time in `" + name +
                               "`");
      }
    }
  }
  return okStatus();
}

// Sorted without further work, because the map is ordered by key.
std::vector<std::string> keysOf(const Table& table) {
  std::vector<std::string> keys;
  keys.reserve(table.size());
  for (const auto& [key, location] : table) keys.push_back(key);
  return keys;
}

}  // namespace

Result<WireContract> WireContract::load(const std::vector<model::SchemaDocument>& files) {
  auto schemas = model::SchemaSet::load(files);
  if (!schemas) return schemas.error();
  WireContract contract;
  contract.schemas_ = std::move(schemas).value();
  // The schemas must be in the contract by now, as collect() reads them from there. All four calls
  // run before the loop looks at a status, and the first failure in this order is the one
  // reported.
  for (auto status : {collect(contract.schemas_, "actions", "", contract.actions_),
                      collect(contract.schemas_, "commands", "args", contract.commandArgs_),
                      collect(contract.schemas_, "commands", "reply", contract.commandReplies_),
                      collect(contract.schemas_, "events", "", contract.events_)}) {
    if (!status) return status.error();
  }
  // Each slice's state is what the snapshot declares under the slice's key.
  constexpr std::string_view kSnapshot = "/$defs/AppState/properties";
  const Json* slices = contract.schemas_.document("slices.json");
  // Indexing a const Json with a missing key is undefined, so each level is tested with contains()
  // before it is entered.
  const auto state = slices == nullptr           ? nullptr
                     : slices->contains("$defs") ? &(*slices)["$defs"]
                                                 : nullptr;
  if (state == nullptr || !state->contains("AppState") ||
      !(*state)["AppState"].contains("properties")) {
    return Result<WireContract>::failure("`slices.json` declares no `AppState` with its slices");
  }
  for (const auto& [key, schema] : (*state)["AppState"]["properties"].items()) {
    // The slice `ui` is located at /$defs/AppState/properties/ui.
    contract.slices_.emplace(
        key, model::SchemaLocation{
                 "slices.json", std::string(kSnapshot) + "/" + model::escapePointerSegment(key)});
  }
  return contract;
}

const WireContract& WireContract::embedded() {
  // A function's static is initialised once, even with several threads calling, so the schema is
  // parsed on the first call and the reference stays valid afterwards.
  static const WireContract contract = [] {
    auto loaded = load(embeddedWireSchema());
    if (loaded) return std::move(loaded).value();
    WireContract broken;
    broken.broken_ = "the wire schema built into this program does not load: " + loaded.message();
    return broken;
  }();
  return contract;
}

Status WireContract::checkAt(const Table& table, std::string_view kind, std::string_view name,
                             const Json& value, std::string_view label,
                             model::UnlistedMembers unlisted) const {
  // Must come before the lookup: a broken contract has empty tables, and every name would
  // otherwise be reported as unknown.
  if (broken_) return Status::failure(*broken_);
  const auto it = table.find(name);
  if (it == table.end())
    return Status::failure("unknown " + std::string(kind) + " `" + std::string(name) + "`");
  auto checked = schemas_.check(value, it->second, label, unlisted);
  if (!checked) {
    return Status::failure("invalid " + std::string(label) + " for `" + std::string(name) +
                           "`: " + checked.message());
  }
  return okStatus();
}

Status WireContract::checkAction(const Action& action) const {
  return checkAt(actions_, "action", action.type, action.payload, "payload",
                 model::UnlistedMembers::AsDeclared);
}

Status WireContract::checkSlice(std::string_view key, const Json& state) const {
  return checkAt(slices_, "slice", key, state, "state", model::UnlistedMembers::Refused);
}

Status WireContract::checkCommandReply(std::string_view command, const Json& reply) const {
  return checkAt(commandReplies_, "command", command, reply, "reply",
                 model::UnlistedMembers::Refused);
}

Status WireContract::checkEvent(std::string_view event, const Json& payload) const {
  return checkAt(events_, "event", event, payload, "payload", model::UnlistedMembers::Refused);
}

Status WireContract::checkDefinition(std::string_view document, std::string_view name,
                                     const Json& value) const {
  if (broken_) return Status::failure(*broken_);
  // There is no table for definitions, so a wrong document or name comes to light in the schema
  // check and not as an unknown name.
  const model::SchemaLocation where{std::string(document),
                                    "/$defs/" + model::escapePointerSegment(name)};
  auto checked = schemas_.check(value, where, "value", model::UnlistedMembers::Refused);
  if (!checked) return Status::failure("invalid `" + std::string(name) + "`: " + checked.message());
  return okStatus();
}

Status WireContract::checkCommandArgs(std::string_view command, const Json& args) const {
  return checkAt(commandArgs_, "command", command, args, "args",
                 model::UnlistedMembers::AsDeclared);
}

std::vector<std::string> WireContract::actionTypes() const {
  return keysOf(actions_);
}

std::vector<std::string> WireContract::commandNames() const {
  // The argument table is enough: load() fails for a command that lacks `args` or `reply`, so both
  // tables hold the same names. For a broken contract the list is empty.
  return keysOf(commandArgs_);
}

}  // namespace vorlent::store
