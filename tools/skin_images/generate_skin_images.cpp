// Draws the stand-in pictures of the skin backgrounds (four calm landscapes
// and a winter night for the seasonal pair) and of the skin chooser's
// buttons and frames.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"

#include "PngFile.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using Draw = std::function<void(BitmapContext&)>;

// Generates landscape backgrounds in two orientations, their thumbnails, and the frames and
// buttons of the chooser. main collects jobs of name, size and drawing function, then runs them in
// order, each on a new bitmap that is saved as PNG. The scenes are laid out in fractions of the
// width and height, so one routine serves both orientations and, through a scaled context, the
// thumbnails. A failed job stops the run with code 1; otherwise the tool finishes without printing
// anything.
bool write(const std::filesystem::path& file, int w, int h, const Draw& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) return false;
  draw(*c);
  return nr_tools::writePngFile(*c, file);
}

// A rolling line of hills across the width at base height y.
void hills(BitmapContext& c, double w, double h, double y, double amp, double waves, double phase, Color fill) {
  // The shape starts at the bottom left corner, follows the sine curve and closes at the bottom
  // right, so everything below the curve is filled. Later calls therefore cover earlier ones, and
  // scenes must draw from the farthest hills to the nearest. waves counts full periods across the
  // width, and y grows downward.
  c.setFillColor(fill);
  c.beginPath();
  c.moveTo(0, h);
  const int steps = 64;
  // The loop includes i = 64, which puts the last point exactly at x = w; stopping earlier would
  // cut a slanted corner off the right side.
  for (int i = 0; i <= steps; ++i) {
    const double x = w * i / steps;
    c.lineTo(x, y + amp * std::sin(phase + waves * 2 * M_PI * i / steps));
  }
  c.lineTo(w, h);
  c.closePath();
  c.fillPath();
}

// The five scenes, drawn for any size.
void scene(BitmapContext& c, double w, double h, int kind) {
  switch (kind) {
    case 0:  // dusk: deep blue to violet, a low pale sun and dark hills
      c.drawLinearGradient({0, 0}, {0, h}, Color::rgb255(38, 58, 104), Color::rgb255(176, 118, 140), false, false);
      c.setFillColor(Color::rgba(1, 0.93, 0.8, 0.55));
      // Both sides of the sun come from the width, about 164 pixels at 1024, so it stays round in
      // either orientation.
      c.fillEllipseInRect({w * 0.62, h * 0.48, w * 0.16, w * 0.16});
      hills(c, w, h, h * 0.68, h * 0.04, 1.5, 0.3, Color::rgb255(74, 62, 96));
      hills(c, w, h, h * 0.80, h * 0.05, 2.2, 1.7, Color::rgb255(44, 38, 62));
      break;
    case 1:  // sea: teal sky over layered waves
      c.drawLinearGradient({0, 0}, {0, h}, Color::rgb255(120, 190, 200), Color::rgb255(20, 86, 112), false, false);
      // Each layer reaches down to the bottom edge at opacity 0.45, so the water thickens with
      // depth: five layers together hide about 95 percent of the sky gradient.
      for (int i = 0; i < 5; ++i)
        hills(c, w, h, h * (0.52 + 0.1 * i), h * 0.015, 6 + i, i * 0.9,
              Color::rgba(0.05, 0.28 + 0.04 * i, 0.38 + 0.03 * i, 0.45));
      break;
    case 2:  // sand: warm diagonal bands
      c.drawLinearGradient({0, 0}, {w, h}, Color::rgb255(236, 206, 160), Color::rgb255(186, 120, 80), false, false);
      c.setFillColor(Color::rgba(1, 1, 1, 0.12));
      // The bands lean right by 0.6 of the height, so ones starting left of the picture still
      // cross it. At 1024 x 748 the band for i = -2 starts at x -327.7 and reaches the top edge at
      // about 121.
      for (int i = -4; i < 10; ++i) {
        const double x = w * 0.16 * i;
        c.beginPath();
        c.moveTo(x, h);
        c.lineTo(x + w * 0.07, h);
        c.lineTo(x + w * 0.07 + h * 0.6, 0);
        c.lineTo(x + h * 0.6, 0);
        c.closePath();
        c.fillPath();
      }
      break;
    case 3:  // forest: misty green hills
      c.drawLinearGradient({0, 0}, {0, h}, Color::rgb255(214, 228, 206), Color::rgb255(120, 156, 110), false, false);
      hills(c, w, h, h * 0.5, h * 0.05, 1.2, 0.5, Color::rgb255(120, 160, 120));
      hills(c, w, h, h * 0.64, h * 0.05, 1.8, 2.1, Color::rgb255(72, 120, 84));
      hills(c, w, h, h * 0.80, h * 0.04, 2.6, 0.9, Color::rgb255(36, 76, 52));
      break;
    default:  // winter night: snow falling over white hills
      c.drawLinearGradient({0, 0}, {0, h}, Color::rgb255(16, 24, 56), Color::rgb255(60, 80, 132), false, false);
      hills(c, w, h, h * 0.78, h * 0.03, 1.4, 0.2, Color::rgb255(222, 230, 244));
      c.setFillColor(Color::rgba(1, 1, 1, 0.8));
      for (int i = 0; i < 90; ++i) {
        // The remainders scatter the flakes without a random generator, so each run gives the same
        // picture. At 1024 x 748, i = 1 lands near (986.6, 361.5) with radius 2.5. The factor 0.8
        // keeps the starting points in the upper part of the sky.
        const double x = std::fmod(i * 97.31, 1.0 * 101) / 101 * w;
        const double y = std::fmod(i * 53.77, 1.0 * 89) / 89 * h * 0.8;
        const double r = (1.5 + (i % 3)) * w / 1024;
        c.fillEllipseInRect({x, y, 2 * r, 2 * r});
      }
      break;
  }
}

