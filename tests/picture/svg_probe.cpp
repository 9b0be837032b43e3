// SPDX-License-Identifier: MIT
#include "svg_probe.h"

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>

namespace dxfcut::test {

namespace {

// Hands SVG text to outside programs and turns their answers into plain values that tests can
// compare. ProbeSvg and RenderAt both write the text to a temporary file named by process and
// counter, run the Python probe on it through Run, and delete the file. ProbeSvg reads the probe's
// line-by-line report; RenderAt also has the SVG rendered to a PNG and uses the probe to find
// where program points fall in that image. Shows then compares the pixels gathered there with a
// colour.
std::string WriteTemp(const std::string& svg) {
  static int count = 0;
  const std::string path = testing::TempDir() + "picture_" + std::to_string(::getpid()) + "_" +
                           std::to_string(++count) + ".svg";
  std::ofstream(path, std::ios::binary) << svg;
  return path;
}

// Standard output of the command; ok false when it did not exit with 0.
std::vector<std::string> Run(const std::string& command, bool& ok) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ok = false;
    return lines;
  }
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) text.append(buffer, got);
  // The output is read to its end first, so that the command cannot block on a full pipe or fail
  // on a closed one. The status from pclose is 0 only after a normal exit with code 0.
  ok = ::pclose(pipe) == 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Probe() { return std::string(PICTURE_PYTHON) + " '" + PICTURE_PROBE + "'"; }

// The global locale may have been changed by a test, and a comma locale would misread "150.3". The
// classic one reads a point as the decimal sign.
std::istringstream Classic(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  return in;
}

}  // namespace

SvgReport ProbeSvg(const std::string& svg) {
  const std::string path = WriteTemp(svg);
  SvgReport report;
  bool ok = false;
  const std::vector<std::string> lines = Run(Probe() + " report '" + path + "'", ok);
  // The exit status alone decides this; lines printed before a failure are still read into the
  // report.
  report.parsed = ok;
  for (const std::string& line : lines) {
    std::istringstream in = Classic(line);
    std::string what;
    in >> what;
    // The first word of a line names its kind, and a line with another word is passed over.
    if (what == "size") {
      in >> report.width >> report.height;
    } else if (what == "move") {
      ProbedMove m;
      in >> m.cls >> m.gcodeLine >> m.end.x >> m.end.y >> m.transforms;
      for (double& v : m.matrix) in >> v;
      report.moves.push_back(m);
    } else if (what == "problem") {
      int index = 0;
      in >> index;
      // Drops the one separator after the index, so that getline returns the title with any
      // leading spaces of its own.
      in.get();
      std::string title;
      std::getline(in, title);
      report.problemTitles.push_back(title);
    } else if (what == "text") {
      // Skips "text " by length instead of reading words, which keeps double spaces inside the
      // text, as in "1  **ERROR**".
      report.texts.push_back(line.substr(5));
    }
  }
  std::remove(path.c_str());
  return report;
}

bool CanRender() { return std::string(PICTURE_RSVG).size() > 0; }

std::vector<ProbedPixel> RenderAt(const std::string& svg, const std::vector<PathPoint>& points, double zoom) {
  std::vector<ProbedPixel> pixels;
  const std::string path = WriteTemp(svg);
  const std::string png = path + ".png";
  std::ostringstream command;
  command.imbue(std::locale::classic());
  // 17 significant digits bring a double back unchanged, so the probe gets the same points as the
  // caller.
  command.precision(17);
  command << "'" << PICTURE_RSVG << "' -z " << zoom << " -o '" << png << "' '" << path << "'";
  // A failure is only noted here, because both temporary files must still be removed further down.
  const bool rendered = std::system(command.str().c_str()) == 0;

  // Empties the text but keeps the locale and the precision set above, which the coordinates below
  // need.
  command.str("");
  command << Probe() << " place '" << path << "'";
  for (const PathPoint& p : points) command << ' ' << p.x << ' ' << p.y;
  bool placed = false;
  const std::vector<std::string> places = Run(command.str(), placed);
  std::remove(path.c_str());

  png_image image{};
  // libpng's simplified interface wants the version set and the rest zero before reading begins,
  // and the format chosen before the buffer size is worked out.
  image.version = PNG_IMAGE_VERSION;
  std::vector<unsigned char> rgb;
  if (rendered && png_image_begin_read_from_file(&image, png.c_str()) != 0) {
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    const png_color white{0xFF, 0xFF, 0xFF};
    // Transparent parts are laid over white. A failed read empties the buffer, which the check
    // below takes as a failed rendering.
    if (png_image_finish_read(&image, &white, rgb.data(), 0, nullptr) == 0) rgb.clear();
  }
  std::remove(png.c_str());
  if (!placed || rgb.empty() || places.size() != points.size()) return pixels;

  const auto width = static_cast<int>(image.width);
  const auto height = static_cast<int>(image.height);
  for (const std::string& line : places) {
    std::istringstream in = Classic(line);
    double fx = 0.0;
    double fy = 0.0;
    in >> fx >> fy;
    ProbedPixel p;
    // The probe answers in fractions of the image size, so the zoom needs no handling here: 0.25
    // of 800 columns is column 200.
    p.column = static_cast<int>(std::floor(fx * width));
    p.row = static_cast<int>(std::floor(fy * height));
    // Goes row by row, left to right, which puts the pixel itself fifth of the nine.
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        const int c = p.column + dc;
        const int r = p.row + dr;
        if (c < 0 || r < 0 || c >= width || r >= height) {
          p.around.push_back("none");
          continue;
        }
        // Three bytes per pixel with no padding between rows, as asked for by PNG_FORMAT_RGB and a
        // row stride of 0.
        const unsigned char* px = &rgb[(static_cast<std::size_t>(r) * image.width + static_cast<std::size_t>(c)) * 3];
        char hex[8];
        std::snprintf(hex, sizeof(hex), "%02x%02x%02x", px[0], px[1], px[2]);
        p.around.push_back(hex);
      }
    }
    pixels.push_back(p);
  }
  return pixels;
}

bool Shows(const ProbedPixel& pixel, std::uint32_t colour, int tolerance) {
  for (const std::string& hex : pixel.around) {
    if (hex == "none") continue;
    const auto value = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
    bool near = true;
    // Compares blue, green and red in turn. They must be near within the same pixel; channels from
    // different neighbours do not add up to a match.
    for (int shift = 0; shift <= 16; shift += 8) {
      const int a = static_cast<int>((value >> shift) & 0xFF);
      const int b = static_cast<int>((colour >> shift) & 0xFF);
      if (std::abs(a - b) > tolerance) near = false;
    }
    if (near) return true;
  }
  return false;
}

}  // namespace dxfcut::test
