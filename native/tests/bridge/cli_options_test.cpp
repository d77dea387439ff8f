/*
 * Pins how command line words become options for the serve, desktop and run modes, and the exact
 * text given for bad ones. Each test hands parseCliOptions a list without the program name and
 * reads either the parsed fields or the message. The mode decides which options exist, so the same
 * option can be valid in one mode and unknown in another. The last test covers which addresses
 * serve agrees to listen on.
 */
#include "cli_options.h"

#include <gtest/gtest.h>

namespace vorlent::app {
namespace {

TEST(CliOptions, ParsesEachMode) {
  auto serve = parseCliOptions({"serve", "--port", "8080", "--data-dir", "/tmp/x"});
  ASSERT_TRUE(serve.ok()) << serve.message();
  EXPECT_EQ(serve->mode, Mode::Serve);
  EXPECT_EQ(serve->port, 8080U);
  EXPECT_EQ(serve->host, "127.0.0.1") << "serve must stay on loopback unless asked";
  EXPECT_EQ(serve->dataDir, "/tmp/x");

  // Without a mode word in front, the arguments belong to the desktop mode.
  auto desktop = parseCliOptions(
      {"--self-test", "--screenshot", "/tmp/s.png", "--send", "http://127.0.0.1:9/a"});
  ASSERT_TRUE(desktop.ok());
  EXPECT_EQ(desktop->mode, Mode::Desktop);
  EXPECT_TRUE(desktop->selfTest);
  EXPECT_EQ(desktop->screenshotPath, "/tmp/s.png");
  EXPECT_EQ(desktop->selfTestSendUrl, "http://127.0.0.1:9/a");

  auto run = parseCliOptions({"run", "c.json", "--data-dir", "/tmp/d", "--bail"});
  ASSERT_TRUE(run.ok()) << run.message();
  EXPECT_EQ(run->mode, Mode::Run);
  EXPECT_EQ(run->run.input, "c.json");
  EXPECT_EQ(run->run.dataDir, "/tmp/d") << "the run's own --data-dir, for its secret store";
  EXPECT_TRUE(run->run.bail);
  // Help wins over whatever else is given, even a bad option.
  auto runHelp = parseCliOptions({"run", "--bogus", "--help"});
  ASSERT_TRUE(runHelp.ok()) << runHelp.message();
  EXPECT_EQ(runHelp->mode, Mode::RunHelp);
}

TEST(CliOptions, RejectsBadInput) {
  // Numbers must be read whole: "12x" is refused instead of being taken as 12. Port 70000 is a
  // number but lies above 65535. --port and --send are good options elsewhere and are unknown in
  // the modes shown here.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"serve", "--port", "70000"}, "--port needs a number from 0 to 65535, got '70000'"},
      {{"serve", "--port", "12x"}, "--port needs a number from 0 to 65535, got '12x'"},
      {{"serve", "--port"}, "--port needs a value"},
      {{"--port", "1"}, "unknown argument '--port'"},
      {{"serve", "--self-test"}, "unknown argument '--self-test'"},
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"--send", "http://127.0.0.1:9/"}, "--send only works with --self-test"},
      {{"serve", "--send", "http://127.0.0.1:9/"}, "unknown argument '--send'"},
      {{"run"}, "run needs a collection file or folder"},
      {{"run", "c.json", "--port", "1"}, "unknown argument '--port'"},
  };
  for (const auto& [args, message] : cases) {
    auto parsed = parseCliOptions(args);
    ASSERT_FALSE(parsed.ok()) << args.front();
    EXPECT_EQ(parsed.message(), message);
  }
}

TEST(CliOptions, ServeListensOnLoopbackOnly) {
  const std::vector<std::pair<std::string, std::string>> accepted{
      {"127.0.0.1", "127.0.0.1"}, {"127.1.2.3", "127.1.2.3"},
      {"localhost", "127.0.0.1"}, {"::1", "::1"},
      {"[::1]", "::1"},
  };
  for (const auto& [host, address] : accepted) {
    auto parsed = parseCliOptions({"serve", "--host", host});
    ASSERT_TRUE(parsed.ok()) << host << ": " << parsed.message();
    EXPECT_EQ(parsed->host, address) << host;
  }
  for (const std::string host : {"0.0.0.0", "192.168.1.5", "::", "10.0.0.1", "127.0.0.1.evil",
                                 "127.example", "example.com", "", "127.0.0.1:80"}) {
    auto parsed = parseCliOptions({"serve", "--host", host});
    ASSERT_FALSE(parsed.ok()) << host;
    EXPECT_TRUE(
        parsed.message().starts_with("--host takes a loopback address (127.0.0.1, ::1 or "
                                     "localhost), got '" +
                                     host + "'"))
        << parsed.message();
  }
}

}  // namespace
}  // namespace vorlent::app
