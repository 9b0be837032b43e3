// SPDX-License-Identifier: MIT
// dxfcut: converts DXF drawings into G-code from the command line, through
// the same path core as the window's Open, Save and Save As.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <iostream>
#include <locale>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "cli/options.h"
#include "cli/run_plan.h"
#include "io/atomic_file.h"
#include "io/descriptors.h"
#include "io/live_temporaries.h"
#include "io/terminal.h"
#include "log/run_log.h"
#include "model/drawing.h"
#include "par/slices.h"
#include "platform/console_ui.h"
#include "profile/find.h"

namespace {

using namespace dxfcut;
using cli::Options;

constexpr int kClean = 0;
constexpr int kDrawingErrors = 1;
constexpr int kFailed = 2;

// One of dxfcut's own lines, "dxfcut: " and text. The file names in it are
// the user's bytes: on a terminal their control bytes are shown as text, as
// the screen's lines are.
std::string Own(std::string_view text) {
  static const bool terminal = IsTerminal(STDERR_FILENO);
  std::string line = "dxfcut: ";
  line += terminal ? EscapeForTerminal(text) : std::string(text);
  line += '\n';
  return line;
}

int UsageError(const std::string& message) {
  std::cerr << Own(message) << cli::kUsage << "Try 'dxfcut --help' for more.\n";
  return kFailed;
}

// Why path cannot be read, as the system says it.
std::string ReadFailure(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::system_category().message(errno);
  ::close(fd);
  return std::system_category().message(EISDIR);
}

// Why path cannot be created, found by trying again as the save did.
std::string CreateFailure(const std::string& path) {
  AtomicFile probe;
  const OutputOpenResult opened = probe.Open(path);
  if (opened.status == OutputOpenStatus::TargetNotRegular) {
    // A device or FIFO is written as it is, not beside its name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::system_category().message(errno);
    ::close(fd);
    return "it could not be opened then";
  }
  if (!opened.ok()) return opened.reason;
  probe.Abort();
  return "it could not be created then";
}

// Why a save that was under way failed: errno of the write that stopped it.
std::string WriteFailure(int error) {
  return error != 0 ? std::system_category().message(error) : std::string("the writing failed");
}

// The screen line of a failed save, after the box that names the file.
void SaveFailure(std::ostream& err, SaveResult result, const std::string& path, int error) {
  if (result == SaveResult::CreateFailed) {
    err << Own("cannot create " + path + ": " + CreateFailure(path));
  } else if (result == SaveResult::WriteFailed) {
    err << Own("cannot write " + path + ": " + WriteFailure(error));
  }
}

// The picture, also of a drawing with errors: that is where it helps most.
int SavePicture(Converter& converter, ConsoleUi& console, const Options& options, const cli::PlannedInput& planned,
                int status, std::ostream& err) {
  if (planned.svg.empty()) return status;
  errno = 0;
  const SaveResult saved = converter.SavePicture(planned.svg, planned.input);
  const int error = errno;  // the flush may set its own
  console.Flush();
  if (saved != SaveResult::Saved) {
    SaveFailure(err, saved, planned.svg, error);
    return kFailed;
  }
  if (!options.quiet) err << Own("picture written to " + planned.svg);
  return status;
}

// Converts and saves one drawing; the exit status it calls for. err takes
// the messages, in turn with the lines console holds back.
int Convert(Converter& converter, ConsoleUi& console, const Options& options, const cli::PlannedInput& planned,
            std::ostream& err) {
  const std::string& input = planned.input;
  int status = kClean;
  const OpenResult opened = converter.OpenDrawing(input);
  console.Flush();  // before this command's own lines on the same stream
  switch (opened) {
    case OpenResult::NotFound:
      err << Own("cannot read " + input + ": " + ReadFailure(input));
      return kFailed;
    case OpenResult::ConvertedWithErrors:
      status = kDrawingErrors;
      if (converter.OverMoveLimit()) {
        err << Own("no G-code written for " + input +
                   ": its program is over the move limit, which --force does not lift (--max-moves N does)");
        return status;
      }
      if (!options.force) {
        err << Own("no G-code written for " + input + " (--force writes it)");
        return SavePicture(converter, console, options, planned, status, err);
      }
      break;
    case OpenResult::Converted:
      break;
    case OpenResult::Cancelled:  // only a progress callback cancels, and this converter has none
      return kFailed;
  }
  SaveResult saved = SaveResult::WriteFailed;
  errno = 0;
  const bool toStandardOutput = options.output && *options.output == "-";
  if (toStandardOutput) {
    saved = converter.SaveProgramTo(*std::cout.rdbuf(), "/dev/stdout");
  } else {
    saved = converter.SaveProgram(planned.output);
  }
  const int error = errno;  // the flush may set its own
  console.Flush();
  if (saved != SaveResult::Saved) {
    SaveFailure(err, saved, toStandardOutput ? std::string("/dev/stdout") : planned.output, error);
    return kFailed;
  }
  return SavePicture(converter, console, options, planned, status, err);
}

// --quiet: the boxes still say what went wrong; the on-screen log is left out.
class QuietUi final : public Ui {
 public:
  explicit QuietUi(Ui& boxes) : boxes_(boxes) {}
  void AddLogLine(const std::string&) override {}
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    boxes_.MessageBox(text, caption, type);
  }

