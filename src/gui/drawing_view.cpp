// SPDX-License-Identifier: MIT
#include "gui/drawing_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "gui/marker_clusters.h"
#include "gui/problem_list.h"
#include "gui/text_codec.h"

namespace dxfcut {

namespace {

// Blank pixels kept around the fitted drawing, for the scale bar and the extents.
constexpr double kFitMargin = 28.0;
// A press that moves the pointer less than this is a click, not a pan.
constexpr double kClickSlop = 3.0;
// How near the pointer a path or problem is hit (pixels).
constexpr double kReach = 5.0;
// Zoom limits, as multiples of the fitted scale.
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 1e5;
// The moves are a pixel wide whatever the picture's widths: Qt draws such
// lines directly and far faster (25 times at 10^5 moves) than wider ones,
// whose outlines it fills.
constexpr double kLineWidth = 1.0;
// Moves in one piece of a layer.
constexpr int kPieceMoves = 200;
// Wide pens follow arcs in chords of this angle (radians).
constexpr double kChordAngle = std::numbers::pi / 12;
// More problems than this in view go without their numbers.
constexpr std::size_t kMaxLabels = 400;
// Pixels between the markers of two clusters, beyond their rings: room for a count.
constexpr double kClusterGap = 16.0;
// Pixels of the frame a focused view has.
constexpr int kFocusFrame = 2;
// A click on a cluster zooms in by this.
constexpr double kClusterZoom = 4.0;
// Marker radii (pixels): the picture's size at the current zoom, within these.
constexpr double kMinMarker = 4.0;
constexpr double kMaxMarker = 10.0;

// Takes the colour as 0xRRGGBB: 0x3060c0 gives red 48, green 96 and blue 192. Higher bits are
// ignored, so opacity comes from alpha alone.
QColor Colour(std::uint32_t rgb, int alpha = 255) {
  return QColor(static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff), static_cast<int>(rgb & 0xff),
                alpha);
}

// A cosmetic pen keeps its width in pixels under any transform, so zooming does not thicken the
// lines. Dashes need the flat cap: a round one adds half a pen width at each end, which would
// shrink the gap of 4 widths to 3.
QPen CosmeticPen(const QColor& colour, double width, bool dashed = false) {
  QPen pen(colour, width);
  pen.setCosmetic(true);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  if (dashed) {
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({6.0, 4.0});
  }
  return pen;
}

constexpr double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// The path in drawing coordinates; Qt's arcs turn the other way in Y-up
// coordinates, hence the negated angles.
void AddPath(QPainterPath& out, const PicturePath& path) {
  // Each path opens a subpath of its own, so moves that do not join end to end get no line between
  // them.
  out.moveTo(path.from.x, path.from.y);
  if (!path.arc) {
    out.lineTo(path.to.x, path.to.y);
    return;
  }
  const ArcAngles arc = AnglesOf(path);
  const QRectF box(path.centre.x - arc.radius, path.centre.y - arc.radius, 2 * arc.radius, 2 * arc.radius);
  // A quarter turn counter-clockwise from the circle's right side has start 0 and sweep pi/2,
  // passed as 0 and -90. Qt takes y as the centre minus radius times sine, so the arc ends at
  // centre.y + radius, the top in Y-up coordinates.
  out.arcTo(box, -Degrees(arc.start), -Degrees(arc.sweep));
}

}  // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("drawingView"));
  setFocusPolicy(Qt::StrongFocus);
  // Qt then does not clear the widget before a paint, so Render must cover every pixel itself; its
  // fillRect does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 120);
  decode_ = [](const std::string& text) { return DecodeWindows1252(text); };
}

void DrawingView::SetPicture(std::shared_ptr<const ConversionPicture> picture) {
  picture_ = std::move(picture);
  playback_ = -1;
  highlighted_.clear();
  highlightLayers_.clear();
  focusProblem_ = -1;
  BuildLayers();
  Fit();
}

void DrawingView::BuildLayers() {
  layers_.clear();
  if (!picture_) return;
  const Picture& picture = picture_->picture;
  const PictureStyles& s = picture.styles;
  // Halos first, under the moves; then travel, then the cuts by feed.
  Layer entry(CosmeticPen(Colour(s.entry.colour, 128), s.entry.width));
  Layer straight(CosmeticPen(Colour(s.arcAsStraight.colour, 128), s.arcAsStraight.width));
  Layer travel(CosmeticPen(Colour(s.travel.colour), kLineWidth, s.travel.dashed));
  std::vector<Layer> feeds;
  for (const FeedColour& feed : picture.feedColours) {
    feeds.emplace_back(CosmeticPen(Colour(feed.colour), kLineWidth, s.cut.dashed));
  }
  // The drawn line beside a kerf's cut: a thin pen, under the moves.
  Layer drawn(CosmeticPen(Colour(s.drawn.colour), 0.5 * kLineWidth));
  for (const DrawnContour& contour : picture.drawn) {
    for (const PicturePath& piece : contour.pieces) drawn.Add(piece);
  }
  for (const PicturePath& path : picture.paths) {
    if (path.markedEntry) entry.Add(path);
    if (path.markedArcAsStraight) straight.Add(path);
    if (!path.cut) {
      travel.Add(path);
    } else if (path.feedIndex >= 0 && static_cast<std::size_t>(path.feedIndex) < feeds.size()) {
      feeds[static_cast<std::size_t>(path.feedIndex)].Add(path);
    }
  }
  for (Layer* layer : {&drawn, &entry, &straight, &travel}) {
    if (!layer->pieces.empty() || !layer->lines.empty()) layers_.push_back(std::move(*layer));
  }
  for (Layer& layer : feeds) {
    if (!layer.pieces.empty() || !layer.lines.empty()) layers_.push_back(std::move(layer));
  }
  for (Layer& layer : layers_) layer.Finish();
}