// Draws the full landscape scene and lets the context shrink it to 138 x 105, so the thumbnail
// keeps the same layout. The two factors, about 0.135 and 0.140, differ slightly because the
// proportions do. Saving and restoring the state confines the scale to this call.
void thumb(BitmapContext& c, int kind) {
  c.saveGState();
  c.scale(138.0 / 1024, 105.0 / 748);
  scene(c, 1024, 748, kind);
  c.restoreGState();
}

// The frame around a thumbnail: a light border, a soft shade below.
void photoFrame(BitmapContext& c, Color border, double width, bool pressed, bool selected) {
  // The dimming comes first so that the border stays bright on top of it. It covers the 138 x 105
  // photo area only, not the strip below that holds the shade.
  if (pressed) {
    c.setFillColor(Color::rgba(0, 0, 0, 0.3));
    c.fillRect({0, 0, 138, 105});
  }
  c.setFillColor(Color::rgba(0, 0, 0, 0.35));
  c.fillRect({2, 105, 134, 3});
  c.setStrokeColor(border);
  c.setLineWidth(width);
  // A stroke is centred on its path, so insetting by half the width keeps the whole border inside:
  // at width 3 the path starts at 1.5 and the border's outer edge lies at 0.
  c.strokeRect({width / 2, width / 2, 138 - width, 105 - width});
  if (selected) {
    c.setFillColor(Color::rgb255(48, 150, 230));
    // The disc's centre is (120, 87); the tick, from x 114 to 126 and y 82 to 92, is centred on
    // the same point.
    c.fillEllipseInRect({108, 75, 24, 24});
    c.setStrokeColor(Color::white());
    c.setLineWidth(2.5);
    c.setLineCap(pf::gfx::LineCap::Round);
    c.beginPath();
    c.moveTo(114, 87);
    c.lineTo(118.5, 92);
    c.lineTo(126, 82);
    c.strokePath();
  }
}

void addSlot(BitmapContext& c, bool pressed) {
  c.setFillColor(pressed ? Color::rgba(1, 1, 1, 0.28) : Color::rgba(1, 1, 1, 0.12));
  c.beginPath();
  c.addRoundedRect({2, 2, 134, 106}, 6);
  c.fillPath();
  c.setStrokeColor(Color::rgba(1, 1, 1, 0.75));
  c.setLineWidth(2);
  c.beginPath();
  c.addRoundedRect({2, 2, 134, 106}, 6);
  c.strokePath();
  c.setLineWidth(5);
  c.setLineCap(pf::gfx::LineCap::Round);
  c.beginPath();
  // The two arms cross at (69, 55), the middle of the slot, and reach 18 pixels each way. They use
  // the stroke colour already set for the outline.
  c.moveTo(69, 37);
  c.lineTo(69, 73);
  c.moveTo(51, 55);
  c.lineTo(87, 55);
  c.strokePath();
}

