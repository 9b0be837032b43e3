// SPDX-License-Identifier: MIT
// The picture of the last conversion beside the dialog: the view that draws
// it (zoom, pan, fit, selection) and the panel that adds the list of its
// problems. Both draw from the core's Picture and nothing else.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_picture.h"

class QListWidget;
class QListWidgetItem;
class QSplitter;

namespace dxfcut {

class ProblemList;

// Colours of what the view adds to the picture (0xRRGGBB).
inline constexpr std::uint32_t kSelectionColour = 0xffd400;
inline constexpr std::uint32_t kToolColour = 0x00a0a0;

class DrawingView : public QWidget {
  Q_OBJECT

 public:
  explicit DrawingView(QWidget* parent = nullptr);

  // Shows picture fitted to the view; null shows nothing.
  void SetPicture(std::shared_ptr<const ConversionPicture> picture);
  const ConversionPicture* picture() const { return picture_.get(); }
  const std::shared_ptr<const ConversionPicture>& sharedPicture() const { return picture_; }
  // How problem messages are shown.
  void SetDecoder(std::function<QString(const std::string&)> decode) { decode_ = std::move(decode); }

  // Draws these paths (indices into the picture's) in the selection colour.
  void SetHighlight(std::vector<int> paths);
  const std::vector<int>& highlight() const { return highlighted_; }
  // Rings the places of one problem; -1: none.
  void SetFocusProblem(int problem);

  // The whole drawing in view.
  void Fit();
  // Centres the view on at, zooming in to at least zoom times the fitted scale.
  void CentreOn(PathPoint at, double zoom);
  // Centres the view on the problem's place, zoomed so that the geometry
  // nearest to it, and its other place, are in view with room around:
  // never a view of the marker alone.
  void ShowProblem(int problem);

  // Draws the program's first moves moves only, the tool where the last of
  // them ends; -1: the whole program, no tool.
  void SetPlayback(int moves);
  int playback() const { return playback_; }
  // Where the tool stands after the first moves moves (the first move's
  // start for 0).
  PathPoint ToolAt(int moves) const;
  // Multiplies the scale by factor keeping the drawing point under pixel fixed.
  void ZoomAt(QPointF pixel, double factor);
  void PanBy(QPointF pixels);

  // The view transform: drawing millimetres (Y up) to widget pixels and back.
  QPointF ToScreen(PathPoint at) const;
  PathPoint ToDrawing(QPointF pixel) const;
  double scale() const { return scale_; }
  double fittedScale() const;

  // The problem whose place is within reach of pixel, or -1.
  int ProblemAt(QPointF pixel) const;
  // The path within reach of pixel, or -1.
  int PathAt(QPointF pixel) const;
  // The place (drawing mm) of the cluster of problems last painted within
  // reach of pixel, if any: a click there zooms in on it.
  std::optional<PathPoint> ClusterAt(QPointF pixel) const;

  QSize sizeHint() const override { return {520, 440}; }

  // Paints the view into painter as the widget does (for a benchmark or a
  // picture without a window).
  void Render(QPainter& painter);

 signals:
  void PathClicked(int path);
  void ProblemClicked(int problem);
  // SetHighlight lit these paths (none: an empty list).
  void HighlightChanged(const std::vector<int>& paths);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // One stroke style and every path drawn with it, in drawing coordinates,
  // in pieces of neighbours in program order, so that pieces out of view are
  // left out. Wide pens draw straight lines (arcs in short chords) with flat
  // ends, which Qt lays down directly; a wide pen along a path has its
  // outline filled, at a cost that grows with the whole path.
  struct Layer {
    explicit Layer(QPen strokePen);
    void Add(const PicturePath& path);
    void Finish();
    bool wide = false;
    std::vector<QPainterPath> pieces;    // pens a pixel wide
    std::vector<QVector<QLineF>> lines;  // wide pens
    std::vector<QRectF> bounds;          // of each piece or lines
    std::vector<int> moves;              // the paths added, in order
    std::vector<std::size_t> pieceMoves;  // by piece: where its paths begin in moves
    QPen pen;
  };
  void BuildLayers();
  QTransform ViewTransform() const;
  // The cache covers the widget at the current scale and origin.
  bool CacheCovers() const;
  void RenderCache();
  void DrawPicture(QPainter& painter) const;  // in widget pixels, at the current transform
  void DrawFocus(QPainter& painter) const;
  // The paths of a piece the play-back has reached in part.
  void DrawPlayedPart(QPainter& painter, const Layer& layer, std::size_t piece) const;
  void DrawTool(QPainter& painter) const;
  // A round marker drawn once, to be stamped at each place.
  struct Sprite {
    QImage image;
    QPointF centre;  // in the image, in widget pixels
  };
  static Sprite MakeSprite(const QColor& colour, double radius, double ring, qreal ratio);
  // visible: the painted area in widget pixels.
  void DrawMarkers(QPainter& painter, const QRectF& visible) const;
  void DrawOverlay(QPainter& painter) const;
  double MarkerPixels() const;
  void Invalidate();

  std::shared_ptr<const ConversionPicture> picture_;
  std::function<QString(const std::string&)> decode_;
  std::vector<Layer> layers_;           // drawn in order
  std::vector<Layer> highlightLayers_;  // drawn over the moves
  std::vector<int> highlighted_;
  int focusProblem_ = -1;
  int playback_ = -1;
  // Where the last paint drew clusters of problems (drawing mm).
  mutable std::vector<PathPoint> clusters_;

  double scale_ = 1.0;  // pixels per millimetre
  QPointF origin_;      // widget pixel of the drawing's (0, 0)
  bool fitted_ = true;  // follows the widget's size until zoomed or panned

  // The picture with its highlight, rendered once for the scale it was made
  // at, larger than the widget, so that a pan only moves it.
  QImage cache_;
  double cacheScale_ = 0.0;
  QPointF cacheOrigin_;   // origin_ when it was made
  QPointF cacheTopLeft_;  // its top left in widget pixels then
  bool cacheValid_ = false;

  bool pressed_ = false;
  bool panning_ = false;
  QPointF pressAt_;
  QPointF lastAt_;
};

// The view above the list of the picture's problems.
class DrawingPanel : public QWidget {
  Q_OBJECT

 public:
  explicit DrawingPanel(QWidget* parent = nullptr);

  // firstRow is the log row of the conversion's first line.
  void SetPicture(std::shared_ptr<const ConversionPicture> picture, int firstRow,
                  const std::function<QString(const std::string&)>& decode);
  // The operator selected log row row (-1: none): its moves light up.
  void SelectRow(int row);

  DrawingView* view() const { return view_; }
  QListWidget* problemList() const { return problems_; }
  ProblemList* problems() const { return problemBox_; }
  int firstRow() const { return firstRow_; }

 signals:
  // The log row the operator pointed at in the picture or the problem list.
  void RowChosen(int row);
  // A new picture (or none) is in the view.
  void PictureShown();

 private:
  // The view goes to the problem, with its surroundings, and its log line is chosen.
  void ChooseProblem(int problem);
  void ChoosePath(int path);
  void ChooseLine(int line);

  DrawingView* view_ = nullptr;
  ProblemList* problemBox_ = nullptr;
  QListWidget* problems_ = nullptr;  // the box's
  QSplitter* splitter_ = nullptr;
  int firstRow_ = 0;
};

}  // namespace dxfcut
