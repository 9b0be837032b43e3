// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace dxfcut::cli {

namespace {

// Written by hand, within 79 columns; help2man makes the manual page of it.
constexpr const char* kHelp =
    "\n"
    "Converts each DXF drawing INPUT into a G-code program for the machine of a\n"
    "profile (classic, the default: drawings in inches, layers 0 to 7).\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE      write the G-code to FILE instead of the name derived\n"
    "                         from INPUT; \"-\" writes it to standard output; one\n"
    "                         INPUT only\n"
    "      --log FILE         write the run log to FILE (default: quon.txt)\n"
    "      --force            write the G-code also when the drawing has errors,\n"
    "                         but never a program over the move limit\n"
    "      --quiet            show no on-screen log; messages and errors stay\n"
    "  -j, --jobs N           convert N INPUTs at once; files, run log and screen\n"
    "                         are those of one at a time (default: 1)\n"
    "      --profile NAME|FILE\n"
    "                         the machine: a bundled profile (classic, grbl,\n"
    "                         linuxcnc; for a laser, a router, a plasma table:\n"
    "                         grbl-laser, grbl-router, linuxcnc-plasma), one of\n"
    "                         the user's own by name, or a profile file (a value\n"
    "                         with a \"/\" or ending in .toml)\n"
    "      --set KEY=VALUE    set a key of the profile, as TABLE.KEY of its file:\n"
    "                         --set path.direction=climb, --set layers.AUX=skip,\n"
    "                         --set 'layers.MARK={op=\"engrave\",feed=3000}';\n"
    "                         VALUE is TOML, a bare word a string; repeatable\n"
    "      --units inch|mm    the drawing's units, whatever it says (short for\n"
    "                         --set drawing.units=inch)\n"
    "      --show-profile     print the profile in force, every key, as TOML, and\n"
    "                         exit (no INPUT needed)\n"
    "      --max-moves N      a program of more move lines is an error (default:\n"
    "                         the profile's)\n"
    "      --svg FILE|DIR/    also write a picture of the program as SVG to FILE,\n"
    "                         or to DIR/ one per INPUT\n"
    "      --help             print this help and exit\n"
    "      --version          print the version and exit\n"
    "\n"
    "An INPUT of \"-\" reads the drawing from standard input and, without -o,\n"
    "writes the G-code to standard output.\n"
    "\n"
    "Without -o, the G-code of INPUT goes to INPUT up to the last \".\" of its file\n"
    "name, then the profile's extension (\".TXT\" for classic): parts/PART.DXF\n"
    "gives parts/PART.TXT. Every file is written beside its name and put in place\n"
    "only when complete. The on-screen log and the messages go to standard error.\n"
    "\n"
    "Profiles named by NAME are looked for in $DXFCUT_PROFILE_DIR, then in\n"
    "$XDG_CONFIG_HOME/dxfcut/profiles (~/.config/dxfcut/profiles), then in\n"
    "share/dxfcut/profiles of the installation.\n"
    "\n"
    "Exit status:\n"
    "  0  every drawing converted cleanly\n"
    "  1  some drawing has errors\n"
    "  2  a usage error, a bad profile, an INPUT that cannot be read, input,\n"
    "     output and run log naming one file, or an output that cannot be\n"
    "     created or written\n"
    "\n"
    "Examples:\n"
    "  dxfcut part.dxf                   # -> part.TXT, for the classic machine\n"
    "  dxfcut --profile grbl part.dxf    # -> part.nc\n"
    "  dxfcut --profile grbl - <a.dxf    # the program to standard output\n"
    "  dxfcut -j 4 --svg pics/ *.dxf     # four at once, and a picture of each\n"
    "  dxfcut --profile grbl --units inch --set layers.AUX=skip plate.dxf\n";

// The usage line is ours: CLI11's would read "[OPTIONS]".
class Formatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
  // Ignores the registered options, so the descriptions given to CLI11 below do not reach the
  // help; a new option shows up there only when kHelp is edited too.
  std::string make_help(const CLI::App*, std::string, CLI::AppFormatMode) const override {
    return std::string(kUsage) + kHelp;
  }
};

// A CLI11 validator answers with an empty string to accept a value and with the error text to
// refuse it; the last "" leaves its own description empty.
const auto kNotEmpty = CLI::Validator(
    [](const std::string& value) { return value.empty() ? std::string("needs a FILE") : std::string(); }, "");
const auto kPositive = CLI::Validator(
    [](const std::string& value) {
      // Judged as text, before the conversion to a number: "12" and "007" pass, while "", "0",
      // "000", "-3" and "1.5" are refused.
      return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
                     value.find_first_not_of('0') != std::string::npos
                 ? std::string()
                 : std::string("needs a whole number above 0");
    },
    "");

}  // namespace