 private:
  Ui& boxes_;
};

// What one run needs to convert an input, the same for every input.
struct RunSetting {
  const Options& options;
  const Profile& profile;
  bool escape;              // standard error is a terminal
  std::string runLogName;   // "" without a run log
  unsigned planningThreads;  // for each conversion
};

void SetUp(Converter& converter, const RunSetting& setting) {
  converter.SetProfile(setting.profile);
  converter.SetPlanningThreads(setting.planningThreads);
  if (setting.options.maxMoves) converter.SetMaxMoves(*setting.options.maxMoves);
}

std::string Skipped(const cli::PlannedInput& planned) {
  return Own(planned.refused + "; " + planned.input + " is skipped");
}

// One input at a time, through one converter, straight to the screen and the log.
int ConvertInTurn(const RunSetting& setting, const std::vector<cli::PlannedInput>& inputs, std::ostream& log) {
  int status = kClean;
  ConversionState state;
  ConsoleUi console(std::cerr, setting.escape);
  QuietUi quiet(console);
  Ui& screen = setting.options.quiet ? static_cast<Ui&>(quiet) : console;
  Converter converter(state, screen, log, setting.runLogName);
  SetUp(converter, setting);
  for (const cli::PlannedInput& planned : inputs) {
    if (!planned.refused.empty()) {
      console.Flush();
      std::cerr << Skipped(planned);
      status = std::max(status, kFailed);
      continue;
    }
    status = std::max(status, Convert(converter, console, setting.options, planned, std::cerr));
  }
  ResetDrawing(state);
  return status;
}

// What one input made of the screen and the run log, held for its turn.
struct Outcome {
  std::string screen;
  std::string log;
  int status = kClean;
};

Outcome ConvertApart(const RunSetting& setting, const cli::PlannedInput& planned) {
  Outcome outcome;
  if (!planned.refused.empty()) {
    outcome.screen = Skipped(planned);
    outcome.status = kFailed;
    return outcome;
  }
  std::ostringstream screenText;
  std::ostringstream logText;
  screenText.imbue(std::locale::classic());
  logText.imbue(std::locale::classic());
  ConversionState state;
  ConsoleUi console(screenText, setting.escape);
  QuietUi quiet(console);
  Ui& screen = setting.options.quiet ? static_cast<Ui&>(quiet) : console;
  Converter converter(state, screen, logText, setting.runLogName);
  SetUp(converter, setting);
  outcome.status = Convert(converter, console, setting.options, planned, screenText);
  ResetDrawing(state);
  outcome.screen = std::move(screenText).str();
  outcome.log = std::move(logText).str();
  return outcome;
}