void deleteBadge(BitmapContext& c) {
  c.setShadow({0, 1}, 2, Color::rgba(0, 0, 0, 0.5));
  c.setFillColor(Color::rgb255(214, 52, 48));
  c.fillEllipseInRect({3, 3, 24, 24});
  // The shadow belongs to the red disc alone; left on, it would also fall behind the ring and the
  // cross.
  c.clearShadow();
  c.setStrokeColor(Color::white());
  c.setLineWidth(2);
  c.beginPath();
  // With radius 11 and width 2 the ring covers 10 to 12 from the centre, so its outer edge meets
  // that of the disc.
  c.addArc(15, 15, 11, 0, 2 * M_PI, true);
  c.strokePath();
  c.setLineWidth(3);
  c.setLineCap(pf::gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(10, 10);
  c.lineTo(20, 20);
  c.moveTo(20, 10);
  c.lineTo(10, 20);
  c.strokePath();
}

void shareButton(BitmapContext& c, bool pressed) {
  c.setShadow({0, 1}, 3, Color::rgba(0, 0, 0, 0.45));
  c.setFillColor(pressed ? Color::rgb255(30, 110, 180) : Color::rgb255(48, 150, 230));
  // The disc is centred on (24.5, 24.5), the middle of the 49 x 49 picture, and the 6 pixels
  // around it leave room for its shadow.
  c.fillEllipseInRect({6, 6, 37, 37});
  c.clearShadow();
  c.setStrokeColor(Color::white());
  c.setLineWidth(2.5);
  c.setLineCap(pf::gfx::LineCap::Round);
  c.setLineJoin(pf::gfx::LineJoin::Round);
  // An arrow leaving a tray.
  c.beginPath();
  c.moveTo(24.5, 29);
  c.lineTo(24.5, 15);
  c.moveTo(19, 20);
  c.lineTo(24.5, 14.5);
  c.lineTo(30, 20);
  c.moveTo(16, 26);
  c.lineTo(16, 33);
  c.lineTo(33, 33);
  c.lineTo(33, 26);
  c.strokePath();
}

void panelBackground(BitmapContext& c) {
  // The colour changes only from top to bottom, so all ten columns look the same.
  c.drawLinearGradient({0, 0}, {0, 135}, Color::rgba(0.16, 0.19, 0.23, 0.92), Color::rgba(0.08, 0.1, 0.12, 0.95), false,
                       false);
  c.setFillColor(Color::rgba(1, 1, 1, 0.25));
  c.fillRect({0, 0, 10, 1});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path images = std::filesystem::absolute(argv[1]) / "images";
  std::error_code ec;
  std::filesystem::create_directories(images, ec);
  if (ec) {
    std::fprintf(stderr, "cannot make %s: %s\n", images.c_str(), ec.message().c_str());
    return 1;
  }
  struct Job {
    std::string name;
    int w, h;
    Draw draw;
  };
  std::vector<Job> jobs;
  // Kind 5 has no case of its own in scene and takes the default branch, the winter night. It is
  // also the one kind without a thumbnail here. Each lambda captures kind by value because the
  // drawing happens after the loop.
  for (int kind : {0, 1, 2, 3, 5}) {
    const std::string n = "base" + std::to_string(kind);
    jobs.push_back({n + "_h.png", 1024, 748, [kind](BitmapContext& c) { scene(c, 1024, 748, kind); }});
    jobs.push_back({n + "_v.png", 768, 1004, [kind](BitmapContext& c) { scene(c, 768, 1004, kind); }});
    if (kind != 5) jobs.push_back({n + "_thumb.png", 138, 105, [kind](BitmapContext& c) { thumb(c, kind); }});
  }
  const Color frame = Color::rgba(1, 1, 1, 0.9);
  // This lambda and the next hold frame by reference, which works because the jobs run in main
  // while frame still exists.
  jobs.push_back({"huanfu_photo_default.png", 138, 110, [&](BitmapContext& c) { photoFrame(c, frame, 3, false, false); }});
  jobs.push_back({"huanfu_photo_pressed.png", 138, 110, [&](BitmapContext& c) { photoFrame(c, frame, 3, true, false); }});
  jobs.push_back({"huanfu_photo_select.png", 138, 110,
                  [](BitmapContext& c) { photoFrame(c, Color::rgb255(48, 150, 230), 4, false, true); }});
  jobs.push_back({"huanfu_userf_defatlu.png", 138, 110, [](BitmapContext& c) { addSlot(c, false); }});
  jobs.push_back({"huanfu_user_pressed.png", 138, 110, [](BitmapContext& c) { addSlot(c, true); }});
  jobs.push_back({"userskindel.png", 30, 30, deleteBadge});
  jobs.push_back({"huanfu_share_bt_default.png", 49, 49, [](BitmapContext& c) { shareButton(c, false); }});
  jobs.push_back({"huanfu_share_bt_pressed.png", 49, 49, [](BitmapContext& c) { shareButton(c, true); }});
  jobs.push_back({"img_right_title_bg.png", 10, 135, panelBackground});
  for (const auto& job : jobs) {
    const auto file = images / job.name;
    if (!write(file, job.w, job.h, job.draw)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
