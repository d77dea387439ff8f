// `vorlent`: chooses the program for the words it was given and becomes it. Linking nothing but
// the C++ runtime, it costs next to nothing before either: the command-line modes start without
// loading GTK and WebKit, and the window starts without loading the command-line modes' code.
// Which words go where mirrors the option parser; a word sent the wrong way still works, since
// both programs answer every mode.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool isCommandLine(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view first = argv[1];
    if (first == "run" || first == "convert") return true;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "--version") return true;
  }
  return false;
}

// The directory this program was started from, "" when it cannot be told.
std::string ownDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string program =
      ownDirectory() + (isCommandLine(argc, argv) ? "vorlent-cli" : "vorlent-window");
  argv[0] = program.data();
  execv(program.c_str(), argv);
  std::fprintf(stderr, "vorlent: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}
