// Draws the stand-in pictures of the mentions, topic and official-account
// pages (see CMakeLists.txt).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Resources.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using pf::gfx::Rect;
using Path = std::filesystem::path;

// Set once by main() before the first write() call; write() joins the picture's name to it.
Path gOut;
// Counts pictures that could not be made, so one failure does not stop the rest; main() turns a
// count above zero into exit code 1.
int gFailures = 0;

// Passes the size to draw as doubles, so the drawing code can halve it without integer division.
void write(const std::string& name, int w, int h, const std::function<void(BitmapContext&, double, double)>& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) {
    ++gFailures;
    return;
  }
  draw(*c, w, h);
  auto png = pf::gfx::encodePNG(*c->snapshot());
  std::ofstream out(gOut / name, std::ios::binary | std::ios::trunc);
  // The null test comes first, so png is never followed when encoding gave nothing. A file that
  // did not open makes write() fail too, so this one test covers both cases.
  if (!png || !out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()))) {
    ++gFailures;
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
  }
}

// Channels run from 0 to 255 and alpha from 0 to 1. Dividing by 255.0 keeps the fraction; an
// integer division would turn 214 into 0.
Color rgb(int r, int g, int b, double a = 1) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

void roundedFill(BitmapContext& c, const Rect& r, double radius, Color fill) {
  c.setFillColor(fill);
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.closePath();
  c.fillPath();
}

void roundedStroke(BitmapContext& c, const Rect& r, double radius, Color stroke, double width) {
  c.setStrokeColor(stroke);
  c.setLineWidth(width);
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.closePath();
  c.strokePath();
}

// One segment of the tab strip: rounded on the outer side(s) only. Part 0
// is the left end, 1 the middle, 2 the right end.
void segment(BitmapContext& c, double w, double h, int part, bool selected) {
  const double r = 6;
  // The clip shape starts half a unit in; the outline stroked further down is set so that its
  // outer edge falls on the same line.
  const Rect outer(0.5, 0.5, w - 1, h - 1);
  // Saved so that restoreGState() lifts the clip again before the outline, shadow and divider are
  // drawn.
  c.saveGState();
  c.beginPath();
  // Square corners on the inner sides: widen the rounded rect past them.
  const double left = part == 0 ? outer.origin.x : -r;
  // For the left part, 161 wide, this gives 167: the right-hand corners curve between x 161 and
  // 167, beyond the canvas, so the visible right side is straight. The middle part runs past both
  // sides.
  const double right = part == 2 ? outer.maxX() : w + r;
  c.addRoundedRect(Rect(left, outer.origin.y, right - left, outer.size.height), r);
  c.closePath();
  c.clip();
  if (selected) {
    c.drawLinearGradient({0, 0}, {0, h}, rgb(214, 218, 224), rgb(234, 236, 240));
  } else {
    c.drawLinearGradient({0, 0}, {0, h}, rgb(252, 252, 252), rgb(236, 238, 240));
  }
  c.restoreGState();
  roundedStroke(c, Rect(left + 0.5, 1, right - left - 1, h - 2), r, rgb(196, 200, 206), 1);
  if (selected) {
    // A soft inner shadow along the top.
    c.setFillColor(rgb(0, 0, 0, 0.06));
    // The band keeps 3 units away from a rounded outer end: on the left part it runs from x 3 to
    // 161, on the right part, 159 wide, from 0 to 156.
    c.fillRect({part == 0 ? 3.0 : 0.0, 1.5, w - (part == 0 ? 3.0 : 0.0) - (part == 2 ? 3.0 : 0.0), 3});
  }
  // The divider on the right of the left and middle parts.
  if (part != 2) {
    // The right part has no divider, so the three pictures laid edge to edge show two lines, not
    // three.
    c.setFillColor(rgb(196, 200, 206));
    c.fillRect({w - 1, 1, 1, h - 2});
  }
}

// A pen over a speech bubble: posting about a topic.
void writeIcon(BitmapContext& c, double w, double h) {
  const Color ink = rgb(120, 130, 142);
  // Across, the shapes are placed from the middle of the canvas; down, they use fixed numbers that
  // fit a height of 30. The bubble's lower line covers y 19 to 21, so the tail below, starting at
  // 19, joins it without a gap.
  roundedStroke(c, {w / 2 - 13, 3, 22, 17}, 4, ink, 2);
  c.setFillColor(ink);
  c.beginPath();
  c.moveTo(w / 2 - 8, 19);
  c.lineTo(w / 2 - 10, 26);
  c.lineTo(w / 2 - 2, 19.5);
  c.closePath();
  c.fillPath();
  c.beginPath();
  c.moveTo(w / 2 + 3, 24);
  c.lineTo(w / 2 + 5, 18);
  c.lineTo(w / 2 + 14, 8);
  c.lineTo(w / 2 + 17, 11);
  c.lineTo(w / 2 + 7, 21);
  c.closePath();
  c.fillPath();
}

