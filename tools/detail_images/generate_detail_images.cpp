// Draws the stand-in pictures of the message detail page (see CMakeLists.txt).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Resources.h"
#include "pf/gfx/Text.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using pf::gfx::Rect;
using Path = std::filesystem::path;
constexpr double kPi = std::numbers::pi;

// Set by main before the first call to write, which joins each picture's name to it.
Path gOut;
// Raised by write instead of stopping the run, so one bad picture does not keep the later ones
// from being drawn. main turns a nonzero count into exit code 1.
int gFailures = 0;

// Makes a w by h canvas, lets the callback paint it, then encodes a snapshot and stores it under
// gOut. The callback receives the pixel size as doubles, so halves such as w / 2 keep their
// fraction. A canvas that cannot be created is counted without a message; a failed encode or write
// is also reported on stderr.
void write(const std::string& name, int w, int h, const std::function<void(BitmapContext&, double, double)>& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) {
    ++gFailures;
    return;
  }
  draw(*c, w, h);
  auto png = pf::gfx::encodePNG(*c->snapshot());
  std::ofstream out(gOut / name, std::ios::binary | std::ios::trunc);
  // png is tested first because the write reads its bytes. A stream that failed to open makes the
  // write fail too, so a missing folder ends in this same branch.
  if (!png || !out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()))) {
    ++gFailures;
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
  }
}

// Channels are 0 to 255 and alpha is 0 to 1. Dividing by 255.0 avoids integer division, which
// would turn 120 into 0 instead of about 0.47.
Color rgb(int r, int g, int b, double a = 1) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

const Color kIcon = rgb(120, 130, 142);

// Leaves its colour and width set on the context, so a caller that strokes something else
// afterwards has to set its own.
void line(BitmapContext& c, double x0, double y0, double x1, double y1, Color colour, double width) {
  c.setStrokeColor(colour);
  c.setLineWidth(width);
  c.beginPath();
  c.moveTo(x0, y0);
  c.lineTo(x1, y1);
  c.strokePath();
}

// Two arrows chasing each other round a box: a repost.
void repostIcon(BitmapContext& c, double w, double h) {
  // The second arrow is the first turned by half a circle, with both offsets negated: (-10, +2)
  // becomes (+10, -2). Change the two together. Each shaft ends where the base of its head begins,
  // 8 from the centre.
  const double cx = w / 2, cy = h / 2;
  c.setStrokeColor(kIcon);
  c.setLineWidth(2.4);
  c.beginPath();
  c.moveTo(cx - 10, cy + 2);
  c.lineTo(cx - 10, cy - 6);
  c.lineTo(cx + 8, cy - 6);
  c.strokePath();
  c.beginPath();
  c.moveTo(cx + 10, cy - 2);
  c.lineTo(cx + 10, cy + 6);
  c.lineTo(cx - 8, cy + 6);
  c.strokePath();
  c.setFillColor(kIcon);
  c.beginPath();
  c.moveTo(cx + 8, cy - 11);
  c.lineTo(cx + 14, cy - 6);
  c.lineTo(cx + 8, cy - 1);
  c.closePath();
  c.fillPath();
  c.beginPath();
  c.moveTo(cx - 8, cy + 1);
  c.lineTo(cx - 14, cy + 6);
  c.lineTo(cx - 8, cy + 11);
  c.closePath();
  c.fillPath();
}

// A speech bubble: a comment.
void commentIcon(BitmapContext& c, double w, double h) {
  const double cx = w / 2, cy = h / 2;
  c.setStrokeColor(kIcon);
  c.setLineWidth(2.2);
  c.beginPath();
  c.addRoundedRect({cx - 13, cy - 10, 26, 17}, 4);
  c.closePath();
  c.strokePath();
  c.setFillColor(kIcon);
  c.beginPath();
  // The tail starts at cy + 6, one pixel above the bubble's lower edge at cy + 7, so no gap shows
  // between them.
  c.moveTo(cx - 6, cy + 6);
  c.lineTo(cx - 9, cy + 12);
  c.lineTo(cx, cy + 6);
  c.closePath();
  c.fillPath();
  // Subtracting the radius 1.6 puts the dot centres at cx - 7, cx and cx + 7, and at cy - 1.5, the
  // middle of the bubble's height.
  for (int i = -1; i <= 1; ++i) c.fillEllipseInRect({cx + i * 7 - 1.6, cy - 3.1, 3.2, 3.2});
}

// A five-pointed star, outlined or filled: keep / kept.
void star(BitmapContext& c, double w, double h, bool filled) {
  // The top point reaches 12 above the centre but the lower ones just 9.7 below it (12 * sin 54°),
  // so the centre moves down by 1 to look balanced.
  const double cx = w / 2, cy = h / 2 + 1, outer = 12, inner = 5;
  c.beginPath();
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? inner : outer;
    // Starts straight up, as y grows downward, and turns 36° a step. Even steps use the outer
    // radius and odd ones the inner: on a 44 by 32 canvas step 0 lands at (22, 5).
    const double a = -kPi / 2 + i * kPi / 5;
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0) {
      c.moveTo(x, y);
    } else {
      c.lineTo(x, y);
    }
  }
  c.closePath();
  if (filled) {
    c.setFillColor(rgb(246, 170, 30));
    c.fillPath();
  } else {
    c.setStrokeColor(kIcon);
    c.setLineWidth(2);
    c.strokePath();
  }
}