// wide reads strokePen, so it must be initialised before pen takes it by move. A wide layer
// consists of separate lines, and a round cap would carry each of them half a pen width past its
// end, hence the flat cap.
DrawingView::Layer::Layer(QPen strokePen) : wide(strokePen.widthF() > kLineWidth), pen(std::move(strokePen)) {
  if (wide) pen.setCapStyle(Qt::FlatCap);
}

void DrawingView::Layer::Add(const PicturePath& path) {
  if (!wide) {
    if (pieces.empty() || pieces.back().elementCount() >= 2 * kPieceMoves) {
      pieces.emplace_back();
      pieceMoves.push_back(moves.size());
    }
    moves.push_back(path.moveIndex);
    AddPath(pieces.back(), path);
    return;
  }
  if (lines.empty() || lines.back().size() >= kPieceMoves) {
    lines.emplace_back();
    pieceMoves.push_back(moves.size());
  }
  moves.push_back(path.moveIndex);
  QVector<QLineF>& out = lines.back();
  if (!path.arc) {
    out.append(QLineF(path.from.x, path.from.y, path.to.x, path.to.y));
    return;
  }
  const ArcAngles arc = AnglesOf(path);
  const int chords = std::max(1, static_cast<int>(std::ceil(std::abs(arc.sweep) / kChordAngle)));
  QPointF from(path.from.x, path.from.y);
  for (int i = 1; i <= chords; ++i) {
    const double a = arc.start + arc.sweep * i / chords;
    const QPointF to(path.centre.x + arc.radius * std::cos(a), path.centre.y + arc.radius * std::sin(a));
    out.append(QLineF(from, to));
    from = to;
  }
}

void DrawingView::Layer::Finish() {
  bounds.clear();
  // The box of the control points is quicker to get than the exact bounds of the curves. It may be
  // larger than the piece but not smaller, so culling by it loses nothing visible.
  for (const QPainterPath& piece : pieces) bounds.push_back(piece.controlPointRect());
  for (const QVector<QLineF>& piece : lines) {
    QRectF box;
    // The first line replaces the null box, so the origin is not drawn into the bounds.
    // normalized() is needed for lines running towards smaller x or y, whose rectangle would
    // otherwise have a negative width or height.
    for (const QLineF& line : piece) box |= QRectF(line.p1(), line.p2()).normalized();
    bounds.push_back(box);
  }
}

void DrawingView::SetHighlight(std::vector<int> paths) {
  highlighted_ = std::move(paths);
  highlightLayers_.clear();
  if (picture_ && !highlighted_.empty()) {
    // A wide band with the move's own line, thin and dark, along its middle.
    Layer band(CosmeticPen(Colour(kSelectionColour), 7.0));
    Layer line(CosmeticPen(Colour(0x000000), kLineWidth));
    const std::vector<PicturePath>& all = picture_->picture.paths;
    for (const int index : highlighted_) {
      if (index < 0 || static_cast<std::size_t>(index) >= all.size()) continue;
      band.Add(all[static_cast<std::size_t>(index)]);
      line.Add(all[static_cast<std::size_t>(index)]);
    }
    band.Finish();
    line.Finish();
    highlightLayers_.push_back(std::move(band));
    highlightLayers_.push_back(std::move(line));
  }
  Invalidate();
  emit HighlightChanged(highlighted_);
}

void DrawingView::SetFocusProblem(int problem) {
  // The ring is part of the cached image, so a change of problem costs a full rendering; choosing
  // the same one again costs nothing. -1 means no ring.
  if (focusProblem_ == problem) return;
  focusProblem_ = problem;
  Invalidate();
}

double DrawingView::fittedScale() const {
  // The result must stay above zero, because ToDrawing and PathAt divide by the scale; without a
  // drawing to measure it is 1.
  if (!picture_ || picture_->picture.extents.empty) return 1.0;
  const PictureBox& box = picture_->picture.extents;
  const double span = PictureSpan(box);
  // A drawing with no width (or height) fits by its other side.
  const double w = std::max(box.maxX - box.minX, span * 1e-3);
  const double h = std::max(box.maxY - box.minY, span * 1e-3);
  const double sx = std::max(1.0, width() - 2 * kFitMargin) / w;
  const double sy = std::max(1.0, height() - 2 * kFitMargin) / h;
  // The smaller scale lets both sides fit. A drawing of 200 by 100 in a widget of 456 by 356
  // pixels gives 400 / 200 = 2 and 300 / 100 = 3, so 2 is used. The lower limit of one pixel above
  // covers widgets smaller than their margins.
  return std::min(sx, sy);
}

