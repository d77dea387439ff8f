/*
 * Runs the convert command in process and checks its exit status, its output and its error text. A
 * helper parses the arguments, feeds a string as standard input and collects both output streams,
 * so a test needs files only where the command reads or writes them. Most formats are covered by a
 * table of small inputs; separate tests feed the command's own output back to it, as native text
 * and as a workspace folder. Status 0 means something was converted, 1 that the conversion failed
 * and 2 that the arguments were refused.
 */
#include "cli/convert_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace vorlent::app {
namespace {

struct ConvertRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Refused arguments give status 2 without running anything, so a case that expects 1 cannot pass
// through a mistyped option. The input string is what the argument "-" reads.
ConvertRun convert(const std::vector<std::string>& args, const std::string& input) {
  ConvertRun run;
  auto options = parseConvertOptions(args);
  if (!options) {
    run.status = 2;
    run.err = options.message();
    return run;
  }
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  run.status = runConvert(*options, in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

TEST(ConvertCommand, ConvertsStandardInput) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string input;
    int status;
    const char* outContains;
    const char* errContains;
  };
  // Neighbouring cases mark the borders. One good curl command beside a bad one still gives 0 with
  // the error reported, while a bad one alone gives 1. Upper-case CURL ends in NOTHING_CONVERTED,
  // but plain words end in UNKNOWN_FORMAT. In the query case q=a%20b stands both in the raw URL
  // and in the query list, and must come out once, with its escape left as it was.
  const std::vector<Case> cases = {
      {"curl to native",
       {"--from", "curl", "--to", "native", "-"},
       "curl -X POST https://x.test/a -d 'b=1'\n",
       0,
       "\"type\": \"kestrine_collection\"",
       ""},
      {"auto-detected curl with a failed command",
       {"-"},
       "curl https://x.test/a\n\ncurl --bogus-flag-x\n",
       0,
       "\"name\": \"cURL Import\"",
       "error"},
      {"no good command", {"--from", "curl", "-"}, "curl --bogus-flag-x\n", 1, "", "(command 1)"},
      {"upper-case command converts nothing",
       {"-"},
       "CURL -X GET https://x.test\n",
       1,
       "",
       "NOTHING_CONVERTED"},
      {"unknown input", {"-"}, "hello there\n", 1, "", "UNKNOWN_FORMAT"},
      {"postman to curl",
       {"--from", "postman", "--to", "curl", "-"},
       R"({"info": {"name": "P"}, "item": [{"name": "one", "request": {"method": "DELETE", "url": "https://x.test/1"}}]})",
       0,
       "curl -X DELETE",
       ""},
      {"powershell quoting",
       {"--to", "curl:powershell", "-"},
       R"({"info": {"name": "P"}, "item": [{"name": "one", "request": {"url": "https://x.test/1"}}]})",
       0,
       "# one\ncurl",
       ""},
      {"cmd quoting of a quote",
       {"--from", "postman", "--to", "curl:cmd", "-"},
       R"({"info": {"name": "P"}, "item": [{"name": "one", "request": {"url": "https://x.test/1", "header": [{"key": "X", "value": "say \"hi\""}]}}]})",
       0,
       R"(-H "X: say \"hi\"" ^)",
       ""},
      {"head and a query held twice",
       {"--from", "postman", "--to", "curl", "-"},
       R"({"info": {"name": "P"}, "item": [{"name": "one", "request": {"method": "HEAD", "url": {"raw": "https://x.test/a?q=a%20b", "query": [{"key": "q", "value": "a%20b"}]}}}]})",
       0,
       "curl --head \\\n  'https://x.test/a?q=a%20b' \\\n",
       ""},
      {"postman environment",
       {"--from", "postman", "-"},
       R"({"name": "Dev", "values": [{"key": "a", "value": "1"}]})",
       0,
       "\"variables\": {\n    \"a\": \"1\"",
       ""},
      {"environment cannot become curl",
       {"--to", "curl", "-"},
       R"({"name": "Dev", "values": []})",
       1,
       "",
       "UNSUPPORTED_TARGET"},
      {"dotenv",
       {"--from", "dotenv", "-"},
       "A=1\nB=\"two words\"\n",
       0,
       "\"B\": \"two words\"",
       ""},
      {"auto dotenv", {"-"}, "A=1\n", 0, "\"name\": \"Imported Environment\"", ""},
      {"invalid dotenv",
       {"--from", "dotenv", "-"},
       "# nothing\n",
       1,
       "",
       "Invalid .env file format"},
      {"postman environment to dotenv",
       {"--to", "dotenv", "-"},
       R"({"name": "Dev", "values": [{"key": "A", "value": "1"}, {"key": "B", "value": "two words"}]})",
       0,
       "# Environment variables exported from Vorlent\n",
       ""},
      {"native environment to dotenv quotes what needs it",
       {"--from", "native", "--to", "dotenv", "-"},
       R"({"id": "e", "name": "Dev", "variables": {"PLAIN": "x", "SPACED": "a b"}})",
       0,
       "PLAIN=x\nSPACED=\"a b\"\n",
       ""},
      {"a collection is no .env file",
       {"--to", "dotenv", "-"},
       R"({"info": {"name": "P"}, "item": []})",
       1,
       "",
       "UNSUPPORTED_TARGET"},
      {"wrong family",
       {"--from", "native", "-"},
       R"({"info": {"name": "P"}, "item": []})",
       1,
       "",
       "UNKNOWN_FORMAT"},
  };
  for (const Case& c : cases) {
    const ConvertRun run = convert(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << c.label << "\n" << run.err;
    // An empty expected text is found at position 0 of any string, so "" in the table means that
    // stream is not checked here.
    EXPECT_NE(run.out.find(c.outContains), std::string::npos) << c.label << "\n" << run.out;
    EXPECT_NE(run.err.find(c.errContains), std::string::npos) << c.label << "\n" << run.err;
    // A failed conversion must leave standard output empty, so that a redirected file does not
    // receive half a result.
    if (c.status != 0) {
      EXPECT_TRUE(run.out.empty()) << c.label;
    }
  }
}

TEST(ConvertCommand, NativeOutputReadsBackAsTheSameCollection) {
  const ConvertRun run = convert({"-"}, "curl -X POST https://x.test/a -d 'b=1'\n");
  ASSERT_EQ(run.status, 0);
  const auto json = nlohmann::ordered_json::parse(run.out);
  ASSERT_EQ(json["items"].size(), 1U);
  EXPECT_EQ(json["items"][0]["request"]["method"], "POST");
  // The body type is not given in the command; it follows from -d with a plain b=1.
  EXPECT_EQ(json["items"][0]["request"]["bodyType"], "x-www-form-urlencoded");

  // The first run's output becomes the second run's input, which proves the native text can be
  // read back and still holds the URL.
  const ConvertRun again = convert({"--from", "native", "--to", "curl", "-"}, run.out);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("https://x.test/a"), std::string::npos) << again.out;
}

