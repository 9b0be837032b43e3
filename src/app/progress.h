// SPDX-License-Identifier: MIT
// Progress reports and cancelling of a command. They travel through the seams
// a conversion already has (the input stream, the screen, the output stream),
// so no stage of the core needs to know of them, and a run without a progress
// callback goes exactly as before.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

#include "log/ui.h"

namespace dxfcut {

// The stages of a command, as its progress reports name them.
enum class Phase { Reading, Building, Checking, Saving };

// Told how far a command is in its phase, from 0 to 1, every so often; false
// cancels the command. Called on the thread that runs the command.
using Progress = std::function<bool(Phase phase, double fraction)>;

class ProgressOutBuf;

// The progress of one command: asks the callback, and remembers a refusal.
class ProgressTicket {
 public:
  explicit ProgressTicket(const Progress& progress) : progress_(progress) {}

  // False once the command is cancelled, now or before.
  bool Report(Phase phase, double fraction);
  bool cancelled() const { return cancelled_; }

  // The log whose text is passed on before each report, so that all it was
  // given before a cancel is kept and nothing after; null: none.
  void PassOnFirst(ProgressOutBuf* log) { log_ = log; }

 private:
  const Progress& progress_;
  ProgressOutBuf* log_ = nullptr;
  bool cancelled_ = false;
};

// Reads another stream buffer in slices, reporting the Reading phase by bytes
// of total (0: unknown); once cancelled the input ends, as a file cut short would.
class ProgressInBuf : public std::streambuf {
 public:
  ProgressInBuf(std::streambuf& source, std::uintmax_t total, ProgressTicket& ticket)
      : source_(source), total_(total), ticket_(ticket) {}

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* text, std::streamsize count) override;

 private:
  // Reads up to count bytes from the source, at most one slice, after a report.
  std::streamsize ReadSlice(char* text, std::streamsize count);

  std::streambuf& source_;
  std::uintmax_t total_;
  ProgressTicket& ticket_;
  std::uintmax_t read_ = 0;
  std::array<char, 4096> buffer_{};
};

// Passes text on to another stream buffer until the command is cancelled,
// then drops it, so that a stage stopped short logs nothing misleading; or,
// told how many lines to expect, reports the Saving phase by lines and fails
// once cancelled, which stops the writer.
class ProgressOutBuf : public std::streambuf {
 public:
  // atLineStart: whether the target's text so far ends a line.
  ProgressOutBuf(std::streambuf* target, ProgressTicket& ticket, bool atLineStart = true)
      : target_(target), ticket_(ticket), atLineStart_(atLineStart) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  ProgressOutBuf(const ProgressOutBuf&) = delete;
  ProgressOutBuf& operator=(const ProgressOutBuf&) = delete;
  ~ProgressOutBuf() override { Flush(); }

  void CountLines(std::uint64_t expectedLines) {
    countLines_ = true;
    expected_ = expectedLines;
  }
  // Whether the text passed on so far ends a line (or there is none).
  bool AtLineStart() const { return atLineStart_; }
  // Passes the buffered text on (drops it once cancelled).
  void PassOn() { (void)Flush(); }

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  // Passes the buffered text on; false when it is refused: cancelled while
  // counting, or the target failed.
  bool Flush();

  std::streambuf* target_;
  ProgressTicket& ticket_;
  bool countLines_ = false;
  std::uint64_t expected_ = 0;
  std::uint64_t lines_ = 0;
  std::uint64_t reportedAt_ = 0;
  bool atLineStart_;
  std::array<char, 8192> buffer_{};
};

// A run-log stream through a ProgressOutBuf: formatted as the stream it
// stands for, and failed as it is, so that stages skip the log as they would.
class ProgressLog : public std::ostream {
 public:
  ProgressLog(std::ostream& log, ProgressTicket& ticket, bool atLineStart);
  ~ProgressLog() override;
  ProgressLog(const ProgressLog&) = delete;
  ProgressLog& operator=(const ProgressLog&) = delete;
  // Passes on what is buffered; whether the log then ends a line.
  bool FlushAtLineStart();

 private:
  ProgressTicket& ticket_;
  ProgressOutBuf buf_;
};

// The screen of a command with progress: passes lines and boxes on until the
// command is cancelled; in the Building phase each listing line counts.
class ProgressScreen final : public Ui {
 public:
  ProgressScreen(Ui& screen, ProgressTicket& ticket) : screen_(screen), ticket_(ticket) {}

  // Counts the lines from now on as progress of phase, out of expectedLines.
  void CountLines(Phase phase, std::uint64_t expectedLines);

  void AddLogLine(const std::string& text) override;
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  bool Shows() const override { return screen_.Shows(); }

 private:
  Ui& screen_;
  ProgressTicket& ticket_;
  bool counting_ = false;
  Phase phase_ = Phase::Building;
  std::uint64_t expected_ = 0;
  std::uint64_t lines_ = 0;
};

}  // namespace dxfcut