// Works in three steps: registers the options, parses, then checks the rules that span several
// options. Options bound directly to a field keep the value it came with when they are not given;
// -o, --max-moves and --svg go through locals first. After a Help or UsageError result options may
// be partly filled, so it is meant for use only after Run.
ParseResult ParseArguments(int argc, const char* const* argv, Options& options) {
  CLI::App app("", "dxfcut");
  app.formatter(std::make_shared<Formatter>());
  // The text here only registers the flag: the Version result carries no message, and main prints
  // the line itself.
  app.set_version_flag("--version", "dxfcut " DXFCUT_VERSION, "print the version");

  // options.output must stay unset when -o is not given, since standard input then brings a
  // default of its own; the local is copied only after count() shows that the option was used.
  std::string output;
  app.add_option("-o,--output", output,
                 "write the G-code to FILE instead of the name derived from INPUT; \"-\" writes it to standard "
                 "output; one INPUT only")
      ->type_name("FILE")
      ->check(kNotEmpty)
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  // Bound directly, so without --log the name already in options.log stands. Of several --log the
  // last wins, unlike -o, where a second one is an error.
  app.add_option("--log", options.log, "write the run log to FILE (default: quon.txt)")
      ->type_name("FILE")
      ->check(kNotEmpty)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--force", options.force,
               "write the G-code also when the drawing has errors, but never a program over the move limit");
  app.add_flag("--quiet", options.quiet, "show no on-screen log");
  app.add_option("-j,--jobs", options.jobs, "convert N INPUTs at once")
      ->type_name("N")
      ->check(kPositive)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--profile", options.profile,
                 "the machine: a bundled profile (classic, grbl, linuxcnc, grbl-laser, grbl-router, "
                 "linuxcnc-plasma) or a profile file")
      ->type_name("NAME|FILE")
      ->check(kNotEmpty);
  // This 0 is not passed on: without --max-moves options.maxMoves stays unset, and SetUp in main
  // then leaves the converter's limit as the profile made it.
  std::uint64_t maxMoves = 0;
  auto* maxMovesOption =
      app.add_option("--max-moves", maxMoves, "a program of more move lines is an error (default: the profile's)")
          ->type_name("N")
          ->check(kPositive);
  std::string svg;
  auto* svgOption =
      app.add_option("--svg", svg, "also write a picture of the program as SVG to FILE, or to DIR/ one per INPUT")
          ->type_name("FILE|DIR/")
          ->check(kNotEmpty);
  // Both push in command-line order, so that a later setting wins.
  app.add_option_function<std::string>(
         "--set", [&options](const std::string& setting) { options.settings.push_back(setting); },
         "set a key of the profile")
      ->type_name("KEY=VALUE")
      ->trigger_on_parse();
  // Becomes the same KEY=VALUE text as a --set, so both share one order: "--units inch --set
  // drawing.units=mm" pushes drawing.units=inch, then drawing.units=mm, and mm wins.
  // trigger_on_parse runs the callback at each occurrence instead of once after the whole line.
  app.add_option_function<std::string>(
         "--units", [&options](const std::string& units) { options.settings.push_back("drawing.units=" + units); },
         "the drawing's units")
      ->type_name("inch|mm")
      ->check(CLI::IsMember({"inch", "mm"}))
      ->trigger_on_parse();
  app.add_flag("--show-profile", options.showProfile, "print the profile in force and exit");
  // Not marked as required, because --show-profile runs without an INPUT; the check comes after
  // parsing.
  auto* inputOption = app.add_option("INPUT", options.inputs, "DXF drawings")->type_name("FILE");
  auto* outputOption = app.get_option("--output");

  // The order of the handlers matters: CLI11 derives its help and version calls from ParseError,
  // so the general handler placed first would turn --help into a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {Parsed::Help, app.help()};
  } catch (const CLI::CallForVersion&) {
    return {Parsed::Version, {}};
  } catch (const CLI::ParseError& error) {
    return {Parsed::UsageError, error.what()};
  }
  // --help and --version have returned by now, so they need no INPUT either.
  if (inputOption->count() == 0 && !options.showProfile) return {Parsed::UsageError, "INPUT is required"};
  if (outputOption->count() > 0) options.output = output;
  if (maxMovesOption->count() > 0) options.maxMoves = maxMoves;
  if (svgOption->count() > 0) options.svg = svg;
  const bool standardInput =
      std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end();
  // A "-" given twice is refused here as well, as the list then holds two entries.
  if (standardInput && options.inputs.size() > 1) {
    return {Parsed::UsageError, "\"-\" (standard input) takes no other INPUT"};
  }
  if (standardInput) {
    // The list holds just the "-" at this point, so front() is that entry. From here on the input
    // is named by kStandardInput, which is what the converter is asked to open.
    options.inputs.front() = kStandardInput;
    // An -o on the command line stands: "-o a.nc -" still writes to a.nc.
    if (!options.output) options.output = "-";
  }
  // Covers "-o -" too, so standard output takes the program of one drawing at most.
  if (options.output && options.inputs.size() > 1) return {Parsed::UsageError, "-o FILE takes a single INPUT"};
  // Only the trailing "/" marks a directory, and the disk is not looked at: with two INPUTs
  // "pics/" passes and "pics" is refused, even where pics is a directory. With one INPUT either
  // form goes through.
  if (options.svg && options.inputs.size() > 1 && !options.svg->ends_with('/')) {
    return {Parsed::UsageError, "--svg FILE takes a single INPUT; give --svg DIR/ for several"};
  }
  return {Parsed::Run, {}};
}

}  // namespace dxfcut::cli