TEST(ConvertCommand, ReadsFilesAndNamesEnvironmentsAfterThem) {
  const auto path = std::filesystem::temp_directory_path() / "vorlent-convert-test-staging.env";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the command opens it. The carriage return gives the file Windows line endings.
  std::ofstream(path) << "TOKEN=abc\r\n";
  // No source is named, so the format must be detected, and the environment takes its name from
  // the file name without .env.
  const ConvertRun run = convert({path.string()}, "");
  std::filesystem::remove(path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"name\": \"vorlent-convert-test-staging\""), std::string::npos)
      << run.out;

  const ConvertRun missing = convert({"/nonexistent/vorlent/file.json"}, "");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

TEST(ConvertCommand, BadUsage) {
  // These fail for different reasons: no input, an unknown format, shell or option, an option
  // without its value, a second input, or a pairing that cannot work, such as an .env file to
  // curl.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--from", "yaml", "-"},
      {"--to", "curl:fish", "-"},
      {"--from"},
      {"-", "extra"},
      {"--verbose", "-"},
      {"--from", "dotenv", "--to", "curl", "-"},
      {"--from", "curl", "--to", "dotenv", "-"},
      {"--to", "workspace:", "-"},
      {"--env", "dev.env", "-"},
      {"--from", "workspace", "--to", "curl", "dir"},
      {"--from", "dotenv", "--to", "workspace:out", "-"},
  };
  for (const auto& args : cases) {
    // The first argument labels a failure; the empty list needs the guard because args[0] would
    // not exist.
    EXPECT_FALSE(parseConvertOptions(args).ok()) << (args.empty() ? "" : args[0]);
  }
  auto options = parseConvertOptions({"--to", "curl:cmd", "file.json"});
  ASSERT_TRUE(options.ok());
  EXPECT_EQ(options->shell, io::CurlShell::Cmd);
  EXPECT_EQ(options->input, "file.json");
  // The order counts as well as the names. The source "workspace" is accepted by --from, as the
  // round trip below shows, but is not in this list.
  EXPECT_EQ(convertSourceNames(),
            (std::vector<std::string>{"auto", "curl", "postman", "native", "openapi", "dotenv"}));
}

