// Draws the stand-in pictures of the splash, the login screen, the
// verification panel, the first-run guide and the web panel's toolbar: calm
// blue gradients, light panels with soft edges and plain line icons.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"

#include "PngFile.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using Draw = std::function<void(BitmapContext&)>;

// Reports failure through the result instead of stopping, and leaves it to main() to gather the
// results.
bool write(const std::filesystem::path& file, int w, int h, const Draw& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) return false;
  draw(*c);
  return nr_tools::writePngFile(*c, file);
}

Color rgb(int r, int g, int b, double a = 1) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

// The start image: a deep blue gradient with a few soft light circles.
Draw startImage(int w, int h) {
  // Captures the size by value, because the drawing runs after startImage() has returned.
  return [w, h](BitmapContext& c) {
    c.drawLinearGradient({0, 0}, {0, double(h)}, rgb(28, 78, 140), rgb(12, 34, 70));
    c.setFillColor(rgb(255, 255, 255, 0.05));
    for (int i = 0; i < 6; ++i) {
      const double r = 60 + 35 * i;
      // Here r is the diameter, from 60 for the first circle to 235 for the last. Centres step
      // from 15 to 85 percent of the width, while the height cycles through 20, 30 and 40 percent.
      // A circle that passes the edge is cut by the canvas.
      c.fillEllipseInRect({w * (0.15 + 0.14 * i) - r / 2, h * (0.2 + 0.1 * (i % 3)) - r / 2, r, r});
    }
  };
}

// A paper aircraft over a rising line: the service's mark in the logo and splash.
void aircraft(BitmapContext& c, double x, double y, double s, Color ink) {
  // All points are fractions of s from the corner (x, y), so the shape stays inside a square of
  // side s and can be drawn at any size.
  c.setFillColor(ink);
  c.beginPath();
  c.moveTo(x, y + 0.55 * s);
  c.lineTo(x + s, y);
  c.lineTo(x + 0.62 * s, y + s);
  c.lineTo(x + 0.45 * s, y + 0.68 * s);
  c.closePath();
  c.fillPath();
  // The underside takes the same ink at three quarters of its brightness with the alpha unchanged.
  // It shares the edge from (0.45, 0.68) to (1, 0) with the upper face, which makes that edge look
  // like a fold.
  c.setFillColor(Color::rgba(ink.r * 0.75, ink.g * 0.75, ink.b * 0.75, ink.a));
  c.beginPath();
  c.moveTo(x + 0.45 * s, y + 0.68 * s);
  c.lineTo(x + s, y);
  c.lineTo(x + 0.4 * s, y + 0.9 * s);
  c.closePath();
  c.fillPath();
}

