// A static k-d tree over the endpoints of the unplaced main-program entities,
// from which placed entities are removed. It answers the two questions the
// cutting-line scan asks at every place, with the scan's own distance
// expression and tie order, so that it gives the scan's answers exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/drawing.h"

namespace dxfcut {

class EndpointIndex {
 public:
  // An endpoint's key is its place in the scan order: 2 * list index, + 1
  // for the end point.
  using Key = std::uint32_t;

  struct Found {
    Key key = 0;
    std::uint32_t slot = 0;     // where the point sits in the index
    std::uint32_t partner = 0;  // where its entity's other endpoint sits, if anywhere
    double distance = 0.0;
    bool earlierNear = false;  // an endpoint before it lies nearer than near
  };

  // Indexes every entity of the main program. Points with a coordinate that
  // is not finite are left out: their distance is never below any limit.
  explicit EndpointIndex(const Drawing& drawing);

  // False when the list is too long for the keys; the index is then empty.
  bool usable() const { return usable_; }

  // The endpoint the scan would choose: least distance below limit, ties to
  // the least key; false when none is below limit. Also tells whether an
  // endpoint with a smaller key lies strictly nearer than near: the one
  // search serves both, as junctions are mostly within near. hint is a slot
  // at or near the tool (the partner of the last point found) where the
  // search starts; any other value starts it at the root.
  bool Nearest(double toolX, double toolY, double limit, double near, std::uint32_t hint, Found& found) const;

  static constexpr std::uint32_t kNoHint = 0xFFFFFFFF;

  // Takes out the point in slot and the other endpoint of its entity.
  void RemoveEntity(std::uint32_t slot);

  // The entity's place in drawing.main.
  static std::uint32_t MainIndex(Key key) { return key >> 1; }

  std::size_t Bytes() const;

 private:
  struct Point {
    double x, y;
    Key key;
    std::uint32_t partner;  // slot of the entity's other endpoint, or kNone
  };
  struct Box {
    double minX, maxX, minY, maxY;
  };
  struct Node {
    Box box;     // of all points ever held
    Key minKey;  // least key still held; kDead when none is
  };

  void Build(std::size_t node, std::uint32_t lo, std::uint32_t hi, int depth, const Box& spread);
  struct Query {
    double toolX, toolY, near;
    Found best;
    Key nearKey;  // least key of the endpoints nearer than near met so far
  };

  void Search(std::size_t node, std::uint32_t lo, std::uint32_t hi, int depth, Query& query) const;
  void ScanLeaf(std::uint32_t lo, std::uint32_t hi, Query& query) const;
  void RemoveSlot(std::uint32_t slot);

  bool usable_ = true;
  int leafDepth_ = 0;
  std::vector<Point> points_;     // in tree order
  std::vector<Node> nodes_;       // node i has children 2i+1 and 2i+2
};

}  // namespace dxfcut
