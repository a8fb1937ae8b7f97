// Draws the stand-in pictures of the root page's left side: a dark slate
// navigation bar with light line icons, a soft marker behind the selected
// tab, the head picture's frame and a neutral default face.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"

#include "PngFile.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using Draw = std::function<void(BitmapContext&)>;

// Paints the navigation pictures from a table of jobs, each holding a file name, a size and a
// drawing function. main fills the table with fixed entries, adds every pairing of five tab icons
// with three states, and then runs the jobs in order. For each one a fresh bitmap is created,
// drawn into and saved as PNG, so no drawing state passes from one picture to the next. The first
// failure ends the run with code 1, and pictures written before it stay on disk.
bool write(const std::filesystem::path& file, int w, int h, const Draw& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) return false;
  draw(*c);
  return nr_tools::writePngFile(*c, file);
}

// Sets the fill as well as the stroke to the same ink, because some icons mix lines with solid
// parts, such as the door of the house and the head of the refresh arrow.
void prepareStroke(BitmapContext& c, Color ink, double width) {
  c.setStrokeColor(ink);
  c.setFillColor(ink);
  c.setLineWidth(width);
  c.setLineCap(pf::gfx::LineCap::Round);
  c.setLineJoin(pf::gfx::LineJoin::Round);
}

// Tab icons, drawn around the centre (25, 19) of a 50 x 58 picture.
void iconHome(BitmapContext& c) {
  c.beginPath();
  c.moveTo(13, 20);
  c.lineTo(25, 9);
  c.lineTo(37, 20);
  c.strokePath();
  c.beginPath();
  c.moveTo(16, 18);
  c.lineTo(16, 31);
  c.lineTo(34, 31);
  c.lineTo(34, 18);
  c.strokePath();
  // The door runs from y 23 to 31, ending on the floor line, and is centred on x 25 like the roof.
  c.fillRect({22, 23, 6, 8});
}

void iconAtMe(BitmapContext& c) {
  c.beginPath();
  // The ring's right edge is 25 + 4.5 = 29.5, which is the x where the stem of the sign runs down.
  c.addArc(25, 19, 4.5, 0, 2 * M_PI, true);
  c.strokePath();
  c.beginPath();
  c.moveTo(29.5, 15);
  c.lineTo(29.5, 21);
  c.addQuadCurveTo(30, 25, 33.5, 24);
  // Angles are in radians. The arc's 0.3 end lies at about (35.5, 22.3), close to where the tail
  // curve stops at (33.5, 24).
  c.addArc(25, 19, 11, 0.3, 2 * M_PI - 0.9, true);
  c.strokePath();
}

void iconPrivate(BitmapContext& c) {
  c.strokeRect({12, 11, 26, 18});
  c.beginPath();
  c.moveTo(12, 11);
  c.lineTo(25, 22);
  c.lineTo(38, 11);
  c.strokePath();
}

void iconSearch(BitmapContext& c) {
  c.beginPath();
  c.addArc(23, 17, 8, 0, 2 * M_PI, true);
  c.strokePath();
  c.beginPath();
  // The handle starts 6 right and 6 down from the lens centre, about 8.5 away, so it meets the
  // ring of radius 8 within the stroke's thickness.
  c.moveTo(29, 23);
  c.lineTo(36, 30);
  c.strokePath();
}

void iconSquare(BitmapContext& c) {
  // A step of 12 with squares of 9 leaves gaps of 3: the columns start at x 14 and 26, the rows at
  // y 9 and 21.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) c.strokeRect({14.0 + col * 12, 9.0 + row * 12, 9, 9});
}