void moreIcon(BitmapContext& c, double w, double h) {
  c.setFillColor(kIcon);
  for (int i = -1; i <= 1; ++i) c.fillEllipseInRect({w / 2 + i * 9 - 3, h / 2 - 3, 6, 6});
}

void closeIcon(BitmapContext& c, double w, double h, bool pressed) {
  // The tint goes down first so that the cross lies on top of it.
  if (pressed) {
    c.setFillColor(rgb(0, 0, 0, 0.08));
    c.fillRect({0, 0, w, h});
  }
  const double cx = w / 2, cy = h / 2, r = 9;
  const Color colour = pressed ? rgb(80, 88, 98) : kIcon;
  line(c, cx - r, cy - r, cx + r, cy + r, colour, 2.6);
  line(c, cx - r, cy + r, cx + r, cy - r, colour, 2.6);
}

void playDisc(BitmapContext& c, double w, double h, bool pressed) {
  c.setFillColor(pressed ? rgb(38, 120, 190) : rgb(58, 150, 220));
  c.fillEllipseInRect({1, 1, w - 2, h - 2});
  c.setStrokeColor(rgb(255, 255, 255, 0.8));
  c.setLineWidth(1.5);
  c.beginPath();
  c.addEllipseInRect({4, 4, w - 8, h - 8});
  c.strokePath();
  // For a 42 pixel canvas cx is 23 and r is 8.4, so the triangle runs from x 17.1 to its tip at
  // 31.4.
  const double cx = w / 2 + 2, cy = h / 2, r = w / 5;
  c.setFillColor(Color::white());
  c.beginPath();
  c.moveTo(cx - r * 0.7, cy - r);
  c.lineTo(cx + r, cy);
  c.lineTo(cx - r * 0.7, cy + r);
  c.closePath();
  c.fillPath();
}

void musicLogo(BitmapContext& c, double w, double h) {
  c.setFillColor(rgb(58, 150, 220, 0.12));
  c.beginPath();
  c.addRoundedRect({0.5, 0.5, w - 1, h - 1}, 4);
  c.closePath();
  c.fillPath();
  // A note.
  c.setFillColor(rgb(58, 150, 220));
  c.fillEllipseInRect({5, 13, 7, 6});
  // The stem is 1.6 wide around x 11.3 and so meets the right edge of the note head, which ends at
  // x 12.
  line(c, 11.3, 16, 11.3, 5, rgb(58, 150, 220), 1.6);
  line(c, 11.3, 5, 16, 7, rgb(58, 150, 220), 1.6);
  auto font = pf::gfx::Font::boldSystemFont(12);
  pf::gfx::drawText(c, "音乐", {22, (h - pf::gfx::sizeWithFont("音乐", *font).height) / 2}, *font, rgb(58, 150, 220));
}

void refreshArrow(BitmapContext& c, double w, double h, Color colour) {
  const double cx = w / 2, cy = h / 2, r = 9;
  c.setStrokeColor(colour);
  c.setLineWidth(2.4);
  c.beginPath();
  c.addArc(cx, cy, r, -kPi / 3, kPi * 1.4, false);
  c.strokePath();
  // This must stay equal to the start angle of the arc above, since the arrowhead is placed on
  // that end of it.
  const double a = -kPi / 3;
  const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
  c.setFillColor(colour);
  c.beginPath();
  c.moveTo(x + 5, y - 3);
  c.lineTo(x + 1, y + 6);
  c.lineTo(x - 5, y - 2);
  c.closePath();
  c.fillPath();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  pf::gfx::setResourceDirectory(argv[1]);
  gOut = Path(argv[1]) / "images";
  // Needed before the first write, because opening an output stream does not create folders.
  // Folders that already exist are left as they are.
  std::filesystem::create_directories(gOut);

  write("img_detail_repay.png", 44, 32, repostIcon);
  write("img_detail_comment_btn.png", 44, 32, commentIcon);
  write("img_detail_unkeep.png", 44, 32, [](BitmapContext& c, double w, double h) { star(c, w, h, false); });
  write("img_detail_kept.png", 44, 32, [](BitmapContext& c, double w, double h) { star(c, w, h, true); });
  write("img_detail_more.png", 44, 32, moreIcon);
  write("img_otherinfo_bg_pressed.png", 44, 32, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(0, 0, 0, 0.1));
    c.beginPath();
    c.addRoundedRect({0, 0, w, h}, 5);
    c.closePath();
    c.fillPath();
  });
  // Both states share one canvas size and one cross position, so swapping the pictures does not
  // move the cross.
  write("img_detail_close.png", 55, 80, [](BitmapContext& c, double w, double h) { closeIcon(c, w, h, false); });
  write("img_detail_close_highlight.png", 55, 80,
        [](BitmapContext& c, double w, double h) { closeIcon(c, w, h, true); });
  write("music_play_default.png", 42, 42, [](BitmapContext& c, double w, double h) { playDisc(c, w, h, false); });
  write("music_play_pressed.png", 42, 42, [](BitmapContext& c, double w, double h) { playDisc(c, w, h, true); });
  write("t_pelto_xiangqing_musiclogo.png", 76, 25, musicLogo);
  write("img_detail_refresh_in_cell_pressed.png", 32, 32,
        [](BitmapContext& c, double w, double h) { refreshArrow(c, w, h, rgb(60, 70, 82)); });
  return gFailures == 0 ? 0 : 1;
}
