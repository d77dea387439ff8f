/*
 * Reads JSON into the model's records and writes them back, checking the text that comes out or
 * the error that names the bad member. A table of readers, keyed by record kind, serves the
 * fixture files, the default-value cases and the error cases alike. Other tests work on the
 * records directly: generated ids, kept unknown members, the nlohmann conversion hooks, form part
 * types and the resolving of settings. The last part checks the text parser's limit on nesting,
 * which applies before any record is read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "model/collection.h"
#include "model/environment.h"
#include "model/history.h"
#include "model/json_io.h"
#include "model/request.h"
#include "model/response.h"

namespace vorlent::model {
namespace {

namespace fs = std::filesystem;

// Reads a JSON value as one kind of record and writes the record back.
using Rewrite = std::function<Result<ordered_json>(const ordered_json&)>;

// Wraps a typed parse function so that records of different types fit into one table. The function
// it returns parses the JSON, writes the record out and parses that again. If the first parse
// fails, its error is handed to the caller, which the error cases rely on. If the second fails or
// differs, the running test is marked as failed but the written JSON is still returned.
template <typename T>
Rewrite via(Result<T> (*parse)(const ordered_json&)) {
  return [parse](const ordered_json& json) -> Result<ordered_json> {
    Result<T> record = parse(json);
    if (!record.ok()) return record.error();
    // Reading what was written must give the same record, not just the same text.
    const ordered_json written = record.value();
    // Comparing records catches a loss that text alone would hide, such as a member that is
    // written but not read back.
    Result<T> again = parse(written);
    EXPECT_TRUE(again.ok()) << (again.ok() ? "" : again.message());
    if (again.ok()) {
      EXPECT_TRUE(again.value() == record.value()) << written.dump(2);
    }
    return written;
  };
}

// The keys are also the folder names under round_trip and the kind strings in the case tables. A
// new record kind needs an entry here before it can be used in either.
const std::map<std::string, Rewrite>& kinds() {
  static const std::map<std::string, Rewrite> table = {
      {"bookmarked_request", via(parseBookmarkedRequest)},
      {"collection", via(parseCollection)},
      {"environment", via(parseEnvironment)},
      {"form_data_row", via(parseFormDataRow)},
      {"history_entry", via(parseHistoryEntry)},
      {"key_value_row", via(parseKeyValueRow)},
      {"request_settings", via(parseRequestSettings)},
      {"request_spec", via(parseRequestSpec)},
      {"response_record", via(parseResponseRecord)},
      {"saved_request", via(parseSavedRequest)},
      {"tree_item", via(parseTreeItem)},
      {"auth_config", via(parseAuthConfig)},
  };
  return table;
}

std::string readFile(const fs::path& path) {
  // Binary mode prevents newline translation, which on Windows would hide a difference in line
  // endings from the byte comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file under round_trip/<kind>/ is a record written as the program writes it: reading
// and writing it again must give back the same text, byte for byte.
TEST(ModelJson, FixturesRoundTripByteForByte) {
  const fs::path root = fs::path(VORLENT_TEST_DATA_DIR) / "model" / "round_trip";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    // The folder directly above the file picks the reader, so a file placed straight in round_trip
    // would look for a kind of that name and fail the next check.
    const std::string kind = entry.path().parent_path().filename().string();
    SCOPED_TRACE(entry.path().string());
    // Checked first because at() below would throw for an unknown kind, without saying which
    // folder caused it.
    ASSERT_TRUE(kinds().count(kind)) << "no reader for folder " << kind;
    const std::string text = readFile(entry.path());
    const ordered_json input = ordered_json::parse(text);
    Result<ordered_json> output = kinds().at(kind)(input);
    ASSERT_TRUE(output.ok()) << output.message();
    // dump(2) ends without a newline, so a fixture must be indented by two spaces and end with
    // exactly one newline. Member order counts too, since ordered_json keeps the order in which
    // members were added.
    EXPECT_EQ(output.value().dump(2) + "\n", text);
    ++files;
  }
  // Without a minimum, an empty data folder would let the loop pass with nothing checked.
  EXPECT_GE(files, 10);
}

struct NormalCase {
  const char* name;
  const char* kind;
  // JSON text as it might arrive, with members missing, out of order or unknown.
  const char* input;
  const char* written;  // compact JSON
};

// Absent members read as their defaults; members whose absence means something, and optional
// ones, stay absent.
TEST(ModelJson, AbsentMembersReadAsDefaults) {
  // Absent, null and default are kept apart. For a row, a missing value is written as "", a null
  // value stays null, and a missing enabled is not written at all. Request settings likewise keep
  // only the members they were given, while a request body is filled out in full. The number 2.5e3
  // is whole, so it reads as the integer 2500.
  const NormalCase cases[] = {
      {"row without value or enabled keeps enabled absent", "key_value_row", R"({"key":"a"})",
       R"({"key":"a","value":""})"},
      {"null value is a flag and stays null", "key_value_row", R"({"value":null,"enabled":false})",
       R"({"key":"","value":null,"enabled":false})"},
      {"form row defaults to a text part", "form_data_row", R"({"key":"f"})",
       R"({"key":"f","value":"","type":"text"})"},
      {"body members filled, settings left out", "request_spec", R"({"id":"r","body":{"raw":"x"}})",
       R"({"id":"r","method":"GET","url":"","headers":[],"params":[],"pathParams":[],)"
       R"("bodyType":"none","body":{"json":"{}","formData":[],"urlencoded":[],"raw":"x",)"
       R"("binaryPath":""},"auth":{"type":"none"}})"},
      {"auth keeps only what it has", "auth_config", R"({"type":"bearer","bearerToken":"t"})",
       R"({"type":"bearer","bearerToken":"t"})"},
      {"nested auth objects get their defaults", "auth_config",
       R"({"type":"oauth2","oauth2":{"accessToken":"a"},"apiKey":{}})",
       R"({"type":"oauth2","oauth2":{"accessToken":"a","tokenType":"Bearer"},)"
       R"("apiKey":{"key":"X-API-Key","value":"","in":"header"}})"},
      {"partial settings stay partial", "request_settings", R"({"timeout_ms":1500})",
       R"({"timeout_ms":1500})"},
      {"whole number written as float reads as integer", "request_settings",
       R"({"timeout_ms":2.5e3})", R"({"timeout_ms":2500})"},
      {"collection without items", "collection", R"({"id":"c","name":"C"})",
       R"({"id":"c","name":"C","items":[]})"},
      {"environment without variables", "environment", R"({"id":"e","name":"E"})",
       R"({"id":"e","name":"E","variables":{}})"},
      {"history entry without response or status", "history_entry",
       R"({"id":"h","timestamp":1,"request":{},"duration":2})",
       R"({"id":"h","timestamp":1,"request":{"method":"GET","url":"","headers":{}},)"
       R"("response":null,"bodySize":0,"duration":2,"status":null})"},
      {"bookmark flags and tags", "bookmarked_request",
       R"({"id":"b","name":"B","lastUsed":1,"createdAt":0,"request":{"id":""}})",
       R"({"id":"b","name":"B","isFavorite":false,"lastUsed":1,"createdAt":0,"tags":[],)"
       R"("request":{"id":"","method":"GET","url":"","headers":[],"params":[],"pathParams":[],)"
       R"("bodyType":"none","body":{"json":"{}","formData":[],"urlencoded":[],"raw":"",)"
       R"("binaryPath":""},"auth":{"type":"none"}}})"},
      {"known members reordered, unknown ones after them in their order", "saved_request",
       R"({"z":1,"request":{"id":"q","x":true},"name":"N","a":[2],"id":"s"})",
       R"({"id":"s","name":"N","request":{"id":"q","method":"GET","url":"","headers":[],)"
       R"("params":[],"pathParams":[],"bodyType":"none","body":{"json":"{}","formData":[],)"
       R"("urlencoded":[],"raw":"","binaryPath":""},"auth":{"type":"none"},"x":true},)"
       R"("z":1,"a":[2]})"},
  };
  for (const NormalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result<ordered_json> output = kinds().at(c.kind)(ordered_json::parse(c.input));
    ASSERT_TRUE(output.ok()) << output.message();
    // Comparing text also fixes the order. In the last case z and a come first and fourth in the
    // input but are written after id, name and request, still with z before a.
    EXPECT_EQ(output.value().dump(), c.written);
  }
}

struct ErrorCase {
  const char* name;
  const char* kind;
  const char* input;
  const char* message;
};

// A message starts with the record type and then gives the path to the member, with list positions
// in brackets. A key that is not a plain name is quoted, so the variable "my var" appears as
// variables["my var"] while a appears as variables.a.
TEST(ModelJson, BadInputNamesTheMemberAndWhatWasExpected) {
  // The value 18446744073709551615 is the largest unsigned 64-bit number. It still parses as an
  // integer, so the message speaks of range, whereas 1.5 is reported as a number where an integer
  // was expected. The deep-member case has no collection id, and the error is still about the
  // enabled flag, because a missing id is filled in and not refused.
  const ErrorCase cases[] = {
      {"not an object", "collection", R"([])", "Collection: expected an object, found a list"},
      {"missing name", "collection", R"({"id":"c"})", "Collection.name: missing, expected text"},
      {"node of no kind", "collection", R"({"id":"c","name":"C","items":[{"id":"x"}]})",
       "Collection.items[0]: expected a folder (an `items` list) or a saved request (a "
       "`request`)"},
      {"deep member of the wrong type", "collection",
       R"({"name":"C","items":[{"id":"f","name":"F","items":[{"id":"s","name":"S",)"
       R"("request":{"headers":[{"key":"k","enabled":"yes"}]}}]}]})",
       "Collection.items[0].items[0].request.headers[0].enabled: expected a boolean, found "
       "text"},
      {"items not a list but a request present reads as a request", "tree_item",
       R"({"id":"s","items":{},"request":{}})", "TreeItem.name: missing, expected text"},
      {"row value must be text or null", "key_value_row", R"({"key":"k","value":3})",
       "KeyValueRow.value: expected text, found an integer"},
      {"fractional timestamp", "history_entry",
       R"({"id":"h","timestamp":1.5,"request":{},"duration":0})",
       "HistoryEntry.timestamp: expected an integer, found a number"},
      {"integer out of range", "history_entry",
       R"({"id":"h","timestamp":18446744073709551615,"request":{},"duration":0})",
       "HistoryEntry.timestamp: expected an integer in range, found an integer"},
      {"variable of neither form", "environment",
       R"({"id":"e","name":"E","variables":{"my var":7}})",
       R"(Environment.variables["my var"]: expected text or a typed variable, found an integer)"},
      {"typed variable without type", "environment",
       R"({"id":"e","name":"E","variables":{"a":{"value":"x"}}})",
       "Environment.variables.a.type: missing, expected text"},
      {"header value of the wrong type", "response_record",
       R"({"body":"","metadata":{"status":200,"time_ms":1,"size_bytes":0,)"
       R"("headers":{"x":["a",1]}}})",
       "ResponseRecord.metadata.headers.x[1]: expected text, found an integer"},
      {"history params of neither form", "history_entry",
       R"({"id":"h","timestamp":1,"request":{"params":"a=1"},"duration":0})",
       "HistoryEntry.request.params: expected a list of rows or an object of texts, found text"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result<ordered_json> output = kinds().at(c.kind)(ordered_json::parse(c.input));
    // If the input is accepted by mistake, the failure prints the record that was read from it.
    ASSERT_FALSE(output.ok()) << output.value().dump();
    EXPECT_EQ(output.message(), c.message);
    // The code is the same for every case in the table; only the message tells them apart.
    EXPECT_EQ(output.error().code, "INVALID_RECORD");
  }
}

TEST(ModelJson, ExcessiveNestingIsRefusedNotOverflowed) {
  // Folders a thousand deep, and an unknown member nested as deep: both refused with an error.
  std::string text = R"({"id":"c","name":"C","items":[)";
  // Each folder adds an object and a list, so 1000 folders give about 2000 levels of JSON.
  for (int i = 0; i < 1000; ++i) text += R"({"id":"f","name":"F","items":[)";
  for (int i = 0; i < 1000; ++i) text += "]}";
  text += "]}";
  // Parsed with nlohmann directly, because json_io::parseText refuses text more than 1024 levels
  // deep and parseCollection would not get to see this tree.
  const ordered_json deepTree = ordered_json::parse(text);
  Result<Collection> tree = parseCollection(deepTree);
  ASSERT_FALSE(tree.ok());
  // The path to the refused folder depends on where the limit lies, so only the fixed words are
  // looked for.
  EXPECT_NE(tree.message().find("nested too deeply"), std::string::npos) << tree.message();

  // The member junk is unknown to a collection but would be kept with it, so its depth has to be
  // bounded as well. Here the path stops at the member itself, which lets the whole message be
  // compared.
  const ordered_json deepExtra = ordered_json::parse(
      R"({"id":"c","name":"C","junk":)" + std::string(2000, '[') + std::string(2000, ']') + "}");
  Result<Collection> extra = parseCollection(deepExtra);
  ASSERT_FALSE(extra.ok());
  EXPECT_EQ(extra.message(), "Collection.junk: nested too deeply");
}

// The collection, its folder and the request inside the saved request come without an id, and each
// gets one of 36 characters, the length of a UUID in text. The saved request has the id "s" and
// keeps it.
TEST(ModelJson, MissingIdsOfNewIdRecordsAreGenerated) {
  Result<Collection> collection = parseCollection(ordered_json::parse(
      R"({"name":"C","items":[{"name":"F","items":[]},{"id":"s","name":"S","request":{}}]})"));
  ASSERT_TRUE(collection.ok()) << collection.message();
  EXPECT_EQ(collection->id.size(), 36U);
  // std::get throws if the item is of the other kind, so this also checks that an items list made
  // it a folder and, below, that a request made it a saved request.
  EXPECT_EQ(std::get<Folder>(collection->items[0]).id.size(), 36U);
  const auto& saved = std::get<SavedRequest>(collection->items[1]);
  EXPECT_EQ(saved.id, "s");
  EXPECT_EQ(saved.request.id.size(), 36U);
  // The generated ids are drawn separately, not copied from the collection to its parts.
  EXPECT_NE(collection->id, saved.request.id);
}

TEST(ModelJson, KeptMembersNeverOverrideKnownOnes) {
  KeyValueRow row;
  row.key = "k";
  // A kept member with the name of a known one is left out when writing. Otherwise the output
  // would either hold "key" twice or lose the real value "k".
  row.extra.members()["key"] = "from elsewhere";
  row.extra.members()["note"] = "n";
  // A row built in code starts with enabled set to true and writes it, unlike a parsed row, where
  // a missing enabled stays missing.
  EXPECT_EQ(ordered_json(row).dump(), R"({"key":"k","value":"","enabled":true,"note":"n"})");
}

// get<T>() has no way to return a Result, so the conversion hook has to report a bad member by
// throwing. The test expects the library's own exception base class, so code that already catches
// nlohmann errors handles these too.
TEST(ModelJson, NlohmannHooksThrowJsonErrorsOnBadInput) {
  const ordered_json good = ordered_json::parse(R"({"key":"a","value":null})");
  // The null in the JSON arrives as an empty optional, not as empty text.
  EXPECT_EQ(good.get<KeyValueRow>().value, std::nullopt);
  const ordered_json bad = ordered_json::parse(R"({"key":1})");
  EXPECT_THROW((void)bad.get<KeyValueRow>(), ordered_json::exception);
}

TEST(ModelJson, SwitchingAPartTypeClearsItsValue) {
  FormDataRow row;
  row.key = "doc";
  row.value = "typed text";
  // The typed text must not survive the switch, since a file part would otherwise carry it as its
  // value. The part also gains a fileName, written even while it is empty.
  setFormDataRowType(row, "file");
  EXPECT_EQ(ordered_json(row).dump(),
            R"({"key":"doc","value":"","enabled":true,"type":"file","fileName":""})");
  row.value = "/home/ana/a.pdf";
  row.fileName = "a.pdf";
  // Going back to text clears the value again, and fileName disappears from the output altogether
  // instead of being written as "".
  setFormDataRowType(row, "text");
  EXPECT_EQ(ordered_json(row).dump(), R"({"key":"doc","value":"","enabled":true,"type":"text"})");
}

TEST(ModelJson, RowFlagsAndSettingsResolve) {
  KeyValueRow absent;
  // With no flag at all the row counts as enabled, so only an explicit false turns it off.
  absent.enabled.reset();
  EXPECT_TRUE(absent.isEnabled());
  // valueText() gives empty text for a null value, so callers need not test the optional
  // themselves.
  absent.value.reset();
  EXPECT_EQ(absent.valueText(), "");

  RequestSettings global = RequestSettings::defaults();
  global.followRedirects = true;
  RequestSettings own;
  own.timeoutMs = 250;
  // Each setting is resolved by itself: the request's own value first, then the global one. Here
  // only the timeout is set on the request, so 250 comes from there, and followRedirects comes
  // from the global record along with the rest.
  const EffectiveSettings resolved = resolveSettings(own, global);
  EXPECT_EQ(resolved.timeoutMs, 250);
  EXPECT_TRUE(resolved.followRedirects);
  EXPECT_EQ(resolved.maxRedirects, 10);
  EXPECT_FALSE(resolved.autoEncodeUrl);
  EXPECT_TRUE(resolved.validateSsl);

  // A global record that lacks a member (written by an older form) falls back to the default.
  EXPECT_EQ(resolveSettings(std::nullopt, RequestSettings{}), EffectiveSettings{});
}

// Repeats open, puts inner in the middle and repeats close the same number of times. For two
// levels of "[" and "]" around nothing it gives [[]], and with {"a": around 1 it gives
// {"a":{"a":1}}. Zero levels give inner alone.
std::string nested(int levels, std::string_view open, std::string_view inner,
                   std::string_view close) {
  std::string out;
  for (int i = 0; i < levels; ++i) out.append(open);
  out.append(inner);
  for (int i = 0; i < levels; ++i) out.append(close);
  return out;
}

// Outside text is refused past the limit before anything recursive sees it; brackets inside
// strings are text, not nesting.
TEST(ParseText, BoundsNestingAndNamesTheFault) {
  using json_io::maxTextDepth;
  const std::string tooDeep(json_io::tooDeepCode);
  const std::string invalid(json_io::invalidJsonCode);
  // The first two rows sit on either side of the limit: exactly maxTextDepth levels parse and one
  // more is refused. The unclosed text is also invalid JSON, yet must be reported as too deep, so
  // the depth check has to come first. In the escaped-quote row the string goes on after \", so
  // its 5000 braces are text; ending the string there would count them as nesting.
  const struct {
    const char* what;
    std::string text;
    std::string code;  // empty: parsed
  } cases[] = {
      {"lists at the limit", nested(maxTextDepth, "[", "", "]"), ""},
      {"lists past the limit", nested(maxTextDepth + 1, "[", "", "]"), tooDeep},
      {"objects past the limit", nested(maxTextDepth + 1, R"({"a":)", "1", "}"), tooDeep},
      {"far past it, unclosed", std::string(50000, '['), tooDeep},
      {"brackets inside a string", R"({"a":")" + std::string(5000, '[') + R"("})", ""},
      {"escaped quote keeps the string open", R"(["\")" + std::string(5000, '{') + R"("])", ""},
      {"not JSON", "{name: 1}", invalid},
      {"empty", "", invalid},
  };
  for (const auto& c : cases) {
    const auto parsed = json_io::parseText(c.text);
    // An empty code in the table means success, so this one comparison covers both the rows that
    // parse and those that are refused.
    EXPECT_EQ(parsed.ok(), c.code.empty()) << c.what;
    if (!parsed.ok()) {
      EXPECT_EQ(parsed.error().code, c.code) << c.what;
    }
  }
  // The limit is spelled out as 1024 in this text, while the rows above take it from maxTextDepth.
  EXPECT_EQ(json_io::parseText(std::string(50000, '[')).message(),
            "JSON nested more than 1024 levels deep is refused");
}

}  // namespace
}  // namespace vorlent::model
