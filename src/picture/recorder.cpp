// SPDX-License-Identifier: MIT
#include "picture/recorder.h"

namespace dxfcut {

// Events other than moves are handed on and leave no trace here; without a forward sink they end
// here.
void PictureRecorder::ProgramStart() {
  if (forward_ != nullptr) forward_->ProgramStart();
}

void PictureRecorder::BlockStart(const Insert& insert) {
  if (forward_ != nullptr) forward_->BlockStart(insert);
}

void PictureRecorder::BlockEnd() {
  if (forward_ != nullptr) forward_->BlockEnd();
}

void PictureRecorder::ToolChange(bool cutting) {
  if (forward_ != nullptr) forward_->ToolChange(cutting);
}

void PictureRecorder::ContourStart(const PlannedContour& contour, std::uint32_t index) {
  if (forward_ != nullptr) forward_->ContourStart(contour, index);
}

void PictureRecorder::ContourEnd(const PlannedContour& contour, std::uint32_t index) {
  if (forward_ != nullptr) forward_->ContourEnd(contour, index);
}

void PictureRecorder::Dwell(double seconds) {
  if (forward_ != nullptr) forward_->Dwell(seconds);
}

void PictureRecorder::ToolHeight(double z) {
  if (forward_ != nullptr) forward_->ToolHeight(z);
}

void PictureRecorder::CutterCompensation(Compensation side, double diameter) {
  if (forward_ != nullptr) forward_->CutterCompensation(side, diameter);
}

void PictureRecorder::Moved(const Move& move) {
  // The line is asked for after the G-code sink wrote the move.
  if (forward_ != nullptr) forward_->Moved(move);
  // Moves are kept in the order they arrive, and their position here becomes the path index in the
  // picture. Asking before forwarding would give the number of an earlier line. Without a line
  // function the number is 0, which is no line, as the file counts from 1.
  moves_.push_back({move, lineOfMove_ ? lineOfMove_() : 0});
}

void PictureRecorder::ProgramEnd() {
  if (forward_ != nullptr) forward_->ProgramEnd();
}

// With no sink behind it the recorder never asks for a stop.
bool PictureRecorder::Stopped() const { return forward_ != nullptr && forward_->Stopped(); }

}  // namespace dxfcut
