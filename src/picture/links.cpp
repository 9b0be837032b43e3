/*
 * Matches the moves of a program to the on-screen lines that list their entities, and finds the
 * path lying at a point. LinkPicture builds the tables in one go: the line of each path, the
 * reverse table grouped by line, then the line of each problem. PathsOf and LineOfProblem look
 * things up in them and answer numbers out of range with an empty span or -1. Paths are numbered
 * as the moves are, so the tables fit a picture drawn from the same moves. NearestPath needs no
 * tables; it measures each path with DistanceToPath.
 */
#include "picture/links.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geom/segment.h"

namespace dxfcut {

namespace {

// The listing names an INSERT for every move of its block; the travel
// between contours, though it names the entity it goes to, is no line's.
EntityId ListedEntity(const Move& move) {
  if (move.reason == MoveReason::Travel) return kNoEntity;
  return move.insert != kNoEntity ? move.insert : move.entity;
}

}  // namespace

// The span points into linePaths, so it holds only while these links live unchanged. The entry
// after line is needed for the end, hence the + 1 in the check.
std::span<const int> PictureLinks::PathsOf(int line) const {
  if (line < 0 || static_cast<std::size_t>(line) + 1 >= lineStart.size()) return {};
  const auto begin = static_cast<std::size_t>(lineStart[static_cast<std::size_t>(line)]);
  const auto end = static_cast<std::size_t>(lineStart[static_cast<std::size_t>(line) + 1]);
  return std::span<const int>(linePaths).subspan(begin, end - begin);
}

int PictureLinks::LineOfProblem(int problem) const {
  if (problem < 0 || static_cast<std::size_t>(problem) >= problemLine.size()) return -1;
  return problemLine[static_cast<std::size_t>(problem)];
}

PictureLinks LinkPicture(const std::vector<NumberedMove>& moves, const std::vector<ScreenLineTag>& lines,
                         const std::vector<long>& problemLines, std::size_t problemCount) {
  PictureLinks links;
  std::unordered_map<EntityId, int> listed;
  listed.reserve(lines.size());
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // An entity listed on several lines keeps the last of them.
    if (lines[l].entity != kUntagged) listed[lines[l].entity] = static_cast<int>(l);
  }
  // A contour's line names its first entity only: the moves after it, up to
  // the next listed entity, are the contour's too.
  links.pathLine.assign(moves.size(), -1);
  int contour = -1;
  for (std::size_t m = 0; m < moves.size(); ++m) {
    const EntityId entity = ListedEntity(moves[m].move);
    // Skipping leaves contour as it was, so travel does not end a contour.
    if (entity == kNoEntity) continue;
    const auto found = listed.find(entity);
    if (found == listed.end()) {
      links.pathLine[m] = contour;
      continue;
    }
    const int line = found->second;
    // A listed line that is no contour's resets this to -1, so unlisted moves after it get no
    // line.
    contour = lines[static_cast<std::size_t>(line)].contour ? line : -1;
    links.pathLine[m] = line;
  }

  // A counting sort, with counts stored one place ahead so that the running sum turns them into
  // starts. Path lines {0, 2, 0} on three lines give {0, 2, 0, 1}, then {0, 2, 2, 3}, and
  // linePaths becomes {0, 2, 1}.
  links.lineStart.assign(lines.size() + 1, 0);
  for (const int line : links.pathLine) {
    if (line >= 0) ++links.lineStart[static_cast<std::size_t>(line) + 1];
  }
  for (std::size_t l = 1; l < links.lineStart.size(); ++l) links.lineStart[l] += links.lineStart[l - 1];
  links.linePaths.resize(static_cast<std::size_t>(links.lineStart.back()));
  std::vector<int> next(links.lineStart.begin(), links.lineStart.end() - 1);
  for (std::size_t m = 0; m < moves.size(); ++m) {
    const int line = links.pathLine[m];
    if (line >= 0)
      links.linePaths[static_cast<std::size_t>(next[static_cast<std::size_t>(line)]++)] = static_cast<int>(m);
  }

  links.problemLine.assign(problemCount, -1);
  for (std::size_t p = 0; p < problemCount && p < problemLines.size(); ++p) {
    links.problemLine[p] = static_cast<int>(problemLines[p]);
  }
  return links;
}

double DistanceToPath(const PicturePath& path, PathPoint at) {
  const geom::Vec p{at.x, at.y};
  const geom::Vec from{path.from.x, path.from.y};
  if (!path.arc) return geom::DistanceToSegment(p, geom::LineSegment(from, {path.to.x, path.to.y}));
  const geom::Vec centre{path.centre.x, path.centre.y};
  // A whole circle is no segment: every angle is on it.
  if (path.fullCircle) return std::abs(geom::Length(p - centre) - geom::Length(from - centre));
  return geom::DistanceToSegment(p, geom::ArcSegment(from, {path.to.x, path.to.y}, centre, path.ccw));
}

int NearestPath(const Picture& picture, PathPoint at, double within) {
  int best = -1;
  double bestDistance = within;
  bool bestCut = false;
  for (std::size_t i = 0; i < picture.paths.size(); ++i) {
    const PicturePath& path = picture.paths[i];
    const double distance = DistanceToPath(path, at);
    // Written negated so that a NaN distance is skipped too.
    if (!(distance <= bestDistance)) continue;
    // At equal distance a later path replaces the best one only when it is a cut and the best is
    // not.
    if (distance == bestDistance && best >= 0 && (bestCut || !path.cut)) continue;
    best = static_cast<int>(i);
    bestDistance = distance;
    bestCut = path.cut;
  }
  return best;
}

}  // namespace dxfcut
