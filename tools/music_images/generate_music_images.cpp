// Draws the stand-in pictures of the music panel: a dark translucent bar with
// a soft top highlight, light round icons, and a green record as the logo.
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

// Each picture has its own function, which paints at fixed coordinates on a canvas whose size main
// chooses, and write saves that canvas as a PNG. The play, pause and close icons begin with the
// shared ring and add their sign in the same ink. main chains the writes, so the first failure
// skips the remaining pictures and gives exit status 1.
const Color kInk = Color::rgba(1, 1, 1, 0.95);
const Color kGreen = Color::rgb255(162, 202, 146);

bool write(const std::filesystem::path& file, int w, int h, const Draw& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) return false;
  draw(*c);
  return nr_tools::writePngFile(*c, file);
}

// The bar: a pill end on the left, straight on the right (the screen's edge).
void bar(BitmapContext& c) {
  // Must match the canvas size in main; r is half of h so that the round end meets both long
  // edges.
  const double w = 544, h = 51, r = 25.5;
  c.beginPath();
  c.moveTo(w, 0);
  c.lineTo(r, 0);
  // Joins (25.5, 0), where the top edge stopped, to (25.5, 51), where the bottom edge starts. The
  // last argument picks the way round, which has to pass through the left side.
  c.addArc(r, r, r, -M_PI / 2, M_PI / 2, false);
  c.lineTo(w, h);
  c.closePath();
  c.clip();
  c.drawLinearGradient({0, 0}, {0, h}, Color::rgb255(58, 62, 68, 0.94), Color::rgb255(28, 30, 34, 0.94), true, true);
  c.setFillColor(Color::rgba(1, 1, 1, 0.16));
  // Begins at r because the straight part of the top edge starts there.
  c.fillRect({r, 0, w - r, 1});
}

void roundIcon(BitmapContext& c, bool pressed) {
  c.setFillColor(pressed ? Color::rgb255(92, 98, 106, 0.96) : Color::rgb255(44, 48, 54, 0.94));
  c.fillEllipseInRect({1.5, 1.5, 48, 48});
  c.setStrokeColor(Color::rgba(1, 1, 1, 0.25));
  c.setLineWidth(1);
  c.beginPath();
  c.addEllipseInRect({1.5, 1.5, 48, 48});
  c.strokePath();
  // A pair of quavers.
  c.setFillColor(kGreen);
  c.fillEllipseInRect({14, 30, 9, 7});
  c.fillEllipseInRect({27, 27, 9, 7});
  // Each stem is flush with the right side of its note head and ends at the head's middle: the
  // first head covers x 14 to 23 and y 30 to 37, the stem x 21 to 23 down to 33.5.
  c.fillRect({21, 15, 2, 18.5});
  c.fillRect({34, 12, 2, 18.5});
  c.beginPath();
  // The beam's upper edge falls from 15 to 12 in y, matching the tops of the two stems.
  c.moveTo(21, 15);
  c.lineTo(36, 12);
  c.lineTo(36, 16);
  c.lineTo(21, 19);
  c.closePath();
  c.fillPath();
}

void ring(BitmapContext& c) {
  c.setStrokeColor(kInk);
  c.setLineWidth(2);
  c.beginPath();
  // With the 2-wide line the ring covers 1 to 37 of the 38-wide canvas, centred on (19, 19), the
  // point the signs are placed around.
  c.addEllipseInRect({2, 2, 34, 34});
  c.strokePath();
}

void play(BitmapContext& c) {
  ring(c);
  c.setFillColor(kInk);
  c.beginPath();
  c.moveTo(15, 11);
  c.lineTo(28, 19);
  c.lineTo(15, 27);
  c.closePath();
  c.fillPath();
}

void pauseIcon(BitmapContext& c) {
  ring(c);
  c.setFillColor(kInk);
  c.fillRect({13, 11, 4, 16});
  c.fillRect({21, 11, 4, 16});
}

void hide(BitmapContext& c) {
  ring(c);
  c.setStrokeColor(kInk);
  // Set after ring, which leaves its own width of 2 behind.
  c.setLineWidth(2.5);
  c.setLineCap(pf::gfx::LineCap::Round);
  c.beginPath();
  c.moveTo(13, 13);
  c.lineTo(25, 25);
  c.moveTo(25, 13);
  c.lineTo(13, 25);
  c.strokePath();
}

void logo(BitmapContext& c) {
  c.setFillColor(Color::rgb255(20, 22, 24));
  c.fillEllipseInRect({1, 1, 36, 36});
  c.setStrokeColor(Color::rgba(1, 1, 1, 0.18));
  c.setLineWidth(1);
  // The circles are 26, 20 and 14 wide. The last has the same outline as the green disc, which is
  // filled later and covers the inner half of that line.
  for (double inset : {5.0, 8.0, 11.0}) {
    c.beginPath();
    c.addEllipseInRect({1 + inset, 1 + inset, 36 - 2 * inset, 36 - 2 * inset});
    c.strokePath();
  }
  c.setFillColor(kGreen);
  c.fillEllipseInRect({12, 12, 14, 14});
  c.setFillColor(Color::rgb255(20, 22, 24));
  c.fillEllipseInRect({17.5, 17.5, 3, 3});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "images";
  std::filesystem::create_directories(dir);
  // The order matters only on failure: pictures before the failed one stay on disk, later ones are
  // not attempted.
  bool ok = write(dir / "music_bar_open.png", 544, 51, bar) &&
            write(dir / "music_bar_close_default.png", 51, 51, [](BitmapContext& c) { roundIcon(c, false); }) &&
            write(dir / "music_bar_close_pressed.png", 51, 51, [](BitmapContext& c) { roundIcon(c, true); }) &&
            write(dir / "music_bar_icon_play_open.png", 38, 38, play) &&
            write(dir / "music_bar_icon_push_open.png", 38, 38, pauseIcon) &&
            write(dir / "music_bar_icon_close_open.png", 38, 38, hide) &&
            write(dir / "music_bar_icon_logo_voririded.png", 38, 38, logo);
  if (!ok) {
    std::fprintf(stderr, "could not write the pictures into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
