/*
 * Passes screen lines on and, while recording, keeps one tag per line and one line number per
 * problem. A problem may be noted before or after its line is shown: NoteProblem looks back over
 * the last two texts, and otherwise leaves the message pending for the next AddLogLine. Start must
 * come first, as nothing is recorded until then.
 */
#include "log/screen_tags.h"

namespace dxfcut {

void ScreenTags::Start() {
  recording_ = true;
  lines_.clear();
  problemLines_.clear();
  pending_ = -1;
}

void ScreenTags::AddLogLine(const std::string& text) {
  screen_.AddLogLine(text);
  if (!recording_) return;
  const long line = static_cast<long>(lines_.size());
  lines_.emplace_back();
  recent_[lines_.size() % 2].assign(text);
  // Only this one line may claim the pending problem; whether or not it matches, the wait ends
  // here. The index is in range because NoteProblem has already grown problemLines_.
  if (pending_ >= 0 && text == pendingText_) problemLines_[static_cast<std::size_t>(pending_)] = line;
  pending_ = -1;
}

void ScreenTags::TagLast(std::uint32_t entity, bool contour) {
  if (recording_ && !lines_.empty()) lines_.back() = {entity, contour};
}

void ScreenTags::NoteProblem(std::size_t index, const std::string& message) {
  if (!recording_) return;
  if (problemLines_.size() <= index) problemLines_.resize(index + 1, -1);
  const long count = static_cast<long>(lines_.size());
  for (long back = 1; back <= 2 && back <= count; ++back) {
    if (recent_[static_cast<std::size_t>(count - back + 1) % 2] == message) {
      problemLines_[index] = count - back;
      return;
    }
  }
  pending_ = static_cast<long>(index);
  pendingText_ = message;
}

}  // namespace dxfcut