void splash(BitmapContext& c) {
  c.setFillColor(rgb(255, 255, 255, 0.08));
  // The disc is centred on x 384, half of the 768-wide canvas, and the aircraft, 200 wide from x
  // 284, has the same centre line.
  c.fillEllipseInRect({184, 118, 400, 400});
  aircraft(c, 284, 198, 200, rgb(250, 250, 255));
  c.setStrokeColor(rgb(255, 255, 255, 0.5));
  c.setLineWidth(4);
  c.setLineCap(pf::gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(200, 520);
  c.addCurveTo(330, 470, 440, 560, 570, 500);
  c.strokePath();
}

void logo(BitmapContext& c) {
  aircraft(c, 20, 26, 100, rgb(250, 250, 255));
  c.setFillColor(rgb(255, 255, 255, 0.9));
  // Three bars standing for the wordmark (text is the program's business).
  c.addRoundedRect({150, 46, 300, 22}, 11);
  c.fillPath();
  // The second bar is shorter and fainter than the first. Both radii are half the bar's height,
  // which gives fully round ends.
  c.setFillColor(rgb(255, 255, 255, 0.55));
  c.addRoundedRect({150, 84, 220, 14}, 7);
  c.fillPath();
}

void panel(BitmapContext& c, int w, int h) {
  c.setShadow({0, 2}, 6, rgb(0, 0, 0, 0.35));
  c.setFillColor(rgb(244, 246, 249));
  // The plate leaves 3 units free above and 6 below, as the shadow falls downwards. Writing 8.0
  // and 9.0 makes the values doubles; a plain int variable would be a narrowing conversion inside
  // the braces.
  c.addRoundedRect({4, 3, w - 8.0, h - 9.0}, 12);
  c.fillPath();
  // Cleared before the outline is stroked, or that line would cast a shadow of its own onto the
  // plate.
  c.clearShadow();
  c.setStrokeColor(rgb(200, 206, 214));
  c.setLineWidth(1);
  c.addRoundedRect({4.5, 3.5, w - 9.0, h - 10.0}, 12);
  c.strokePath();
}

void field(BitmapContext& c) {
  c.setFillColor(rgb(255, 255, 255));
  c.addRoundedRect({0.5, 0.5, 19, 38}, 7);
  c.fillPath();
  c.setStrokeColor(rgb(170, 178, 190));
  c.setLineWidth(1);
  // Half a unit in, so the 1-wide line fills the canvas's outermost unit instead of being cut in
  // half by its edge.
  c.addRoundedRect({0.5, 0.5, 19, 38}, 7);
  c.strokePath();
}

Draw button(Color top, Color bottom, Color edge) {
  return [=](BitmapContext& c) {
    c.saveGState();
    c.addRoundedRect({0.5, 0.5, 29, 43}, 8);
    c.clip();
    c.drawLinearGradient({0, 0}, {0, 44}, top, bottom);
    // The clip has to end before the stroke: the line is centred on the clip's edge and would lose
    // its outer half.
    c.restoreGState();
    c.setStrokeColor(edge);
    c.setLineWidth(1);
    c.addRoundedRect({0.5, 0.5, 29, 43}, 8);
    c.strokePath();
  };
}

// Page 1 gets the blue ground and the wide list; any other number gets the green ground and the
// wide detail pane.
Draw guidePage(int page) {
  return [page](BitmapContext& c) {
    if (page == 1) {
      c.drawLinearGradient({0, 0}, {1024, 748}, rgb(30, 96, 160), rgb(20, 50, 96));
    } else {
      c.drawLinearGradient({0, 0}, {1024, 748}, rgb(34, 120, 118), rgb(18, 60, 84));
    }
    c.setFillColor(rgb(255, 255, 255, 0.12));
    c.addRoundedRect({162, 120, 700, 440}, 24);
    c.fillPath();
    // A sketch of the tablet's screens: a left list and a right detail.
    c.setFillColor(rgb(255, 255, 255, 0.85));
    for (int i = 0; i < 5; ++i) {
      // Rows are 52 high with gaps of 20; the last one ends at 160 + 288 + 52 = 500.
      c.addRoundedRect({200, 160 + 72.0 * i, page == 1 ? 360.0 : 280.0, 52}, 8);
      c.fillPath();
    }
    c.setFillColor(rgb(255, 255, 255, page == 1 ? 0.45 : 0.7));
    // The pane starts 30 to the right of the list (200 + 360 + 30 = 590, or 200 + 280 + 30 = 510)
    // and ends at x 826 on both pages. Its bottom is level with the last row.
    c.addRoundedRect({page == 1 ? 590.0 : 510.0, 160, page == 1 ? 236.0 : 316.0, 340}, 10);
    c.fillPath();
    aircraft(c, 470, 600, 80, rgb(255, 255, 255, 0.9));
  };
}

void box(BitmapContext& c, bool checked) {
  c.setFillColor(rgb(255, 255, 255));
  c.addRoundedRect({1.5, 1.5, 22, 22}, 4);
  c.fillPath();
  c.setStrokeColor(rgb(120, 130, 140));
  c.setLineWidth(1.5);
  c.addRoundedRect({1.5, 1.5, 22, 22}, 4);
  c.strokePath();
  // Both states share the box, so the checked picture differs from the plain one by the tick
  // alone.
  if (!checked) return;
  c.setStrokeColor(rgb(40, 150, 70));
  c.setLineWidth(3.5);
  c.setLineCap(pf::gfx::LineCap::Round);
  c.setLineJoin(pf::gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(6, 13);
  c.lineTo(11, 18);
  c.lineTo(20, 7);
  c.strokePath();
}

void toolbarBackground(BitmapContext& c) {
  c.drawLinearGradient({0, 0}, {0, 44}, rgb(72, 80, 92), rgb(44, 50, 60));
  c.setFillColor(rgb(20, 24, 30));
  c.fillRect({0, 43, 20, 1});
}

using Icon = std::function<void(BitmapContext&)>;
// Sets the common ink and line style first, so a shape passed in has just its geometry to draw.
// The shape is copied into the closure, which may outlive the argument.
Draw icon(const Icon& shape) {
  return [shape](BitmapContext& c) {
    c.setStrokeColor(rgb(236, 238, 240));
    c.setFillColor(rgb(236, 238, 240));
    c.setLineWidth(2.5);
    c.setLineCap(pf::gfx::LineCap::Round);
    c.setLineJoin(pf::gfx::LineJoin::Round);
    shape(c);
  };
}

void arrow(BitmapContext& c, bool left) {
  // Mirrors the arrow about x 17, the middle of the 34-wide canvas: the tip lies at 17 + 9 = 26
  // for forward and 17 - 9 = 8 for back.
  const double d = left ? -1 : 1;
  c.beginPath();
  c.moveTo(17 - 7 * d, 17);
  c.lineTo(17 + 8 * d, 17);
  c.strokePath();
  c.beginPath();
  c.moveTo(17 + 1 * d, 9);
  c.lineTo(17 + 9 * d, 17);
  c.lineTo(17 + 1 * d, 25);
  c.strokePath();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = std::filesystem::path(argv[1]) / "images";
  std::filesystem::create_directories(out);
  bool ok = true;
  // write() stands on the left of && so that it still runs after an earlier failure; the other way
  // round, one failure would skip all later pictures.
  auto put = [&](const char* name, int w, int h, const Draw& d) { ok = write(out / name, w, h, d) && ok; };
  put("Default-Portrait~ipad.png", 768, 1004, startImage(768, 1004));
  put("Default-Landscape~ipad.png", 1024, 748, startImage(1024, 748));
  // Drawings with fixed coordinates, such as this one, rely on the size given here; a change of
  // size needs a change in the function as well.
  put("Default_splash.png", 768, 635, splash);
  put("login_logo.png", 490, 152, logo);
  put("login_bkg.png", 393, 200, [](BitmapContext& c) { panel(c, 393, 200); });
  put("verify_bg.png", 478, 305, [](BitmapContext& c) { panel(c, 478, 305); });
  put("textfield.png", 20, 39, field);
  put("login_Btn.png", 30, 44, button(rgb(82, 156, 226), rgb(34, 98, 180), rgb(24, 74, 140)));
  put("regist_Btn.png", 30, 44, button(rgb(252, 252, 252), rgb(214, 218, 224), rgb(160, 166, 176)));
  put("guide1.png", 1024, 748, guidePage(1));
  put("guide2.png", 1024, 748, guidePage(2));
  put("guide_box_normal.png", 25, 25, [](BitmapContext& c) { box(c, false); });
  put("guide_box_pressed.png", 25, 25, [](BitmapContext& c) { box(c, true); });
  put("img_webview_bg.png", 20, 44, toolbarBackground);
  put("img_webview_go_back.png", 34, 34, icon([](BitmapContext& c) { arrow(c, true); }));
  put("img_webview_go_forward.png", 34, 34, icon([](BitmapContext& c) { arrow(c, false); }));
  put("img_webview_refresh.png", 34, 34, icon([](BitmapContext& c) {
        // Most of a circle, open at the top right, with an arrow head there.
        c.beginPath();
        c.moveTo(17 + 9 * std::cos(-0.6), 17 + 9 * std::sin(-0.6));
        for (int i = 1; i <= 40; ++i) {
          // Forty short lines take the angle from -0.6 down to about -5.78 radians, which is the
          // same direction as 0.5, so a gap of 1.1 radians stays open.
          const double a = -0.6 - (2 * M_PI - 1.1) * i / 40.0;
          c.lineTo(17 + 9 * std::cos(a), 17 + 9 * std::sin(a));
        }
        c.strokePath();
        c.beginPath();
        c.moveTo(25, 7);
        // The corner of the arrow head lies next to the arc's starting point, about (24.4, 11.9).
        c.lineTo(24.5, 12.5);
        c.lineTo(19, 11.5);
        c.strokePath();
      }));
  put("img_webview_more.png", 34, 34, icon([](BitmapContext& c) {
        // Dots 5 wide, centred on x 10, 18 and 26 and on y 17.
        for (int i = 0; i < 3; ++i) c.fillEllipseInRect({7.5 + 8 * i, 14.5, 5, 5});
      }));
  put("img_webview_close.png", 34, 34, icon([](BitmapContext& c) {
        c.beginPath();
        c.moveTo(10, 10);
        c.lineTo(24, 24);
        c.moveTo(24, 10);
        c.lineTo(10, 24);
        c.strokePath();
      }));
  put("img_webview_full.png", 34, 34, icon([](BitmapContext& c) { c.strokeRect({7, 8, 20, 18}); }));
  put("img_webview_half.png", 34, 34, icon([](BitmapContext& c) {
        c.strokeRect({7, 8, 20, 18});
        // Fills the right half of the frame, from x 17 to 27.
        c.fillRect({17, 8, 10, 18});
      }));
  return ok ? 0 : 1;
}
