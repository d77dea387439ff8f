// `vorlent-cli`: the command-line modes run here, in a program that links nothing of the window,
// so `vorlent run`, `convert`, `--version` and `--help` start without loading GTK and WebKit.
// Started for the window or serve mode, it hands them to the window's program beside it, in the
// same process.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/command_line.h"
#include "cli_options.h"

namespace {

constexpr const char* kWindowProgram = "vorlent-window";

std::filesystem::path windowProgram(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path() / kWindowProgram;
}

}  // namespace

int main(int argc, char** argv) {
  vorlent::app::CliOptions options;
  if (const auto status = vorlent::app::startFromArguments(argc, argv, options)) return *status;

  const std::string program = windowProgram(argv[0]).string();
  argv[0] = const_cast<char*>(program.c_str());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  execv(program.c_str(), argv);
  std::fprintf(stderr, "vorlent: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}
