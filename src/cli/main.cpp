// dxfcut: converts DXF drawings into G-code from the command line, through
// the same path core as the window's Open, Save and Save As.
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "log/run_log.h"
#include "model/drawing.h"
#include "platform/console_ui.h"

namespace {

using namespace dxfcut;

constexpr int kClean = 0;
constexpr int kDrawingErrors = 1;
constexpr int kFailed = 2;

constexpr std::string_view kUsage = "Usage: dxfcut [-o FILE | --output FILE] [--log FILE] [--force] INPUT...\n";

constexpr std::string_view kHelp =
    "Converts each DXF drawing INPUT (in inches) into a G-code program.\n"
    "\n"
    "  -o, --output FILE  write the G-code to FILE instead of the name derived from\n"
    "                     INPUT; \"-\" writes it to standard output; one INPUT only\n"
    "      --log FILE     write the run log to FILE (default: quon.txt)\n"
    "      --force        write the G-code also when the drawing has errors\n"
    "      --help         print this help\n"
    "      --version      print the version\n"
    "      --             end of options: the arguments after it are INPUTs\n"
    "\n"
    "Without -o, the G-code of INPUT goes to INPUT up to the last \".\" of its file\n"
    "name, then \".TXT\": parts/PART.DXF gives parts/PART.TXT.\n"
    "The on-screen log and the messages go to standard error.\n"
    "\n"
    "Exit status: 0 every drawing converted cleanly; 1 some drawing has errors;\n"
    "2 a usage error, an INPUT that cannot be read, or an output that cannot be\n"
    "created or written.\n";

struct Options {
  std::optional<std::string> output;
  std::string log = "quon.txt";
  bool force = false;
  std::vector<std::string> inputs;
};

enum class Parsed { Run, Help, Version, UsageError };

int UsageError(const std::string& message) {
  std::cerr << "dxfcut: " << message << '\n' << kUsage << "Try 'dxfcut --help' for more.\n";
  return kFailed;
}

// Fills options from the arguments; message says what is wrong on UsageError.
Parsed ParseArguments(int argc, char** argv, Options& options, std::string& message) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg.front() != '-') {
      options.inputs.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") return Parsed::Help;
    if (arg == "--version") return Parsed::Version;
    if (arg == "--force") {
      options.force = true;
      continue;
    }

    // Options with a value: "-o FILE", "-oFILE", "--output FILE", "--output=FILE".
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      if (equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    const bool isOutput = name == "-o" || name == "--output";
    if (!isOutput && name != "--log") {
      message = "unknown option " + std::string(arg);
      return Parsed::UsageError;
    }
    if (!value) {
      if (i + 1 >= argc) {
        message = "option " + std::string(name) + " needs a FILE";
        return Parsed::UsageError;
      }
      value = argv[++i];
    }
    if (value->empty()) {
      message = "option " + std::string(name) + " needs a FILE";
      return Parsed::UsageError;
    }
    if (isOutput) {
      if (options.output) {
        message = "only one -o FILE can be given";
        return Parsed::UsageError;
      }
      options.output = std::string(*value);
    } else {
      options.log = std::string(*value);
    }
  }
  if (options.inputs.empty()) {
    message = "no INPUT given";
    return Parsed::UsageError;
  }
  if (options.output && options.inputs.size() > 1) {
    message = "-o FILE takes a single INPUT";
    return Parsed::UsageError;
  }
  return Parsed::Run;
}

// Converts and saves one drawing; the exit status it calls for.
int Convert(Converter& converter, const Options& options, const std::string& input) {
  int status = kClean;
  switch (converter.OpenDrawing(input)) {
    case OpenResult::NotFound:
      return kFailed;  // "File not found" was shown
    case OpenResult::ConvertedWithErrors:
      status = kDrawingErrors;
      if (!options.force) {
        std::cerr << "dxfcut: no G-code written for " << input << " (--force writes it)\n";
        return status;
      }
      break;
    case OpenResult::Converted:
      break;
  }
  SaveResult saved = SaveResult::WriteFailed;
  if (!options.output) {
    saved = converter.SaveProgram(converter.state().outputName);
  } else if (*options.output == "-") {
    saved = converter.SaveProgramTo(*std::cout.rdbuf(), "/dev/stdout");
  } else {
    saved = converter.SaveProgram(*options.output);
  }
  return saved == SaveResult::Saved ? status : kFailed;
}

int Run(const Options& options) {
  RunLogFile runLog;
  if (!runLog.Open(options.log)) {
    std::cerr << "dxfcut: cannot write the run log " << options.log << "; going on without it\n";
  }
  int status = kClean;
  ConversionState state;
  ConsoleUi screen(std::cerr);
  Converter converter(state, screen, runLog.stream(), options.log);
  for (const std::string& input : options.inputs) {
    status = std::max(status, Convert(converter, options, input));
  }
  ResetDrawing(state);
  runLog.Close();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string message;
  switch (ParseArguments(argc, argv, options, message)) {
    case Parsed::Help:
      std::cout << kUsage << kHelp;
      return kClean;
    case Parsed::Version:
      std::cout << "dxfcut " << DXFCUT_VERSION << '\n';
      return kClean;
    case Parsed::UsageError:
      return UsageError(message);
    case Parsed::Run:
      break;
  }
  return Run(options);
}
