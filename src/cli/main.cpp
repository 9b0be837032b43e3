// dxfcut: converts DXF drawings into G-code from the command line, through
// the same path core as the window's Open, Save and Save As.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <string>

#include "app/commands.h"
#include "cli/options.h"
#include "cli/run_plan.h"
#include "io/descriptors.h"
#include "io/live_temporaries.h"
#include "io/system_reason.h"
#include "io/terminal.h"
#include "log/run_log.h"
#include "model/drawing.h"
#include "platform/console_ui.h"
#include "profile/find.h"

namespace {

using namespace dxfcut;
using cli::Options;

constexpr int kClean = 0;
constexpr int kDrawingErrors = 1;
constexpr int kFailed = 2;

int UsageError(const std::string& message) {
  std::cerr << "dxfcut: " << message << '\n' << cli::kUsage << "Try 'dxfcut --help' for more.\n";
  return kFailed;
}

// Why path cannot be read, as the system says it.
std::string ReadFailure(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SystemReason(errno);
  ::close(fd);
  return SystemReason(EISDIR);
}

// The picture, also of a drawing with errors: that is where it helps most.
int SavePicture(Converter& converter, ConsoleUi& screen, const cli::PlannedInput& planned, int status) {
  if (planned.svg.empty()) return status;
  const SaveResult saved = converter.SavePicture(planned.svg, planned.input);
  screen.Flush();
  if (saved != SaveResult::Saved) return kFailed;
  std::cerr << "dxfcut: picture written to " << planned.svg << '\n';
  return status;
}

// Converts and saves one drawing; the exit status it calls for.
int Convert(Converter& converter, ConsoleUi& screen, const Options& options, const cli::PlannedInput& planned) {
  const std::string& input = planned.input;
  int status = kClean;
  const OpenResult opened = converter.OpenDrawing(input);
  screen.Flush();  // before this command's own lines on the same stream
  switch (opened) {
    case OpenResult::NotFound:
      std::cerr << "dxfcut: cannot read " << input << ": " << ReadFailure(input) << '\n';
      return kFailed;
    case OpenResult::ConvertedWithErrors:
      status = kDrawingErrors;
      if (converter.OverMoveLimit()) {
        std::cerr << "dxfcut: no G-code written for " << input
                  << ": its program is over the move limit, which --force does not lift (--max-moves N does)\n";
        return status;
      }
      if (!options.force) {
        std::cerr << "dxfcut: no G-code written for " << input << " (--force writes it)\n";
        return SavePicture(converter, screen, planned, status);
      }
      break;
    case OpenResult::Converted:
      break;
    case OpenResult::Cancelled:  // only a progress callback cancels, and this converter has none
      return kFailed;
  }
  SaveResult saved = SaveResult::WriteFailed;
  if (options.output && *options.output == "-") {
    saved = converter.SaveProgramTo(*std::cout.rdbuf(), "/dev/stdout");
  } else {
    saved = converter.SaveProgram(planned.output);
  }
  screen.Flush();
  if (saved != SaveResult::Saved) return kFailed;
  return SavePicture(converter, screen, planned, status);
}

int Run(const Options& options, const Profile& profile) {
  const cli::RunPlan plan =
      cli::PlanRun(options, [&profile](const std::string& input) { return OutputNameFor(input, profile.extension); });
  if (!plan.refused.empty()) {
    std::cerr << "dxfcut: " << plan.refused << "; nothing is written\n";
    return kFailed;
  }

  // A run that converts nothing leaves the run log, maybe another run's, alone.
  const bool anyRuns = std::any_of(plan.inputs.begin(), plan.inputs.end(),
                                   [](const cli::PlannedInput& planned) { return planned.refused.empty(); });
  if (!anyRuns) {
    for (const cli::PlannedInput& planned : plan.inputs) {
      std::cerr << "dxfcut: " << planned.refused << "; " << planned.input << " is skipped\n";
    }
    return kFailed;
  }

  RunLogFile runLog;
  switch (runLog.Open(options.log)) {
    case LogOpenStatus::Opened:
      break;
    case LogOpenStatus::Locked:
      std::cerr << "dxfcut: the run log " << options.log << " is in use by another run; going on without it\n";
      break;
    case LogOpenStatus::NotRegular:
      std::cerr << "dxfcut: the run log " << options.log << " is not a regular file; going on without it\n";
      break;
    case LogOpenStatus::CannotOpen:
      std::cerr << "dxfcut: cannot write the run log " << options.log << " (" << runLog.reason()
                << "); going on without it\n";
      break;
  }
  int status = kClean;
  ConversionState state;
  ConsoleUi screen(std::cerr, IsTerminal(STDERR_FILENO));
  // The warning of a conversion with errors points to the log only when there is one.
  Converter converter(state, screen, runLog.stream(), runLog.is_open() ? options.log : std::string());
  converter.SetProfile(profile);
  if (options.maxMoves) converter.SetMaxMoves(*options.maxMoves);
  for (const cli::PlannedInput& planned : plan.inputs) {
    if (!planned.refused.empty()) {
      std::cerr << "dxfcut: " << planned.refused << "; " << planned.input << " is skipped\n";
      status = std::max(status, kFailed);
      continue;
    }
    status = std::max(status, Convert(converter, screen, options, planned));
  }
  ResetDrawing(state);
  runLog.Close();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a file must never get descriptor 1 or 2.
  EnsureStandardDescriptors();
  InstallCleanupOnSignals();
  InstallOutOfMemoryHandler("dxfcut");

  Options options;
  const cli::ParseResult parsed = cli::ParseArguments(argc, argv, options);
  switch (parsed.what) {
    case cli::Parsed::Help:
      std::cout << parsed.message;
      return kClean;
    case cli::Parsed::Version:
      std::cout << "dxfcut " << DXFCUT_VERSION << '\n';
      return kClean;
    case cli::Parsed::UsageError:
      return UsageError(parsed.message);
    case cli::Parsed::Run:
      break;
  }
  const ProfileResult profile = FindProfile(options.profile, BundledProfileDirs(argv[0]));
  if (!profile.profile) {
    for (const ProfileError& error : profile.errors) std::cerr << "dxfcut: " << ErrorText(error) << '\n';
    return kFailed;
  }
  return Run(options, *profile.profile);
}