void DrawingView::Fit() {
  // While this is set, a resize fits the drawing again. Zooming, panning and CentreOn clear it, so
  // a view the user has chosen survives a resize.
  fitted_ = true;
  scale_ = fittedScale();
  if (picture_ && !picture_->picture.extents.empty) {
    const PictureBox& box = picture_->picture.extents;
    const double cx = 0.5 * (box.minX + box.maxX);
    const double cy = 0.5 * (box.minY + box.maxY);
    // origin_ is the pixel at which the drawing's (0, 0) lies; y is added because drawing Y goes
    // up and pixels go down. With x from 0 to 200 at scale 2 and a width of 456, it is 228 - 200 =
    // 28, exactly the margin.
    origin_ = QPointF(0.5 * width() - cx * scale_, 0.5 * height() + cy * scale_);
  } else {
    origin_ = QPointF(0.5 * width(), 0.5 * height());
  }
  Invalidate();
}

void DrawingView::CentreOn(PathPoint at, double zoom) {
  fitted_ = false;
  // zoom is a multiple of the fitted scale and acts as a minimum: with zoom 4, a fitted view goes
  // to 4 times, while one already at 6 times stays there and is only moved.
  scale_ = std::max(scale_, zoom * fittedScale());
  origin_ = QPointF(0.5 * width() - at.x * scale_, 0.5 * height() + at.y * scale_);
  Invalidate();
}

void DrawingView::ZoomAt(QPointF pixel, double factor) {
  const double fitted = fittedScale();
  // The limits follow the fitted scale, so large and small drawings have the same zoom range. At a
  // limit the scale does not change, and the return below leaves the position and fitted_ alone
  // too.
  const double scale = std::clamp(scale_ * factor, kMinZoom * fitted, kMaxZoom * fitted);
  if (scale == scale_) return;
  // Must be read before scale_ and origin_ change, so that the same drawing point can be put back
  // under the pixel. With origin 0, scale 2 and pixel 100 it is 50; at scale 3 the origin becomes
  // 100 - 150 = -50, and 50 * 3 - 50 is 100 again.
  const PathPoint at = ToDrawing(pixel);
  fitted_ = false;
  scale_ = scale;
  origin_ = QPointF(pixel.x() - at.x * scale_, pixel.y() + at.y * scale_);
  Invalidate();
}

void DrawingView::PanBy(QPointF pixels) {
  fitted_ = false;
  origin_ += pixels;
  update();  // the cache stays valid while it covers the widget
}

// ToDrawing is the inverse of this, and ViewTransform is the same mapping as a matrix. All three
// must change together, or markers and clicks would no longer match the drawn moves.
QPointF DrawingView::ToScreen(PathPoint at) const { return {origin_.x() + at.x * scale_, origin_.y() - at.y * scale_}; }

PathPoint DrawingView::ToDrawing(QPointF pixel) const {
  return {(pixel.x() - origin_.x()) / scale_, (origin_.y() - pixel.y()) / scale_};
}

QTransform DrawingView::ViewTransform() const {
  return QTransform(scale_, 0.0, 0.0, -scale_, origin_.x(), origin_.y());
}

double DrawingView::MarkerPixels() const {
  const double size = picture_ ? picture_->picture.markerSize * scale_ : kMinMarker;
  // A marker size of 2 at scale 3 is 6 pixels; at scale 1 it would be 2 and is raised to 4.
  // Drawing, hit testing and the focus ring all use this value, so what is seen is also what can
  // be clicked.
  return std::clamp(size, kMinMarker, kMaxMarker);
}

int DrawingView::ProblemAt(QPointF pixel) const {
  if (!picture_) return -1;
  const double reach = MarkerPixels() + kReach;
  int best = -1;
  double bestDistance = reach;
  for (const PictureMarker& m : picture_->picture.markers) {
    if (m.kind != MarkerKind::Problem && m.kind != MarkerKind::Note) continue;
    const QPointF at = ToScreen(m.at);
    const double distance = std::hypot(at.x() - pixel.x(), at.y() - pixel.y());
    // Distances are in pixels, so the reach does not depend on the zoom. On a tie the later marker
    // wins, which is also the one drawn on top. The result is the problem's index, not the
    // marker's.
    if (distance <= bestDistance) {
      best = m.problemIndex;
      bestDistance = distance;
    }
  }
  return best;
}

std::optional<PathPoint> DrawingView::ClusterAt(QPointF pixel) const {
  if (!picture_ || !cacheValid_) return std::nullopt;
  const double reach = MarkerPixels() + 2.0 + kReach;
  std::optional<PathPoint> best;
  double bestDistance = reach;
  for (const PathPoint& at : clusters_) {
    const QPointF shown = ToScreen(at);
    const double distance = std::hypot(shown.x() - pixel.x(), shown.y() - pixel.y());
    if (distance <= bestDistance) {
      best = at;
      bestDistance = distance;
    }
  }
  return best;
}

int DrawingView::PathAt(QPointF pixel) const {
  if (!picture_) return -1;
  // The reach is converted to drawing units: 5 pixels at scale 2 are 2.5 units, so a move is
  // equally easy to hit at every zoom.
  return NearestPath(picture_->picture, ToDrawing(pixel), kReach / scale_);
}

void DrawingView::Invalidate() {
  // Nothing is rendered here. update() only schedules a paint, so several changes in a row share
  // one rendering of the image.
  cacheValid_ = false;
  update();
}