// A star: outlined when the topic is not kept, filled when it is.
void starIcon(BitmapContext& c, double w, double h, bool kept) {
  const double cx = w / 2, cy = h / 2 + 1, R = 12, r = 5.2;
  c.beginPath();
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart, starting straight up because y grows downwards. Even points lie
    // on the outer radius and odd ones on the inner: on a 44 x 30 canvas point 0 is at (22, 4).
    const double a = -3.14159265358979 / 2 + i * 3.14159265358979 / 5;
    const double k = i % 2 ? r : R;
    const double x = cx + k * std::cos(a), y = cy + k * std::sin(a);
    if (i == 0) {
      c.moveTo(x, y);
    } else {
      c.lineTo(x, y);
    }
  }
  c.closePath();
  if (kept) {
    c.setFillColor(rgb(246, 176, 40));
    c.fillPath();
  } else {
    c.setStrokeColor(rgb(120, 130, 142));
    c.setLineWidth(2);
    c.strokePath();
  }
}

// The three count tiles differ in accent alone. The outline is inset by 1.5, so its 1-wide line
// covers the outermost unit of the plate instead of spilling past it.
void tile(BitmapContext& c, double w, double h, Color accent) {
  roundedFill(c, {1, 1, w - 2, h - 2}, 5, rgb(248, 249, 250));
  roundedStroke(c, {1.5, 1.5, w - 3, h - 3}, 5, rgb(206, 210, 216), 1);
  c.setFillColor(accent);
  c.fillRect({8, h - 4.5, w - 16, 1.5});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  pf::gfx::setResourceDirectory(argv[1]);
  gOut = Path(argv[1]) / "images";
  // Needed before the first write(), since opening a file does not create its folder. A folder
  // that already exists is no error.
  std::filesystem::create_directories(gOut);

  // The mentions page's tab strip.
  const char* parts[3] = {"left", "mid", "right"};
  // The widths add up to 480 for the whole strip.
  const int widths[3] = {161, 160, 159};
  for (int i = 0; i < 3; ++i) {
    for (bool selected : {false, true}) {
      write(std::string("button_") + parts[i] + (selected ? "_sel" : "") + ".png", widths[i], 37,
            [i, selected](BitmapContext& c, double w, double h) { segment(c, w, h, i, selected); });
    }
  }
  write("search_top_bg_line.png", 11, 1, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(0, 0, 0, 0.12));
    c.fillRect({0, 0, w, h});
  });

  // The topic page's strip.
  write("img_write_topic_reply.png", 44, 30, writeIcon);
  write("img_subscrib.png", 44, 30, [](BitmapContext& c, double w, double h) { starIcon(c, w, h, false); });
  write("img_subscribed.png", 44, 30, [](BitmapContext& c, double w, double h) { starIcon(c, w, h, true); });

  // The official-account page.
  write("officialpelto_defalute.png", 82, 82, [](BitmapContext& c, double w, double h) {
    // The white line covers the outer 2 units and the faint dark one then goes over the outer half
    // of it. Nothing is painted in the middle.
    roundedStroke(c, {1, 1, w - 2, h - 2}, 5, rgb(255, 255, 255), 2);
    roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 5, rgb(0, 0, 0, 0.18), 1);
  });
  write("mark.png", 26, 26, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(242, 160, 30));
    c.fillEllipseInRect({2, 2, w - 4, h - 4});
    c.setStrokeColor(Color::white());
    c.setLineWidth(2.5);
    c.beginPath();
    c.moveTo(7.5, 13.5);
    c.lineTo(11.5, 17.5);
    c.lineTo(18.5, 9);
    c.strokePath();
  });
  write("button_officialPelTo_follow_normal.png", 93, 37, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {1, 1, w - 2, h - 2}, 6, rgb(255, 255, 255));
    c.saveGState();
    c.beginPath();
    c.addRoundedRect({1, 1, w - 2, h - 2}, 6);
    // The gradient has no shape of its own, so the clip cuts it to the button's rounded form.
    c.clip();
    c.drawLinearGradient({0, 0}, {0, h}, rgb(253, 253, 253), rgb(232, 235, 238));
    c.restoreGState();
    roundedStroke(c, {1.5, 1.5, w - 3, h - 3}, 6, rgb(180, 186, 194), 1);
  });
  write("button_officialPelTo_follow_pressed.png", 93, 37, [](BitmapContext& c, double w, double h) {
    // Same shape and outline position as the normal button, so swapping the two pictures does not
    // shift the edge.
    roundedFill(c, {1, 1, w - 2, h - 2}, 6, rgb(214, 219, 226));
    roundedStroke(c, {1.5, 1.5, w - 3, h - 3}, 6, rgb(160, 168, 178), 1);
  });
  write("button_officialPelTo_guangbo.png", 166, 63,
        [](BitmapContext& c, double w, double h) { tile(c, w, h, rgb(66, 140, 216)); });
  write("button_officialPelTo_tingzhong.png", 166, 63,
        [](BitmapContext& c, double w, double h) { tile(c, w, h, rgb(90, 178, 92)); });
  write("button_officialPelTo_shouting.png", 166, 63,
        [](BitmapContext& c, double w, double h) { tile(c, w, h, rgb(240, 150, 50)); });
  return gFailures == 0 ? 0 : 1;
}
