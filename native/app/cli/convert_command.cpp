/*
 * Takes one text in a known import format and prints it in another, or writes it out as a
 * workspace folder. parseConvertOptions turns the words into options and refuses the pairs of
 * source and target that the source's row in a static table already rules out. runConvert then
 * lets that row's reader turn the text into a Converted, whose variant holds a collection or an
 * environment, and the kind held decides which targets remain open. A workspace folder as the
 * source has no row and takes a path of its own. Converted data goes to the output stream and
 * problems to the error stream, so the output can be piped on.
 */
#include "cli/convert_command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <variant>

#include "io/curl_export.h"
#include "io/dotenv.h"
#include "io/format_detection.h"
#include "io/native_formats.h"
#include "model/id.h"
#include "workspace/folder_reader.h"
#include "workspace/folder_writer.h"

namespace vorlent::app {
namespace {

// What a source gives: a collection (with the issues of a cURL text) or an environment.
struct Converted {
  std::string format;  // the collection format used, empty for environments
  // runConvert branches on the alternative held here: it handles the environment first and
  // returns, then takes the collection with std::get.
  std::variant<model::Collection, io::ImportedEnvironment> value;
  std::vector<io::CurlIssue> errors;
  std::vector<io::CurlIssue> warnings;
};

struct SourceContext {
  std::string text;
  std::string inputName;  // the file's stem, empty for standard input
};

using Reader = std::function<Result<Converted>(const SourceContext&)>;

// The two flags let parseConvertOptions refuse a target before any input is opened. With both
// false, as for auto, postman and native, the kind is known only after reading, so runConvert
// checks the target again.
struct Source {
  std::string_view name;
  Reader read;
  // Set for curl and openapi; parseConvertOptions uses it to refuse `--to dotenv`.
  bool collectionsOnly = false;  // whether `--to curl` can work at all
  // Set for dotenv; parseConvertOptions uses it to refuse `--to curl` and `--to workspace`.
  bool environmentsOnly = false;
};

// A failed import passes on unchanged, so its code and message reach the line runConvert prints.
// On success the format is kept too, because runConvert treats an empty result from cURL
// differently from other empty collections.
Result<Converted> fromConversion(Result<io::ImportConversion> conversion) {
  if (!conversion) return conversion.error();
  Converted out{conversion->format, std::move(conversion->collection),
                std::move(conversion->errors), std::move(conversion->warnings)};
  return out;
}

// Validation gets the optional itself and must refuse an empty one, since the value is
// dereferenced right after it.
Result<Converted> fromEnvironment(std::optional<io::ImportedEnvironment> environment) {
  const io::EnvironmentValidation validation = io::validateEnvironment(environment);
  if (!validation.valid) return Result<Converted>::failure(validation.error, "INVALID_ENVIRONMENT");
  return Converted{{}, std::move(*environment), {}, {}};
}

// Text that is not in .env form and text that holds no variable fail with different codes. The
// isDotenv test is repeated here although readAuto has made it, because `--from dotenv` comes
// straight to this function.
Result<Converted> readDotenv(const SourceContext& source) {
  if (!io::isDotenv(source.text))
    return Result<Converted>::failure(io::dotenvInvalidMessage, "INVALID_DOTENV");
  const model::TextMap variables = io::parseDotenv(source.text);
  if (variables.empty()) return Result<Converted>::failure(io::dotenvEmptyMessage, "EMPTY_DOTENV");
  io::ImportedEnvironment environment;
  environment.id = model::newId();
  // The stem of `staging.env` gives the name "staging", while a file called just `.env` keeps
  // ".env", since a leading dot does not start an extension. Standard input has no name and gets
  // the fixed one.
  environment.name = source.inputName.empty() ? "Imported Environment" : source.inputName;
  // Merging into an empty environment yields the variables in the form ImportedEnvironment stores;
  // the rest of the merge result is not used.
  environment.variables = io::mergeIntoEnvironment({}, variables, false).variables;
  return Converted{{}, std::move(environment), {}, {}};
}

// A file of the given family: a collection when it reads as one, else an environment.
Result<Converted> readFamily(const SourceContext& source, std::string_view collectionFormat,
                             std::string_view environmentFormat) {
  const std::string detected = io::detectCollectionFormat(source.text);
  // The native family covers two detected formats, a whole collection and a single request; the
  // other families match exactly one.
  const bool isCollection =
      collectionFormat == io::format::native
          ? detected == io::format::native || detected == io::format::nativeRequest
          : detected == collectionFormat;
  // The collection test wins; the environment format is looked at only when the text is no
  // collection of this family.
  if (!isCollection && io::detectEnvironmentFormat(source.text) == environmentFormat) {
    return fromEnvironment(io::convertEnvironment(source.text, environmentFormat));
  }
  // Asked for one family, a file of another is refused rather than read as an empty collection.
  if (!isCollection) {
    return Result<Converted>::failure(io::unknownCollectionFileMessage, io::unknownFormatCode);
  }
  // The family's format is passed, not the detected one, so a single native request is also
  // converted as `native`.
  return fromConversion(io::convertImport(source.text, collectionFormat));
}

// Tries collection formats first, then environment formats, and the .env form last. Besides
// `--from auto`, this also serves readImportFile and the `--env` files, so a change in the order
// affects all three.
Result<Converted> readAuto(const SourceContext& source) {
  const std::string detected = io::detectCollectionFormat(source.text);
  if (detected != io::format::unknown)
    return fromConversion(io::convertImport(source.text, detected));
  const std::string environment = io::detectEnvironmentFormat(source.text);
  if (environment != io::format::unknown) {
    return fromEnvironment(io::convertEnvironment(source.text, environment));
  }
  if (io::isDotenv(source.text)) return readDotenv(source);
  return Result<Converted>::failure(io::unknownCollectionFileMessage, io::unknownFormatCode);
}

// One row per `--from` name; a new source is one more row.
const std::vector<Source>& sources() {
  // Built on the first call and kept for the life of the program, which is why findSource can
  // return pointers into it. The order of the rows is the order convertSourceNames reports.
  static const std::vector<Source> table = {
      {"auto", readAuto},
      {"curl",
       [](const SourceContext& s) {
         return fromConversion(io::convertImport(s.text, io::format::curl));
       },
       true},
      {"postman",
       [](const SourceContext& s) {
         return readFamily(s, io::format::postman, io::format::postman);
       }},
      {"native",
       [](const SourceContext& s) {
         return readFamily(s, io::format::native, io::format::nativeEnvironment);
       }},
      {"openapi",
       [](const SourceContext& s) {
         return fromConversion(io::convertImport(s.text, io::format::openapi));
       },
       true},
      {"dotenv", readDotenv, false, true},
  };
  return table;
}

// Gives null for an unknown name and also for `workspace`, which has no row, so callers must deal
// with that name themselves.
const Source* findSource(std::string_view name) {
  for (const Source& source : sources()) {
    if (source.name == name) return &source;
  }
  return nullptr;
}

std::string issueLine(const io::CurlIssue& issue) {
  std::string line = io::severityName(issue.severity);
  line += ' ' + issue.code;
  if (issue.line) line += " (command " + std::to_string(*issue.line) + ")";
  line += ": " + issue.message;
  return line;
}

// Walks depth first, so requests come out in tree order with a folder's requests at the folder's
// place. The pointers refer into `items`, which must stay alive and unchanged while `out` is used.
void collectRequests(const std::vector<model::TreeItem>& items,
                     std::vector<const model::SavedRequest*>& out) {
  for (const model::TreeItem& item : items) {
    if (const auto* request = std::get_if<model::SavedRequest>(&item)) {
      out.push_back(request);
    } else {
      collectRequests(std::get<model::Folder>(item).items, out);
    }
  }
}

std::optional<std::string> curlText(const model::Collection& collection, io::CurlShell shell) {
  // The Unix form comes whole from the collection exporter; the other shells are put together
  // below, one command per request.
  if (shell == io::CurlShell::Unix) {
    auto file = io::exportCollectionToCurl(collection);
    if (!file) return std::nullopt;
    return file->contents;
  }
  std::vector<const model::SavedRequest*> requests;
  collectRequests(collection.items, requests);
  const char* comment = shell == io::CurlShell::Cmd ? "REM " : "# ";
  std::string text;
  for (const model::SavedRequest* request : requests) {
    auto command = io::buildCurlCommand(request->request, {true, shell});
    // A request that gives no command is skipped along with its comment line; if all are skipped,
    // the text stays empty and the caller gets nothing.
    if (!command) continue;
    // The separator goes before each entry but the first. For cmd, requests A and B give "REM A",
    // A's command, a blank line, "REM B", then B's command, with no line break at the end.
    if (!text.empty()) text += "\n\n";
    text += comment + request->name + "\n" + *command;
  }
  if (text.empty()) return std::nullopt;
  return text;
}

std::string environmentText(const io::ImportedEnvironment& environment) {
  return io::nativeEnvironmentText(environment.id, environment.name,
                                   model::flatten(environment.variables));
}

Result<std::string> readInput(const std::string& path, std::istream& in) {
  if (path == "-") {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // errno has to be read straight after the failed open, before another call can change it.
    return Result<std::string>::failure("cannot read " + path + ": " + std::strerror(errno));
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A workspace folder back into one native collection file; the reader's warnings go to `err`.
int convertFromWorkspace(const ConvertOptions& options, std::ostream& out, std::ostream& err) {
  if (!std::filesystem::is_directory(options.input)) {
    err << "vorlent convert: " << options.input << " is no workspace folder\n";
    return 1;
  }
  const workspace::ReadResult read = workspace::readWorkspace(options.input);
  // Printed before the success check, so the warnings show even when the reading fails.
  for (const std::string& warning : read.warnings) err << "warning: " << warning << "\n";
  if (!read.success) {
    err << "error IMPORT_FAILED: " << read.error << "\n";
    return 1;
  }
  if (read.collections.empty()) {
    err << "error NOTHING_CONVERTED: the workspace holds no collection\n";
    return 1;
  }
  // One native file holds one collection, so the first is printed and the exit status stays 0.
  if (read.collections.size() > 1) {
    err << "warning: the workspace holds " << read.collections.size()
        << " collections; printing the first, " << read.collections.front().name << "\n";
  }
  out << io::nativeCollectionText(read.collections.front(), std::chrono::system_clock::now())
      << "\n";
  return 0;
}

}  // namespace

// Hands on only the value: the format and the listed errors and warnings are dropped, and an empty
// collection is not refused here as runConvert may do.
Result<ImportedFile> readImportFile(const std::string& text, const std::string& inputName) {
  auto converted = readAuto(SourceContext{text, inputName});
  if (!converted) return converted.error();
  return std::move(converted->value);
}

std::vector<std::string> convertSourceNames() {
  std::vector<std::string> names;
  for (const Source& source : sources()) names.emplace_back(source.name);
  return names;
}

// Each word is checked alone in the loop; rules that join several options wait until all words are
// read, so the order of the flags does not matter. A repeated `--from` or `--to` replaces the
// earlier one, while `--env` files add up.
Result<ConvertOptions> parseConvertOptions(const std::vector<std::string>& args) {
  ConvertOptions options;
  bool haveInput = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves `i` onto the value, and the loop's own step then passes it. In `--from curl a.txt`,
    // `i` goes from 0 to 1 here and the loop goes on at 2. The value is taken as it stands, even
    // if it begins with a dash.
    auto value = [&](const char* flag) -> Result<std::string> {
      if (i + 1 >= args.size())
        return Result<std::string>::failure(std::string(flag) + " needs a value");
      return args[++i];
    };
    if (arg == "--from") {
      auto from = value("--from");
      if (!from) return from.error();
      if (findSource(*from) == nullptr && *from != kWorkspaceSource)
        return Result<ConvertOptions>::failure("unknown --from format '" + *from + "'");
      options.from = *from;
    } else if (arg == "--to") {
      auto to = value("--to");
      if (!to) return to.error();
      static const std::vector<std::pair<std::string_view, io::CurlShell>> targets = {
          {"curl", io::CurlShell::Unix},
          {"curl:unix", io::CurlShell::Unix},
          {"curl:powershell", io::CurlShell::PowerShell},
          {"curl:cmd", io::CurlShell::Cmd}};
      if (*to == "native" || *to == "dotenv") {
        options.to = *to;
      } else if (to->starts_with("workspace:") && to->size() > 10) {
        options.to = "workspace";
        // The prefix `workspace:` is 10 characters long, so `workspace:out` gives "out". The bare
        // prefix fails the length test and ends as an unknown format.
        options.workspaceDir = to->substr(10);
      } else if (auto it = std::find_if(targets.begin(), targets.end(),
                                        [&](const auto& t) { return t.first == *to; });
                 it != targets.end()) {
        options.to = "curl";
        options.shell = it->second;
      } else {
        return Result<ConvertOptions>::failure("unknown --to format '" + *to + "'");
      }
    } else if (arg == "--env") {
      auto file = value("--env");
      if (!file) return file.error();
      options.environmentFiles.push_back(*file);
    } else if ((arg.starts_with("-") && arg != "-") || haveInput) {
      // A lone `-` is an input, not a flag. A second input lands here too, because only one is
      // accepted.
      return Result<ConvertOptions>::failure("unknown argument '" + arg + "'");
    } else {
      options.input = arg;
      haveInput = true;
    }
  }
  if (!haveInput)
    return Result<ConvertOptions>::failure("convert needs a FILE, or - for standard input");
  if (!options.environmentFiles.empty() && options.to != "workspace") {
    return Result<ConvertOptions>::failure("--env goes with --to workspace:DIR");
  }
  if (options.from == kWorkspaceSource && options.to != "native") {
    return Result<ConvertOptions>::failure("--from workspace converts only --to native");
  }
  // Null here means `workspace`, since other unknown names were refused in the loop; hence the
  // null tests below.
  const Source* source = findSource(options.from);
  if (options.to == "workspace" && source != nullptr && source->environmentsOnly) {
    return Result<ConvertOptions>::failure("--from " + options.from +
                                           " gives an environment; pass it with --env");
  }
  if (options.to == "curl" && source != nullptr && source->environmentsOnly) {
    return Result<ConvertOptions>::failure("--from " + options.from +
                                           " gives an environment, which only converts --to "
                                           "native or dotenv");
  }
  if (options.to == "dotenv" && source != nullptr && source->collectionsOnly) {
    return Result<ConvertOptions>::failure("--from " + options.from +
                                           " gives a collection, which cannot convert --to dotenv");
  }
  return options;
}

int runConvert(const ConvertOptions& options, std::istream& in, std::ostream& out,
               std::ostream& err) {
  // Must come before the table lookup, which would report this name as unknown.
  if (options.from == kWorkspaceSource) return convertFromWorkspace(options, out, err);
  const Source* source = findSource(options.from);
  if (source == nullptr) {
    err << "vorlent convert: unknown --from format '" << options.from << "'\n";
    return 2;
  }
  SourceContext context;
  if (options.input == "-") {
    context.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(options.input, std::ios::binary);
    if (!file) {
      err << "vorlent convert: cannot read " << options.input << ": " << std::strerror(errno)
          << "\n";
      return 1;
    }
    context.text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Used only to name a .env environment; it stays empty for standard input.
    context.inputName = std::filesystem::path(options.input).stem().string();
  }

  Result<Converted> converted = source->read(context);
  if (!converted) {
    err << "error " << (converted.error().code.empty() ? "IMPORT_FAILED" : converted.error().code)
        << ": " << converted.message() << "\n";
    return 1;
  }
  // Listed issues do not end the run: when some commands of a cURL text failed and others
  // converted, the good ones are still printed and the status is 0.
  for (const io::CurlIssue& issue : converted->errors) err << issueLine(issue) << "\n";
  for (const io::CurlIssue& issue : converted->warnings) err << issueLine(issue) << "\n";

  if (const auto* environment = std::get_if<io::ImportedEnvironment>(&converted->value)) {
    if (options.to == "dotenv") {
      out << io::serializeDotenv(model::flatten(environment->variables)) << "\n";
      return 0;
    }
    // Reached when the source's row did not fix the kind, for instance `--from auto --to curl` on
    // a file that turns out to hold an environment.
    if (options.to != "native") {
      err << "error UNSUPPORTED_TARGET: an environment converts only to the native or dotenv "
             "format\n";
      return 1;
    }
    out << environmentText(*environment) << "\n";
    return 0;
  }
  if (options.to == "dotenv") {
    err << "error UNSUPPORTED_TARGET: a collection converts only to the native or curl format\n";
    return 1;
  }
  // An environment has returned on every path above, so the variant holds a collection here.
  const auto& collection = std::get<model::Collection>(converted->value);
  // A cURL text without one good command converted nothing, whatever else it held.
  if (collection.items.empty() &&
      (!converted->errors.empty() || converted->format == io::format::curl)) {
    // An empty collection from another format with no errors is let through and converts to an
    // empty result.
    err << "error NOTHING_CONVERTED: no command could be converted\n";
    return 1;
  }
  if (options.to == "workspace") {
    // All environment files are read before anything is written, so one bad file ends the run
    // without touching the target folder.
    std::vector<model::Environment> environments;
    for (const std::string& path : options.environmentFiles) {
      auto text = readInput(path, in);
      if (!text) {
        err << "vorlent convert: " << text.message() << "\n";
        return 1;
      }
      auto environment =
          readAuto({std::move(text).value(), std::filesystem::path(path).stem().string()});
      // Null both when the file could not be read as any format and when it holds a collection;
      // the two share one message.
      const auto* read =
          environment ? std::get_if<io::ImportedEnvironment>(&environment->value) : nullptr;
      if (read == nullptr) {
        err << "error INVALID_ENVIRONMENT: " << path << " holds no environment\n";
        return 1;
      }
      // An id found in the file is kept; a new one is made only when it is empty.
      environments.push_back(
          {read->id.empty() ? model::newId() : read->id, read->name, read->variables, {}});
    }
    const auto written = workspace::writeWorkspaceInto({collection}, environments,
                                                       options.workspaceDir, collection.name);
    if (!written.success) {
      err << "error WRITE_FAILED: " << written.error << "\n";
      return 1;
    }
    out << "Wrote " << written.counts.collections << " collection, " << written.counts.requests
        << " requests, " << written.counts.folders << " folders and " << written.counts.environments
        << " environments to " << written.rootPath << "\n";
    return 0;
  }
  if (options.to == "curl") {
    auto text = curlText(collection, options.shell);
    if (!text) {
      err << "error NOTHING_CONVERTED: the collection holds no request with a URL\n";
      return 1;
    }
    out << *text << "\n";
    return 0;
  }
  // With options from parseConvertOptions this is the `native` target, as the other three have
  // returned by now.
  out << io::nativeCollectionText(collection, std::chrono::system_clock::now()) << "\n";
  return 0;
}

}  // namespace vorlent::app