bool DrawingView::CacheCovers() const {
  if (!cacheValid_ || cacheScale_ != scale_) return false;
  // The image moves along with origin_. For a widget 400 wide it starts at -100 and is 600 wide; a
  // pan of 70 to the right puts it at -30 and still covers, one of 110 puts it at 10 and leaves a
  // strip bare. The scale has to match exactly, since the image is not stretched.
  const QPointF at = cacheTopLeft_ + (origin_ - cacheOrigin_);
  // The image counts device pixels while the widget counts logical ones, so the size is divided by
  // the ratio before they are compared.
  const QSizeF size = QSizeF(cache_.size()) / cache_.devicePixelRatio();
  return at.x() <= 0.0 && at.y() <= 0.0 && at.x() + size.width() >= width() && at.y() + size.height() >= height();
}

void DrawingView::RenderCache() {
  // A quarter of the widget beyond each side: most pans stay within it.
  const double marginX = std::ceil(0.25 * width());
  const double marginY = std::ceil(0.25 * height());
  const qreal ratio = devicePixelRatioF();
  const QSize size(static_cast<int>(std::ceil((width() + 2 * marginX) * ratio)),
                   static_cast<int>(std::ceil((height() + 2 * marginY) * ratio)));
  // The image is reallocated only when its size changes, so repeated zooming reuses the memory.
  // The fill below then has to wipe the old contents.
  if (cache_.size() != size) cache_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  cache_.setDevicePixelRatio(ratio);
  cache_.fill(Colour(picture_ ? picture_->picture.styles.background : 0xffffff));
  cacheTopLeft_ = QPointF(-marginX, -marginY);
  cacheOrigin_ = origin_;
  cacheScale_ = scale_;
  QPainter painter(&cache_);
  // Puts the painter's (0, 0) at the widget's corner inside the larger image, so DrawPicture can
  // use the pixel coordinates that ToScreen returns.
  painter.translate(-cacheTopLeft_);
  DrawPicture(painter);
  cacheValid_ = true;
}

void DrawingView::DrawPicture(QPainter& painter) const {
  if (!picture_) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QTransform base = painter.transform();
  // What the painter covers, in drawing coordinates, with room for the widest pen.
  const QRectF device =
      base.inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height()) /
                                                        painter.device()->devicePixelRatioF()));
  const double room = 8.0 / scale_;
  const PathPoint a = ToDrawing(device.topLeft());
  const PathPoint b = ToDrawing(device.bottomRight());
  const double left = std::min(a.x, b.x) - room;
  const double right = std::max(a.x, b.x) + room;
  const double bottom = std::min(a.y, b.y) - room;
  const double top = std::max(a.y, b.y) + room;
  painter.setTransform(ViewTransform() * base);
  painter.setBrush(Qt::NoBrush);
  for (const std::vector<Layer>* layers : {&layers_, &highlightLayers_}) {
    const bool played = playback_ >= 0 && layers == &layers_;
    for (const Layer& layer : *layers) {
      painter.setPen(layer.pen);
      // Bands and halos have soft edges of their own: unsmoothed, they take half the time.
      painter.setRenderHint(QPainter::Antialiasing, !layer.wide);
      for (std::size_t i = 0; i < layer.bounds.size(); ++i) {
        // A straight piece has no height (or width): compared by hand, not by QRectF::intersects.
        const QRectF& box = layer.bounds[i];
        if (box.left() > right || box.right() < left || box.top() > top || box.bottom() < bottom) continue;
        if (played && i < layer.pieceMoves.size()) {
          // A piece's paths are in program order: its first and last tell how far play-back has come.
          const std::size_t end = i + 1 < layer.pieceMoves.size() ? layer.pieceMoves[i + 1] : layer.moves.size();
          if (layer.moves[layer.pieceMoves[i]] >= playback_) continue;
          if (layer.moves[end - 1] >= playback_) {
            DrawPlayedPart(painter, layer, i);
            continue;
          }
        }
        if (layer.wide) {
          painter.drawLines(layer.lines[i]);
        } else {
          painter.drawPath(layer.pieces[i]);
        }
      }
    }
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setTransform(base);
  DrawMarkers(painter, device);
  DrawFocus(painter);
}

void DrawingView::DrawPlayedPart(QPainter& painter, const Layer& layer, std::size_t piece) const {
  const std::size_t end = piece + 1 < layer.pieceMoves.size() ? layer.pieceMoves[piece + 1] : layer.moves.size();
  Layer part(layer.pen);
  const std::vector<PicturePath>& paths = picture_->picture.paths;
  for (std::size_t k = layer.pieceMoves[piece]; k < end && layer.moves[k] < playback_; ++k) {
    part.Add(paths[static_cast<std::size_t>(layer.moves[k])]);
  }
  for (const QPainterPath& p : part.pieces) painter.drawPath(p);
  for (const QVector<QLineF>& l : part.lines) painter.drawLines(l);
}

void DrawingView::SetPlayback(int moves) {
  const int count = picture_ ? static_cast<int>(picture_->picture.paths.size()) : 0;
  const int wanted = moves < 0 ? -1 : std::min(moves, count);
  if (wanted == playback_) return;
  playback_ = wanted;
  Invalidate();
}

