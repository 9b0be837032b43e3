// SPDX-License-Identifier: MIT
// A Ui that records what the operator would have seen.
#pragma once

#include <string>
#include <vector>

#include "log/ui.h"

namespace dxfcut::test {

struct Box {
  std::string text;
  std::string caption;
  unsigned type = 0;
  bool operator==(const Box&) const = default;
};

class RecordingUi : public Ui {
 public:
  RecordingUi() = default;
  RecordingUi(const RecordingUi&) = delete;
  RecordingUi& operator=(const RecordingUi&) = delete;

  void AddLogLine(const std::string& text) override {
    lines.push_back(text);
    events.push_back(text);
  }
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    boxes.push_back({text, caption, type});
    events.push_back("[" + caption + "] " + text);
  }

  std::vector<std::string> lines;
  std::vector<Box> boxes;
  std::vector<std::string> events;  // lines and boxes in the order shown
};

}  // namespace dxfcut::test
