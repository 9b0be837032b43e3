// SPDX-License-Identifier: MIT
#include "log/screen_tags.h"

namespace dxfcut {

void ScreenTags::Start() {
  recording_ = true;
  lines_.clear();
  problemLines_.clear();
}

void ScreenTags::AddLogLine(const std::string& text) {
  screen_.AddLogLine(text);
  if (recording_) lines_.emplace_back();
}

void ScreenTags::TagLast(std::uint32_t entity, bool contour) {
  if (recording_ && !lines_.empty()) lines_.back() = {entity, contour};
}

void ScreenTags::LinkLast(std::size_t problem) {
  if (!recording_ || lines_.empty()) return;
  if (problemLines_.size() <= problem) problemLines_.resize(problem + 1, -1);
  problemLines_[problem] = static_cast<long>(lines_.size()) - 1;
}

}  // namespace dxfcut