PathPoint DrawingView::ToolAt(int moves) const {
  if (!picture_ || picture_->picture.paths.empty()) return {};
  const std::vector<PicturePath>& paths = picture_->picture.paths;
  if (moves <= 0) return paths.front().from;
  return paths[static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(moves), paths.size()) - 1)].to;
}

void DrawingView::DrawTool(QPainter& painter) const {
  if (playback_ < 0 || !picture_ || picture_->picture.paths.empty()) return;
  // A cross hair in a ring: where the tool stands.
  const QPointF at = ToScreen(ToolAt(playback_));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(QColor(Colour(kToolColour, 90)));
  painter.setPen(CosmeticPen(Colour(kToolColour), 2.0));
  painter.drawEllipse(at, 7.0, 7.0);
  painter.drawLine(at - QPointF(11, 0), at + QPointF(11, 0));
  painter.drawLine(at - QPointF(0, 11), at + QPointF(0, 11));
}

void DrawingView::ShowProblem(int problem) {
  if (!picture_) return;
  const Picture& picture = picture_->picture;
  std::vector<PathPoint> places;
  for (const PictureMarker& m : picture.markers) {
    if ((m.kind == MarkerKind::Problem || m.kind == MarkerKind::Note) && m.problemIndex == problem) places.push_back(m.at);
  }
  if (places.empty()) return;
  const PathPoint at = places.front();
  // Half the side of the square to show: the nearest move with as much room
  // again beyond it, the other place, and a few markers' room at least.
  double half = 3.0 * picture.markerSize;
  const int nearest = NearestPath(picture, at, std::numeric_limits<double>::infinity());
  if (nearest >= 0) {
    const double distance = DistanceToPath(picture.paths[static_cast<std::size_t>(nearest)], at);
    if (std::isfinite(distance)) half = std::max(half, 2.0 * distance);
  }
  for (const PathPoint& other : places) half = std::max(half, 1.25 * std::hypot(other.x - at.x, other.y - at.y));
  const double side = std::max(1.0, std::min(width(), height()) - 2 * kFitMargin);
  // Never farther out than the whole drawing, nor nearer in than the zoom allows.
  const double fitted = fittedScale();
  const double scale = half > 0.0 ? side / (2.0 * half) : kMaxZoom * fitted;
  fitted_ = false;
  scale_ = std::clamp(scale, fitted, kMaxZoom * fitted);
  origin_ = QPointF(0.5 * width() - at.x * scale_, 0.5 * height() + at.y * scale_);
  Invalidate();
}

void DrawingView::DrawFocus(QPainter& painter) const {
  if (focusProblem_ < 0) return;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(CosmeticPen(Colour(kSelectionColour), 3.0));
  const double ring = MarkerPixels() + 4.0;
  // The loop goes on after a match because a gap has two markers and both get a ring. picture_ is
  // not null here, as DrawPicture returns early without one.
  for (const PictureMarker& m : picture_->picture.markers) {
    if ((m.kind == MarkerKind::Problem || m.kind == MarkerKind::Note) && m.problemIndex == focusProblem_) {
      painter.drawEllipse(ToScreen(m.at), ring, ring);
    }
  }
}