// Only "default" gets the dimmed ink and no shadow; any other state is white with a shadow, and
// "highlight" adds a faint plate. The plate has to come first: it lies under the icon,
// prepareStroke then replaces its fill colour, and the shadow is set later so that it applies to
// the icon alone.
void tab(BitmapContext& c, void (*icon)(BitmapContext&), const char* state) {
  // Held as a std::string so that == compares the characters and not the pointers.
  const std::string s = state;
  const Color ink = s == "default" ? Color::rgba(0.82, 0.86, 0.9, 0.75) : Color::white();
  if (s == "highlight") {
    c.setFillColor(Color::rgba(1, 1, 1, 0.12));
    c.beginPath();
    c.addRoundedRect({1, 1, 48, 56}, 6);
    c.fillPath();
  }
  prepareStroke(c, ink, 2.2);
  if (s != "default") c.setShadow({0, 1}, 2, Color::rgba(0, 0, 0, 0.5));
  icon(c);
}

void barBackground(BitmapContext& c) {
  c.drawLinearGradient({0, 0}, {60, 0}, Color::rgb255(44, 52, 62), Color::rgb255(34, 40, 48), true, true);
  // A darker rim and a light hairline on the right edge of the bar.
  c.setFillColor(Color::rgba(0, 0, 0, 0.45));
  c.fillRect({63, 0, 1, 16});
  c.setFillColor(Color::rgba(1, 1, 1, 0.08));
  c.fillRect({62, 0, 1, 16});
  // The last four columns, x 64 to 68, lie outside the rim and fade from dark to clear as the
  // bar's shadow.
  c.drawLinearGradient({64, 0}, {68, 0}, Color::rgba(0, 0, 0, 0.35), Color::rgba(0, 0, 0, 0), false, false);
}

// The border is what remains visible of the outer plate once the dark inner one covers it: 2
// pixels on each side. The inner radius is 6 - 2 = 4, which keeps that width even round the
// corners.
void headFrame(BitmapContext& c, bool selected) {
  c.setFillColor(selected ? Color::rgb255(120, 180, 230) : Color::rgba(1, 1, 1, 0.85));
  c.beginPath();
  c.addRoundedRect({0, 0, 54, 54}, 6);
  c.fillPath();
  c.setFillColor(Color::rgb255(34, 40, 48));
  c.beginPath();
  c.addRoundedRect({2, 2, 50, 50}, 4);
  c.fillPath();
}

void defaultFace(BitmapContext& c) {
  c.drawLinearGradient({0, 0}, {0, 50}, Color::rgb255(214, 220, 226), Color::rgb255(186, 194, 202), true, true);
  c.setFillColor(Color::rgb255(245, 247, 249));
  c.fillEllipseInRect({16, 9, 18, 19});
  c.beginPath();
  c.moveTo(7, 50);
  // With both control points at y 33 the curve peaks at y 37.25, halfway across, so the shoulders
  // stay about 9 pixels below the head, which ends at y 28.
  c.addCurveTo(9, 33, 41, 33, 43, 50);
  c.closePath();
  c.fillPath();
}

void marker(BitmapContext& c) {
  c.setFillColor(Color::rgba(0, 0, 0, 0.35));
  c.beginPath();
  c.addRoundedRect({1, 1, 48, 56}, 7);
  c.fillPath();
  c.setStrokeColor(Color::rgba(1, 1, 1, 0.18));
  c.setLineWidth(1);
  c.beginPath();
  // A 1 pixel line centred on an outline inset by 0.5 covers whole pixels, and its outer edge
  // falls on the edge of the fill.
  c.addRoundedRect({1.5, 1.5, 47, 55}, 6.5);
  c.strokePath();
}

void toolRefresh(BitmapContext& c) {
  prepareStroke(c, Color::rgba(0.85, 0.89, 0.93, 0.9), 2.4);
  c.beginPath();
  // The arc's ends lie on either side of the top, near (32.3, 16.2) and (24.5, 15.4); the solid
  // arrow head below sits between them.
  c.addArc(27.5, 25, 10, -M_PI / 2 + 0.5, -M_PI / 2 + 2 * M_PI - 0.3, true);
  c.strokePath();
  c.beginPath();
  c.moveTo(27, 10);
  c.lineTo(33, 15);
  c.lineTo(26, 19);
  c.closePath();
  c.fillPath();
}

