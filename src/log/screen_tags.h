// Which entity each line of the on-screen log is about, and which line shows
// each problem, as the stages say while they list: the window joins its log
// and its picture through these. Recording changes no line and no box.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "log/ui.h"

namespace dxfcut {

// An entity's index in its drawing (EntityId); kUntagged for none.
inline constexpr std::uint32_t kUntagged = 0xFFFFFFFFu;

struct ScreenLineTag {
  // The listing's entity (a record of the main program, an INSERT for all of
  // its block); kUntagged for a line about no entity.
  std::uint32_t entity = kUntagged;
  // The line sums up the contour that entity starts, up to the next contour.
  bool contour = false;
};

// A screen that passes everything to another and, while recording, keeps a
// tag for every line, counted from Start.
class ScreenTags final : public Ui {
 public:
  explicit ScreenTags(Ui& screen) : screen_(screen) {}

  // Forgets what was recorded and records the lines from here on.
  void Start();
  void Stop() { recording_ = false; }

  void AddLogLine(const std::string& text) override;
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    screen_.MessageBox(text, caption, type);
  }
  bool Shows() const override { return screen_.Shows(); }

  // The last line is about entity.
  void TagLast(std::uint32_t entity, bool contour);
  // Problem index is added with message: its line is one of the last two
  // lines or the next one showing that text, when any does.
  void NoteProblem(std::size_t index, const std::string& message);

  const std::vector<ScreenLineTag>& lines() const { return lines_; }
  // By problem index: the line showing it, or -1.
  const std::vector<long>& problemLines() const { return problemLines_; }

 private:
  Ui& screen_;
  bool recording_ = false;
  std::vector<ScreenLineTag> lines_;
  std::vector<long> problemLines_;
  // The texts of the last two lines, newest at recent_[lines_.size() % 2].
  std::array<std::string, 2> recent_;
  long pending_ = -1;  // a problem whose line may come next
  std::string pendingText_;
};

}  // namespace dxfcut