DrawingView::Sprite DrawingView::MakeSprite(const QColor& colour, double radius, double ring, qreal ratio) {
  // The extra pixel leaves room for the smoothed edge. With radius 6, ring 2 and ratio 2, half is
  // 9 and the image 36 device pixels wide; the centre stays in logical pixels, the units in which
  // the stamp is placed.
  const double half = radius + ring + 1.0;
  const int pixels = static_cast<int>(std::ceil(2.0 * half * ratio));
  Sprite sprite;
  sprite.image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  sprite.image.setDevicePixelRatio(ratio);
  sprite.image.fill(Qt::transparent);
  sprite.centre = QPointF(half, half);
  QPainter painter(&sprite.image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // A ring width of 0 asks for a filled disc. Otherwise the outline is centred on the radius and
  // the middle stays transparent, so the move below shows through.
  if (ring > 0.0) {
    painter.setPen(QPen(colour, ring));
    painter.setBrush(Qt::NoBrush);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
  }
  painter.drawEllipse(sprite.centre, radius, radius);
  return sprite;
}

// Long on purpose: one pass over the markers gathers every kind's paths and
// stamps, which are then painted kind by kind; apart, the pieces would pass
// six collections between them.
void DrawingView::DrawMarkers(QPainter& painter, const QRectF& visible) const {
  const Picture& picture = picture_->picture;
  const PictureStyles& s = picture.styles;
  const double size = MarkerPixels();
  // Markers out of the painted area are left out; a marker reaches this far.
  const QRectF reach = visible.adjusted(-3 * kMaxMarker, -3 * kMaxMarker, 3 * kMaxMarker, 3 * kMaxMarker);

  // The arrows keep their size on screen, as the markers do.
  const double arrow = std::clamp(picture.arrowSize * scale_, 2.0 * kMinMarker, 2.0 * kMaxMarker);
  const double half = 0.5 * arrow;
  const double wing = 0.35 * arrow;
  QPainterPath arrows;
  QPainterPath problemGaps;
  QPainterPath noteGaps;
  // Each kind of round marker is drawn once and stamped at every place:
  // drawing 10^5 rings one by one takes seconds.
  const qreal ratio = painter.device()->devicePixelRatioF();
  const Sprite start = MakeSprite(Colour(s.start.colour), 0.7 * size, 0.0, ratio);
  const Sprite entry = MakeSprite(Colour(s.entry.colour), 0.6 * size, s.start.width, ratio);
  const Sprite straight = MakeSprite(Colour(s.arcAsStraight.colour), 0.6 * size, s.start.width, ratio);
  const Sprite problemRing = MakeSprite(Colour(s.problem.colour), size, s.problem.width, ratio);
  const Sprite noteRing = MakeSprite(Colour(s.note.colour), size, s.note.width, ratio);
  struct Stamp {
    const Sprite* sprite;
    QPointF at;
  };
  std::vector<Stamp> stamps;
  struct Label {
    QPointF at;
    int number;
    bool problem;
  };
  std::vector<Label> labels;
  struct Placed {
    QPointF at;
    int number;
    bool problem;
    bool labelled;  // a gap's second place goes without its number
  };
  std::vector<Placed> placed;
  struct Cluster {
    QPointF at;
    int count;
    bool problem;
  };
  const std::vector<PictureMarker>& markers = picture.markers;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const PictureMarker& m = markers[i];
    const QPointF at = ToScreen(m.at);
    const bool problem = m.kind == MarkerKind::Problem || m.kind == MarkerKind::Note;
    const bool second =
        problem && i > 0 && markers[i - 1].problemIndex == m.problemIndex && markers[i - 1].kind == m.kind;
    if (second) {
      // The gap between a problem's two places shows wherever it runs.
      QPainterPath& gaps = m.kind == MarkerKind::Problem ? problemGaps : noteGaps;
      const QPointF from = ToScreen(markers[i - 1].at);
      if (reach.intersects(QRectF(from, at).normalized().adjusted(-1, -1, 1, 1))) {
        gaps.moveTo(from);
        gaps.lineTo(at);
      }
    }
    if (!reach.contains(at)) continue;
    // Play-back shows the marks of the moves it has reached; problems always.
    if (!problem && playback_ >= 0 && m.moveIndex >= playback_) continue;
    switch (m.kind) {
      case MarkerKind::Direction: {
        // Y goes down on screen.
        const double dx = std::cos(m.angle);
        const double dy = -std::sin(m.angle);
        arrows.moveTo(at.x() + half * dx, at.y() + half * dy);
        arrows.lineTo(at.x() - half * dx - wing * dy, at.y() - half * dy + wing * dx);
        arrows.lineTo(at.x() - half * dx + wing * dy, at.y() - half * dy - wing * dx);
        arrows.closeSubpath();
        break;
      }
      case MarkerKind::Start:
        stamps.push_back({&start, at});
        break;
      case MarkerKind::Entry:
        stamps.push_back({&entry, at});
        break;
      case MarkerKind::ArcAsStraight:
        stamps.push_back({&straight, at});
        break;
      case MarkerKind::Problem:
      case MarkerKind::Note:
        placed.push_back({at, m.problemIndex + 1, m.kind == MarkerKind::Problem, !second});
        break;
    }
  }
  // Problems that would overlap are gathered into one ring with their count.
  std::vector<QPointF> places;
  places.reserve(placed.size());
  for (const Placed& p : placed) places.push_back(p.at);
  std::vector<Cluster> clusters;
  for (const MarkerCluster& c : ClusterMarkers(places, 2.0 * size + kClusterGap)) {
    const Placed& p = placed[static_cast<std::size_t>(c.first)];
    if (c.count == 1) {
      stamps.push_back({p.problem ? &problemRing : &noteRing, p.at});
      if (p.labelled) labels.push_back({p.at, p.number, p.problem});
      continue;
    }
    clusters.push_back({p.at, c.count, p.problem});
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(Colour(s.direction.colour));
  painter.drawPath(arrows);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(CosmeticPen(Colour(s.note.colour), kLineWidth));
  painter.drawPath(noteGaps);
  painter.setPen(CosmeticPen(Colour(s.problem.colour), kLineWidth));
  painter.drawPath(problemGaps);
  // Problems last, on top of everything, with their numbers as the problem
  // list counts them while they can be told apart.
  for (const bool problems : {false, true}) {
    for (const Stamp& stamp : stamps) {
      const bool problemStamp = stamp.sprite == &problemRing || stamp.sprite == &noteRing;
      if (problemStamp == problems) painter.drawImage(stamp.at - stamp.sprite->centre, stamp.sprite->image);
    }
  }
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  // A cluster: a ring a little larger than a problem's, its count in the
  // middle; nothing filled, so that the drawing shows through.
  QFont countFont = font;
  countFont.setPixelSize(10);
  countFont.setBold(true);
  painter.setFont(countFont);
  painter.setBrush(Qt::NoBrush);
  clusters_.clear();
  for (const Cluster& c : clusters) {
    clusters_.push_back(ToDrawing(c.at));
    const QColor colour = Colour(c.problem ? s.problem.colour : s.note.colour);
    painter.setPen(CosmeticPen(colour, s.problem.width));
    painter.drawEllipse(c.at, size + 2.0, size + 2.0);
    painter.drawText(QRectF(c.at - QPointF(20, 8), QSizeF(40, 16)), Qt::AlignCenter, QString::number(c.count));
  }
  painter.setFont(font);
  if (labels.size() > kMaxLabels) return;
  for (const Label& label : labels) {
    painter.setPen(Colour(label.problem ? s.problem.colour : s.note.colour));
    painter.drawText(label.at + QPointF(size + 1, -size - 1), QString::number(label.number));
  }
}

void DrawingView::DrawOverlay(QPainter& painter) const {
  // This is painted straight onto the widget and not into the cached image, so scale bar, extents
  // and legend stay in place while the drawing pans beneath them. Render calls it only with a
  // picture set.
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The scale bar at the lower left: a round length about a fifth of the width.
  const Picture& picture = picture_->picture;
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  const QColor ink(0x30, 0x30, 0x30);
  const double length = RoundScaleLength(0.2 * width() / scale_);
  // The bar is drawn from the rounded length, so it is true to its label even where that is not a
  // fifth of the width. At 500 pixels and scale 2 the length asked for is about 50.
  const double pixels = length * scale_;
  const double y = height() - 10.0;
  painter.setPen(CosmeticPen(ink, 1.5));
  painter.drawLine(QPointF(10, y), QPointF(10 + pixels, y));
  painter.drawLine(QPointF(10, y - 4), QPointF(10, y));
  painter.drawLine(QPointF(10 + pixels, y - 4), QPointF(10 + pixels, y));
  painter.drawText(QPointF(14 + pixels, y), QString::fromStdString(MillimetreText(length) + " mm"));
  if (!picture.extentsText.empty()) {
    const QString extents = QString::fromStdString(picture.extentsText);
    const QRectF box(0, height() - 24.0, width() - 10.0, 20.0);
    painter.drawText(box, Qt::AlignRight | Qt::AlignBottom, extents);
  }
  // The feed legend, when the feeds differ.
  if (picture.feedColours.size() > 1) {
    double top = 8.0;
    for (const FeedColour& feed : picture.feedColours) {
      painter.setPen(CosmeticPen(Colour(feed.colour), 3.0));
      painter.drawLine(QPointF(8, top + 6), QPointF(24, top + 6));
      painter.setPen(ink);
      painter.drawText(QPointF(28, top + 10), QString::fromStdString(feed.label));
      top += 14.0;
    }
  }
  if (!picture.unplaced.empty()) {
    const std::size_t count = picture.unplaced.size();
    painter.setPen(Colour(picture.styles.problem.colour));
    painter.drawText(QRectF(0, 4, width() - 8.0, 16), Qt::AlignRight | Qt::AlignTop,
                     count == 1 ? QStringLiteral("1 problem without a place, listed below")
                                : QStringLiteral("%1 problems without a place, listed below").arg(count));
  }
}

void DrawingView::Render(QPainter& painter) {
  const QColor background = Colour(picture_ ? picture_->picture.styles.background : 0xffffff);
  painter.fillRect(QRectF(0, 0, width(), height()), background);
  if (!picture_) {
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter,
                     QStringLiteral("Open a drawing to see its program here"));
    return;
  }
  if (!CacheCovers()) RenderCache();
  painter.drawImage(cacheTopLeft_ + (origin_ - cacheOrigin_), cache_);
  DrawTool(painter);
  DrawOverlay(painter);
}