void toolWrite(BitmapContext& c) {
  prepareStroke(c, Color::rgba(0.85, 0.89, 0.93, 0.9), 2.4);
  c.strokeRect({16, 14, 20, 22});
  c.beginPath();
  c.moveTo(25, 29);
  c.lineTo(39, 12);
  c.strokePath();
  c.beginPath();
  c.moveTo(20, 20);
  c.lineTo(27, 20);
  c.moveTo(20, 25);
  c.lineTo(24, 25);
  c.strokePath();
}

void toolSettings(BitmapContext& c) {
  prepareStroke(c, Color::rgba(0.85, 0.89, 0.93, 0.9), 2.4);
  c.beginPath();
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    // Eight teeth, 45 degrees apart, run from radius 8 to 12. For i = 0 that is from (35.5, 25) to
    // (39.5, 25), starting on the larger ring drawn next.
    c.moveTo(27.5 + 8 * std::cos(a), 25 + 8 * std::sin(a));
    c.lineTo(27.5 + 12 * std::cos(a), 25 + 12 * std::sin(a));
  }
  c.strokePath();
  c.beginPath();
  c.addArc(27.5, 25, 8, 0, 2 * M_PI, true);
  c.strokePath();
  c.beginPath();
  c.addArc(27.5, 25, 3, 0, 2 * M_PI, true);
  c.strokePath();
}

// A dark row above a light one gives an engraved look. The pictures are 3 high, so the third row
// is left undrawn; w should match the width given in the job.
void line(BitmapContext& c, double w) {
  c.setFillColor(Color::rgba(0, 0, 0, 0.45));
  c.fillRect({0, 0, w, 1});
  c.setFillColor(Color::rgba(1, 1, 1, 0.12));
  c.fillRect({0, 1, w, 1});
}

void shade(BitmapContext& c, bool left) {
  const Color dark = Color::rgba(0, 0, 0, 0.25), clear = Color::rgba(0, 0, 0, 0);
  // Swapping the two end colours mirrors the fade: the left picture is dark at x 0, the right one
  // at x 4.
  c.drawLinearGradient({0, 0}, {4, 0}, left ? dark : clear, left ? clear : dark, true, true);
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
  std::vector<Job> jobs = {
      {"img_Navigation_bg2.png", 68, 16, barBackground},
      {"img_navigation_head_bg.png", 54, 54, [](BitmapContext& c) { headFrame(c, false); }},
      {"img_navigation_head_select_bg.png", 54, 54, [](BitmapContext& c) { headFrame(c, true); }},
      {"defaultface.png", 50, 50, defaultFace},
      {"img_navigation_button_select_bg.png", 50, 58, marker},
      {"img_navigation_refresh.png", 55, 50, toolRefresh},
      {"img_navigation_write.png", 55, 50, toolWrite},
      {"img_navigation_settings.png", 55, 50, toolSettings},
      {"img_navigation_tabbar_line.png", 44, 3, [](BitmapContext& c) { line(c, 44); }},
      {"splitLineBtn.png", 39, 3, [](BitmapContext& c) { line(c, 39); }},
      {"timeline_Shade_left.png", 4, 11, [](BitmapContext& c) { shade(c, true); }},
      {"timeline_Shade_right.png", 4, 11, [](BitmapContext& c) { shade(c, false); }},
  };
  const std::pair<const char*, void (*)(BitmapContext&)> tabs[] = {
      {"home", iconHome}, {"atme", iconAtMe}, {"private_msg", iconPrivate}, {"search", iconSearch},
      {"square", iconSquare}};
  for (const auto& [stem, icon] : tabs) {
    for (const char* state : {"default", "highlight", "select"}) {
      // The drawing runs after these loops have ended, so icon and state are captured by value.
      // Copying the state pointer is enough, since it points to a string literal.
      auto draw = [icon = icon, state](BitmapContext& c) { tab(c, icon, state); };
      jobs.push_back({std::string("img_navigation_") + stem + "_" + state + ".png", 50, 58, draw});
    }
  }
  for (const Job& job : jobs) {
    const auto file = images / job.name;
    if (!write(file, job.w, job.h, job.draw)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
    std::printf("wrote %s\n", file.c_str());
  }
  return 0;
}
