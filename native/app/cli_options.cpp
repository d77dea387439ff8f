/*
 * Turns the argument list into one CliOptions value or a failure that carries the message for the
 * user. The first argument picks the path: "convert" and "run" hand the rest to their own parsers
 * and return at once, while "serve" and the desktop window share the loop in parseCliOptions. In
 * that loop the mode decides which flags are known, so a serve flag is refused on the desktop path
 * and the other way round. Ports and hosts are checked while parsing, so a Serve result holds a
 * port within range and a loopback address.
 */
#include "cli_options.h"

#include <algorithm>
#include <charconv>

namespace vorlent::app {
namespace {

// from_chars skips no spaces and takes no sign for an unsigned value, and the ptr test demands
// that all the text was used. So "8080" passes, while "", "-1", "80x" and "65536" fail.
Result<unsigned> parsePort(const std::string& text) {
  unsigned value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value > 65535) {
    return Result<unsigned>::failure("--port needs a number from 0 to 65535, got '" + text + "'");
  }
  return value;
}

// The served page and its commands (files, sends into the local network) are for a browser on
// this machine: the traffic is plain HTTP and the token travels in it, so nothing else may
// reach it. The address comes back in the form the listener takes.
Result<std::string> loopbackAddress(const std::string& host) {
  if (host == "localhost") return std::string("127.0.0.1");
  if (host == "[::1]") return std::string("::1");
  if (isLoopbackHost(host)) return host;
  return Result<std::string>::failure(
      "--host takes a loopback address (127.0.0.1, ::1 or localhost), got '" + host +
      "': the served UI is plain HTTP for a browser on this machine and must not be reachable "
      "from the network");
}

}  // namespace

const char* usageText() {
  return "Usage:\n"
         "  vorlent [--data-dir DIR]              open the desktop window\n"
         "  vorlent serve [--port N] [--host LOOPBACK-ADDR] [--data-dir DIR]\n"
         "                                        serve the UI to a local browser\n"
         "  vorlent --self-test [--screenshot FILE] [--send URL]\n"
         "                                        open the window, check the bridge, exit\n"
         "  vorlent convert [--from auto|curl|postman|native|openapi|dotenv]\n"
         "                  [--to native|dotenv|curl[:unix|powershell|cmd]] FILE|-\n"
         "                                        convert an import file, print the result\n"
         "                                        (dotenv: an environment as .env text)\n"
         "  vorlent run FILE|FOLDER [-e ENV_FILE] [--env-var NAME=VALUE]... [-n N]\n"
         "              [--delay MS] [--bail] [--parallel] [--timeout-request MS] [--insecure]\n"
         "              [--reporters cli,json,junit] [--reporter-json-export FILE]\n"
         "              [--reporter-junit-export FILE] [--folder NAME] [--data-dir DIR]\n"
         "                                        run a collection (`vorlent run --help`)\n"
         "  vorlent --version | --help\n";
}

Result<CliOptions> parseCliOptions(const std::vector<std::string>& args) {
  CliOptions options;
  // The subcommand counts only as the first argument. In "--data-dir DIR convert" the word reaches
  // the loop below and fails as an unknown argument.
  if (!args.empty() && args[0] == "convert") {
    auto convert = parseConvertOptions(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!convert) return convert.error();
    options.mode = Mode::Convert;
    options.convert = std::move(convert).value();
    return options;
  }
  if (!args.empty() && args[0] == "run") {
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is looked for before parsing, so a run command line that is incomplete or wrong still
    // gets the help text instead of an error.
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end() ||
        std::find(rest.begin(), rest.end(), "-h") != rest.end()) {
      options.mode = Mode::RunHelp;
      return options;
    }
    auto run = parseRunOptions(rest);
    if (!run) return run.error();
    options.mode = Mode::Run;
    options.run = std::move(run).value();
    return options;
  }
  std::size_t i = 0;
  if (!args.empty() && args[0] == "serve") {
    options.mode = Mode::Serve;
    i = 1;
  }
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the argument after the flag and moves i onto it, so the loop's own ++i then steps past
    // the value. With "--port 8080" at i = 1 it returns args[2] and the loop goes on at 3. The
    // next argument is taken whatever it looks like, even with leading dashes.
    auto value = [&](const char* flag) -> Result<std::string> {
      if (i + 1 >= args.size())
        return Result<std::string>::failure(std::string(flag) + " needs a value");
      return args[++i];
    };
    // Parsing goes on after this, so a later unknown argument still fails, and of --help and
    // --version the last one given wins.
    if (arg == "--help" || arg == "-h") {
      options.mode = Mode::Help;
    } else if (arg == "--version") {
      options.mode = Mode::Version;
    } else if (arg == "--data-dir") {
      auto dir = value("--data-dir");
      if (!dir) return Result<CliOptions>(dir.error());
      options.dataDir = *dir;
    } else if (arg == "--port" && options.mode == Mode::Serve) {
      auto text = value("--port");
      if (!text) return Result<CliOptions>(text.error());
      auto port = parsePort(*text);
      if (!port) return Result<CliOptions>(port.error());
      options.port = *port;
    } else if (arg == "--host" && options.mode == Mode::Serve) {
      auto host = value("--host");
      if (!host) return Result<CliOptions>(host.error());
      auto address = loopbackAddress(*host);
      if (!address) return Result<CliOptions>(address.error());
      options.host = *address;
    } else if (arg == "--self-test" && options.mode == Mode::Desktop) {
      options.selfTest = true;
    } else if (arg == "--screenshot" && options.mode == Mode::Desktop) {
      auto path = value("--screenshot");
      if (!path) return Result<CliOptions>(path.error());
      options.screenshotPath = *path;
    } else if (arg == "--send" && options.mode == Mode::Desktop) {
      auto url = value("--send");
      if (!url) return Result<CliOptions>(url.error());
      options.selfTestSendUrl = *url;
    } else {
      return Result<CliOptions>::failure("unknown argument '" + arg + "'");
    }
  }
  // Checked after the loop so that --send and --self-test may come in either order.
  if (!options.selfTestSendUrl.empty() && !options.selfTest) {
    return Result<CliOptions>::failure("--send only works with --self-test");
  }
  return options;
}

bool isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  // Any 127.0.0.0/8 address in dotted form.
  if (!host.starts_with("127.")) return false;
  int dots = 0;
  for (const char c : host) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

}  // namespace vorlent::app