void DrawingView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  Render(painter);
  // The keys (F, +, -) go to the view only when it has the focus: say so.
  if (hasFocus()) {
    const QColor frame = palette().color(QPalette::Highlight);
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w, kFocusFrame, frame);
    painter.fillRect(0, h - kFocusFrame, w, kFocusFrame, frame);
    painter.fillRect(0, 0, kFocusFrame, h, frame);
    painter.fillRect(w - kFocusFrame, 0, kFocusFrame, h, frame);
  }
}

void DrawingView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (fitted_) {
    Fit();
  } else {
    // origin_ is kept, so the drawing holds its distance from the upper left corner.
    Invalidate();
  }
}

void DrawingView::wheelEvent(QWheelEvent* event) {
  // Fine wheels and touchpads report parts of a notch. The power makes these add up: four events
  // of 30 zoom by the same factor as one of 120, and turning back undoes it.
  const int delta = event->angleDelta().y();
  if (delta == 0 || !picture_) return;
  // One notch (120) zooms by a fifth.
  ZoomAt(event->position(), std::pow(1.2, delta / 120.0));
  event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  panning_ = false;
  pressAt_ = lastAt_ = event->position();
}

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPointF at = event->position();
  // The slop applies only until a pan begins, so returning to the starting point does not turn it
  // back into a click. lastAt_ is still the press position then, so the first pan includes the
  // pixels held back and the drawing stays under the pointer.
  if (!panning_ && std::hypot(at.x() - pressAt_.x(), at.y() - pressAt_.y()) < kClickSlop) return;
  if (!panning_) setCursor(Qt::ClosedHandCursor);
  panning_ = true;
  PanBy(at - lastAt_);
  lastAt_ = at;
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (panning_) {
    panning_ = false;
    unsetCursor();
    return;
  }
  if (const std::optional<PathPoint> cluster = ClusterAt(event->position())) {
    // Problems gathered there come apart as the view closes in.
    ZoomAt(ToScreen(*cluster), kClusterZoom);
    return;
  }
  const int problem = ProblemAt(event->position());
  if (problem >= 0) {
    emit ProblemClicked(problem);
    return;
  }
  const int path = PathAt(event->position());
  if (path >= 0) emit PathClicked(path);
}

