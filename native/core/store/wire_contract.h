#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/json_schema.h"
#include "store/action.h"

namespace vorlent::store {

// The files of the schema folder as they were when the host was built.
const std::vector<model::SchemaDocument>& embeddedWireSchema();

// What may cross the bridge, as the schema folder declares it: the actions the page may send
// with their payloads, each slice's state, and each command's arguments and reply. The page's
// types are generated from the same files, so a check here is a check against what the page
// was compiled for.
class WireContract {
 public:
  // Fails when the files do not load, or two of them declare one action type or command.
  static Result<WireContract> load(const std::vector<model::SchemaDocument>& files);

  // The contract of the embedded schema. Should it not load, every check fails with the reason.
  static const WireContract& embedded();

  // Ok for an action of a declared type whose payload matches; else "unknown action `x`" or
  // "invalid payload for `x`: /url must be a string".
  [[nodiscard]] Status checkAction(const Action& action) const;

  // The host's own output is held to exactly what the schema lists: a member missing, of
  // another shape, or not declared at all is a mismatch.
  [[nodiscard]] Status checkSlice(std::string_view key, const Json& state) const;
  [[nodiscard]] Status checkCommandReply(std::string_view command, const Json& reply) const;
  [[nodiscard]] Status checkEvent(std::string_view event, const Json& payload) const;
  // A value of the definition `name` in `document` ("records.json"), held to it exactly.
  [[nodiscard]] Status checkDefinition(std::string_view document, std::string_view name,
                                       const Json& value) const;
  // A command's arguments, as a caller may send them.
  [[nodiscard]] Status checkCommandArgs(std::string_view command, const Json& args) const;

  // Declared action types and command names, sorted.
  [[nodiscard]] std::vector<std::string> actionTypes() const;
  [[nodiscard]] std::vector<std::string> commandNames() const;

 private:
  WireContract() = default;
  [[nodiscard]] Status checkAt(
      const std::map<std::string, model::SchemaLocation, std::less<>>& table, std::string_view kind,
      std::string_view name, const Json& value, std::string_view label,
      model::UnlistedMembers unlisted) const;

  model::SchemaSet schemas_;
  std::map<std::string, model::SchemaLocation, std::less<>> actions_;
  std::map<std::string, model::SchemaLocation, std::less<>> commandArgs_;
  std::map<std::string, model::SchemaLocation, std::less<>> commandReplies_;
  std::map<std::string, model::SchemaLocation, std::less<>> events_;
  std::map<std::string, model::SchemaLocation, std::less<>> slices_;
  std::optional<std::string> broken_;
};

}  // namespace vorlent::store