// -j N: N threads take the inputs in turn, each with a converter and a
// drawing of its own; each input's screen lines and run log are written
// whole, in input order, as soon as those before it are.
int ConvertAtOnce(const RunSetting& setting, const std::vector<cli::PlannedInput>& inputs, std::ostream& log) {
  std::vector<Outcome> outcomes(inputs.size());
  std::vector<bool> done(inputs.size(), false);
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      Outcome outcome = ConvertApart(setting, inputs[i]);
      const std::lock_guard lock(mutex);
      outcomes[i] = std::move(outcome);
      done[i] = true;
      finished.notify_one();
    }
  };
  const std::size_t threads = std::min<std::size_t>(setting.options.jobs, inputs.size());
  std::vector<std::jthread> workers;
  workers.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);

  int status = kClean;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    Outcome outcome;
    {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return done[i]; });
      outcome = std::move(outcomes[i]);
    }
    std::cerr << outcome.screen << std::flush;
    log << outcome.log << std::flush;
    status = std::max(status, outcome.status);
  }
  return status;
}

int Run(const Options& options, const Profile& profile) {
  const cli::RunPlan plan =
      cli::PlanRun(options, [&profile](const std::string& input) { return OutputNameFor(input, profile.extension); });
  if (!plan.refused.empty()) {
    std::cerr << Own(plan.refused + "; nothing is written");
    return kFailed;
  }

  // A run that converts nothing leaves the run log, maybe another run's, alone.
  const bool anyRuns = std::any_of(plan.inputs.begin(), plan.inputs.end(),
                                   [](const cli::PlannedInput& planned) { return planned.refused.empty(); });
  if (!anyRuns) {
    for (const cli::PlannedInput& planned : plan.inputs) std::cerr << Skipped(planned);
    return kFailed;
  }

  RunLogFile runLog;
  switch (runLog.Open(options.log)) {
    case LogOpenStatus::Opened:
      break;
    case LogOpenStatus::Locked:
      std::cerr << Own("the run log " + options.log + " is in use by another run; going on without it");
      break;
    case LogOpenStatus::NotRegular:
      std::cerr << Own("the run log " + options.log + " is not a regular file; going on without it");
      break;
    case LogOpenStatus::CannotOpen:
      std::cerr << Own("cannot write the run log " + options.log + " (" + runLog.reason() +
                       "); going on without it");
      break;
  }
  // The warning of a conversion with errors points to the log only when there is one.
  // The cores shared among the conversions running at once; past 8 planning gains little.
  const bool atOnce = options.jobs > 1 && plan.inputs.size() > 1;
  const auto running = static_cast<unsigned>(atOnce ? std::min<std::size_t>(options.jobs, plan.inputs.size()) : 1);
  // glibc gives each thread that allocates an arena of its own, and a freed
  // block stays resident in its arena: planning's threads would keep about
  // 80 MB more at 10^6 entities. One arena per conversion costs no time.
  mallopt(M_ARENA_MAX, static_cast<int>(running));
  const RunSetting setting{options, profile, IsTerminal(STDERR_FILENO),
                           runLog.is_open() ? options.log : std::string(),
                           std::clamp(par::Cores() / running, 1u, 8u)};
  const int status = atOnce ? ConvertAtOnce(setting, plan.inputs, runLog.stream())
                            : ConvertInTurn(setting, plan.inputs, runLog.stream());
  // A log cut short on a full disk ends its run as any failed write does.
  if (!runLog.Close()) {
    std::cerr << Own("cannot write the run log " + options.log + ": " + runLog.reason());
    return std::max(status, kFailed);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a file must never get descriptor 1 or 2, so a
  // run that cannot fill a closed one opens nothing.
  if (!EnsureStandardDescriptors()) {
    std::cerr << "dxfcut: a standard descriptor is closed and /dev/null cannot be opened in its place\n";
    return kFailed;
  }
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
  const ProfileResult profile =
      FindProfile(options.profile, BundledProfileDirs(RunningProgram(argv[0])), options.settings);
  if (!profile.profile) {
    for (const ProfileError& error : profile.errors) std::cerr << Own(ErrorText(error));
    return kFailed;
  }
  if (options.showProfile) {
    std::cout << ProfileToml(*profile.profile);
    return kClean;
  }
  return Run(options, *profile.profile);
}