void DrawingView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends this in place of the second press. pressed_ therefore stays false and the second
  // release is ignored, though the first has already acted as a click.
  if (event->button() == Qt::LeftButton) Fit();
}

void DrawingView::keyPressEvent(QKeyEvent* event) {
  const QPointF centre(0.5 * width(), 0.5 * height());
  switch (event->key()) {
    case Qt::Key_F:
    case Qt::Key_Home:
      Fit();
      return;
    case Qt::Key_Plus:
    // On many keyboards this is the plus key without Shift.
    case Qt::Key_Equal:
      ZoomAt(centre, 1.2);
      return;
    case Qt::Key_Minus:
      ZoomAt(centre, 1.0 / 1.2);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

bool DrawingView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int problem = ProblemAt(help->pos());
    if (problem < 0) {
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    for (const PictureMarker& m : picture_->picture.markers) {
      if (m.problemIndex == problem) {
        QToolTip::showText(help->globalPos(), PlainTip(decode_(m.message)), this);
        break;
      }
    }
    return true;
  }
  return QWidget::event(event);
}

DrawingPanel::DrawingPanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Vertical, this);
  view_ = new DrawingView(splitter_);
  problemBox_ = new ProblemList(splitter_);
  problems_ = problemBox_->list();
  splitter_->addWidget(view_);
  splitter_->addWidget(problemBox_);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 2);
  splitter_->setCollapsible(0, false);
  layout->addWidget(splitter_);
  problemBox_->hide();

  const auto chosen = [this](QListWidgetItem* item) {
    if (item != nullptr) ChooseProblem(item->data(Qt::UserRole).toInt());
  };
  connect(problems_, &QListWidget::itemClicked, this, chosen);
  connect(problems_, &QListWidget::itemActivated, this, chosen);
  connect(view_, &DrawingView::PathClicked, this, &DrawingPanel::ChoosePath);
  connect(view_, &DrawingView::ProblemClicked, this, [this](int problem) {
    for (int row = 0; row < problems_->count(); ++row) {
      QListWidgetItem* item = problems_->item(row);
      if (item->data(Qt::UserRole).toInt() != problem) continue;
      problems_->setCurrentItem(item);
      break;
    }
    // A marker alone fills no view: shown as the list shows it, with its surroundings.
    ChooseProblem(problem);
  });
}

void DrawingPanel::SetPicture(std::shared_ptr<const ConversionPicture> picture, int firstRow,
                              const std::function<QString(const std::string&)>& decode) {
  firstRow_ = firstRow;
  view_->SetDecoder(decode);
  if (picture) {
    problemBox_->Fill(picture->picture, decode);
  } else {
    problems_->clear();
  }
  const bool listed = problems_->count() > 0;
  const bool shown = !problemBox_->isHidden();
  problemBox_->setVisible(listed);
  if (listed && !shown) {
    // The list takes what its rows need, from three rows up to two fifths of the panel.
    const int total = std::max(splitter_->height(), 200);
    const int row = std::max(problems_->sizeHintForRow(0), 1);
    const int around = problemBox_->filterField()->sizeHint().height() + 12;
    const int list = std::clamp(row * problems_->count() + around, std::min(3 * row + around, total / 3), 2 * total / 5);
    splitter_->setSizes({total - list, list});
  }
  view_->SetPicture(std::move(picture));
  emit PictureShown();
}

void DrawingPanel::SelectRow(int row) {
  const ConversionPicture* picture = view_->picture();
  if (picture == nullptr) return;
  const std::span<const int> paths = picture->links.PathsOf(row - firstRow_);
  // A row without paths gives an empty list, which clears the previous highlight.
  view_->SetHighlight(std::vector<int>(paths.begin(), paths.end()));
  // A problem's line rings its place too.
  int problem = -1;
  // The test of row keeps rows before this picture's lines out: the row just before them gives -1,
  // which would match an entry of -1.
  for (std::size_t i = 0; i < picture->links.problemLine.size() && row >= firstRow_; ++i) {
    if (picture->links.problemLine[i] == row - firstRow_) {
      problem = static_cast<int>(i);
      break;
    }
  }
  view_->SetFocusProblem(problem);
}

void DrawingPanel::ChooseProblem(int problem) {
  const ConversionPicture* picture = view_->picture();
  if (picture == nullptr) return;
  view_->ShowProblem(problem);
  view_->SetFocusProblem(problem);
  const int line = picture->links.LineOfProblem(problem);
  if (line >= 0) emit RowChosen(firstRow_ + line);
}

void DrawingPanel::ChoosePath(int path) {
  const ConversionPicture* picture = view_->picture();
  if (picture == nullptr || path < 0 || static_cast<std::size_t>(path) >= picture->links.pathLine.size()) return;
  const int line = picture->links.pathLine[static_cast<std::size_t>(path)];
  if (line < 0) {
    // A move no line lists (travel): it alone lights up.
    view_->SetHighlight({path});
    return;
  }
  // Nothing is lit here: the signal carries the row, and SelectRow is what highlights all the
  // paths of a line.
  ChooseLine(line);
}

void DrawingPanel::ChooseLine(int line) { emit RowChosen(firstRow_ + line); }

}  // namespace dxfcut
