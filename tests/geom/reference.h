// SPDX-License-Identifier: MIT
// ezdxf's own geometry, read from tests/data/geom/ezdxf_reference.txt (written
// by make_reference.py beside it): what the library is checked against.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geom/segment.h"
#include "geom/spline.h"

namespace dxfcut::geom::test {

struct CurveSample {
  double t = 0.0;
  Vec p;
};

// A spline by control points and ezdxf's points on it.
struct ReferenceSpline {
  std::string name;
  Spline spline;
  std::vector<CurveSample> points;
};

// A spline by fit points, and the cubic ezdxf builds through them.
struct ReferenceFitSpline {
  std::string name;
  Spline given;  // fit points and tangents only
  Spline cubic;  // ezdxf's knots and control points
  std::vector<CurveSample> points;
};

struct ReferenceBulge {
  Vec p0;
  Vec p1;
  double bulge = 0.0;
  Vec centre;
  double radius = 0.0;
};

struct ReferenceOcs {
  double normal[3] = {};
  double point[3] = {};  // object coordinates, z the elevation
  Vec world;
};

struct ReferenceEllipsePoint {
  double extrusionZ = 1.0;  // +1 or -1
  double t = 0.0;
  Vec world;
};

struct InsertParameters {
  Vec base;
  Vec insertion;
  double sx = 1.0;
  double sy = 1.0;
  double rotation = 0.0;
  int columns = 1;
  int rows = 1;
  double columnSpacing = 0.0;
  double rowSpacing = 0.0;
};

// A LINE in a block placed by an INSERT (inside another block's INSERT when
// nested), and where ezdxf puts each copy.
struct ReferenceInsert {
  std::string name;
  InsertParameters outer;
  std::optional<InsertParameters> inner;
  Segment line;
  std::vector<Segment> world;
};

struct Reference {
  std::vector<ReferenceSpline> splines;
  std::vector<ReferenceFitSpline> fitSplines;
  std::vector<ReferenceBulge> bulges;
  std::vector<ReferenceOcs> ocs;
  std::vector<ReferenceEllipsePoint> ellipse;
  std::vector<ReferenceInsert> inserts;
};

// Read once; a file that cannot be read fails the test that asks.
const Reference& LoadReference();

}  // namespace dxfcut::geom::test