// A collection written as a workspace folder with its environments, then read back.
TEST(ConvertCommand, WorkspaceFolderRoundTrip) {
  const auto dir = std::filesystem::temp_directory_path() / "vorlent-convert-workspace";
  // The folder has a fixed name, and a failed ASSERT leaves the test before the cleanup at its
  // end, so remains of an earlier run are cleared first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "staging.env") << "HOST=https://staging.test\nGREETING=a b\n";

  // A blank line separates the two commands, which become the two requests counted in the summary
  // below.
  const ConvertRun native = convert({"--from", "curl", "-"},
                                    "curl -H 'X-A: 1' https://x.test/a\n\ncurl https://x.test/b\n");
  ASSERT_EQ(native.status, 0) << native.err;
  std::ofstream(dir / "collection.json") << native.out;

  const std::string folder = (dir / "ws").string();
  const ConvertRun written =
      convert({"--to", "workspace:" + folder, "--env", (dir / "staging.env").string(),
               (dir / "collection.json").string()},
              "");
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out,
            "Wrote 1 collection, 2 requests, 0 folders and 1 environments to " + folder + "\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "ws/workspace.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "ws/environments/staging.env"));

  const ConvertRun read = convert({"--from", "workspace", folder}, "");
  ASSERT_EQ(read.status, 0) << read.err;
  // Importing gives every node a new id; names, order and contents come back as they were.
  const auto withoutIds = [](nlohmann::json json) {
    // A lambda cannot call itself by name, so it is handed itself as the first argument. Ids are
    // erased at each level of objects and arrays, since folders and requests nest.
    const auto strip = [](const auto& self, nlohmann::json& node) -> void {
      if (node.is_object()) node.erase("id");
      if (node.is_structured()) {
        for (auto& child : node) self(self, child);
      }
    };
    strip(strip, json);
    return json;
  };
  // Plain json rather than ordered_json is used here: it compares objects without regard to key
  // order, while the order of the items in their array still counts.
  const auto before = nlohmann::json::parse(native.out);
  const auto after = nlohmann::json::parse(read.out);
  EXPECT_EQ(after.at("name"), before.at("name"));
  EXPECT_EQ(withoutIds(after.at("items")), withoutIds(before.at("items")));

  const ConvertRun notAFolder = convert({"--from", "workspace", (dir / "nope").string()}, "");
  EXPECT_EQ(notAFolder.status, 1);
  // A collection is valid JSON but not an environment, so the run must fail with a code naming the
  // environment rather than write the folder without it.
  const ConvertRun notAnEnvironment =
      convert({"--to", "workspace:" + folder, "--env", (dir / "collection.json").string(),
               (dir / "collection.json").string()},
              "");
  EXPECT_EQ(notAnEnvironment.status, 1);
  EXPECT_NE(notAnEnvironment.err.find("INVALID_ENVIRONMENT"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorlent::app
