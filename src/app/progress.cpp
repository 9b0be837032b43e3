// SPDX-License-Identifier: MIT
#include "app/progress.h"

#include <algorithm>
#include <cstring>

namespace dxfcut {

namespace {

// Bytes read between two reports of the Reading phase: small enough that a
// cancel is felt at once, large enough that the reader's chunks stay large.
constexpr std::streamsize kReadSlice = 256 * 1024;
// Lines between two reports of a counted phase.
constexpr std::uint64_t kReportLines = 1024;

// A total of 0 means unknown and gives 0; a count past the total, such as 1200 lines of 1000
// expected, is held at 1.
double Fraction(std::uintmax_t done, std::uintmax_t total) {
  if (total == 0) return 0.0;
  return std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
}

}  // namespace

bool ProgressTicket::Report(Phase phase, double fraction) {
  if (log_ != nullptr) log_->PassOn();
  // A refusal sticks: once cancelled_ is set the callback is not asked again. An empty callback
  // counts as consent.
  if (!cancelled_ && progress_ && !progress_(phase, fraction)) cancelled_ = true;
  return !cancelled_;
}

std::streamsize ProgressInBuf::ReadSlice(char* text, std::streamsize count) {
  // Returning 0 makes a cancel look like the end of the source to both underflow and xsgetn.
  if (!ticket_.Report(Phase::Reading, Fraction(read_, total_))) return 0;
  const std::streamsize got = source_.sgetn(text, std::min(count, kReadSlice));
  if (got > 0) read_ += static_cast<std::uintmax_t>(got);
  return got;
}

ProgressInBuf::int_type ProgressInBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::streamsize got = ReadSlice(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  if (got <= 0) return traits_type::eof();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return traits_type::to_int_type(*gptr());
}

std::streamsize ProgressInBuf::xsgetn(char* text, std::streamsize count) {
  // What underflow buffered goes first; the rest straight from the source.
  std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
  if (done > 0) {
    std::memcpy(text, gptr(), static_cast<std::size_t>(done));
    gbump(static_cast<int>(done));
  }
  // Runs only once the buffered bytes are used up, so the order holds. A request of 1 MiB takes at
  // least four slices, with a report and a chance to cancel before each.
  while (done < count) {
    const std::streamsize got = ReadSlice(text + done, count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

bool ProgressOutBuf::Flush() {
  const char* begin = pbase();
  const std::streamsize length = pptr() - pbase();
  // Emptied before the text is passed on: setp moves only the pointers, so begin stays readable,
  // and refused text is not tried again.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  if (length == 0) return !(countLines_ && ticket_.cancelled());
  if (countLines_) {
    lines_ += static_cast<std::uint64_t>(std::count(begin, begin + length, '\n'));
    // One flush can bring many lines, so the distance from the last report decides: at 400 lines a
    // flush, reports come at 1200 and 2400.
    if (lines_ - reportedAt_ >= kReportLines) {
      reportedAt_ = lines_;
      ticket_.Report(Phase::Saving, Fraction(lines_, expected_));
    }
    if (ticket_.cancelled()) return false;
  } else if (ticket_.cancelled()) {
    return true;  // dropped
  }
  if (target_ == nullptr || target_->sputn(begin, length) != length) return false;
  atLineStart_ = begin[length - 1] == '\n';
  return true;
}

ProgressOutBuf::int_type ProgressOutBuf::overflow(int_type ch) {
  if (!Flush()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int ProgressOutBuf::sync() {
  if (!Flush()) return -1;
  if (ticket_.cancelled() || target_ == nullptr) return 0;
  return target_->pubsync();
}

ProgressLog::ProgressLog(std::ostream& log, ProgressTicket& ticket, bool atLineStart)
    : std::ostream(nullptr), ticket_(ticket), buf_(log.rdbuf(), ticket, atLineStart) {
  // buf_ does not exist yet while the base is built, hence the null there. Setting the buffer
  // clears the stream's state, so a failure has to be set after it.
  rdbuf(&buf_);
  copyfmt(log);
  if (log.fail() || log.rdbuf() == nullptr) {
    setstate(std::ios::badbit);
  } else {
    ticket_.PassOnFirst(&buf_);
  }
}

// The ticket must forget the buffer, or a later report would use a destroyed one. Text still held
// goes out when buf_ is destroyed, after this body.
ProgressLog::~ProgressLog() { ticket_.PassOnFirst(nullptr); }

bool ProgressLog::FlushAtLineStart() {
  // atLineStart_ follows only text already passed on, so the flush comes first.
  flush();
  return buf_.AtLineStart();
}

void ProgressScreen::CountLines(Phase phase, std::uint64_t expectedLines) {
  counting_ = true;
  phase_ = phase;
  expected_ = expectedLines;
  lines_ = 0;
  ticket_.Report(phase_, 0.0);
}

void ProgressScreen::AddLogLine(const std::string& text) {
  if (ticket_.cancelled()) return;
  screen_.AddLogLine(text);
  // Lines before CountLines are not counted. With 4096 expected, the 1024th line reports 0.25.
  if (counting_ && ++lines_ % kReportLines == 0) ticket_.Report(phase_, Fraction(lines_, expected_));
}

void ProgressScreen::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  if (!ticket_.cancelled()) screen_.MessageBox(text, caption, type);
}

}  // namespace dxfcut
