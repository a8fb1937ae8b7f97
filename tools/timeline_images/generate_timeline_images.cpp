// Draws the stand-in pictures of the timeline screens (see CMakeLists.txt).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Resources.h"
#include "pf/gfx/Text.h"

#include "PngFile.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using pf::gfx::Rect;
using Path = std::filesystem::path;
// Renders the timeline's frames, placeholders, badges and icons as PNG files. main sets the shared
// output folder once, then calls write for each picture; write creates the bitmap, runs the given
// drawing function at once and saves the result. Failures are only counted, so one bad picture
// does not keep the others from being tried, and the count decides the exit code at the end. Small
// helpers for rounded boxes, play signs and labels are combined in lambdas beside the file names.
constexpr double kPi = std::numbers::pi;

// Must be set before the first call to write, which joins each file name to it.
Path gOut;
int gFailures = 0;

// The size arrives as whole numbers for the bitmap but reaches draw as doubles, so halves stay
// exact there: a width of 11 gives a centre of 5.5. A bitmap that cannot be created is counted
// without a message, a file that cannot be written with one.
void write(const std::string& name, int w, int h, const std::function<void(BitmapContext&, double, double)>& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) {
    ++gFailures;
    return;
  }
  draw(*c, w, h);
  if (!nr_tools::writePngFile(*c, gOut / name)) {
    ++gFailures;
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
  }
}

// Takes channels from 0 to 255 but alpha from 0 to 1. Dividing by 255.0 and not 255 avoids whole
// number division, which would turn every value below 255 into 0.
Color rgb(int r, int g, int b, double a = 1) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

void roundedFill(BitmapContext& c, const Rect& r, double radius, Color fill) {
  c.setFillColor(fill);
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.closePath();
  c.fillPath();
}

// The line is centred on r, half inside and half outside. Callers with a 1 pixel line therefore
// pass a box inset by 0.5, which keeps the line sharp.
void roundedStroke(BitmapContext& c, const Rect& r, double radius, Color stroke, double width) {
  c.setStrokeColor(stroke);
  c.setLineWidth(width);
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.closePath();
  c.strokePath();
}

// A white photo frame with a soft shadow: the box behind thumbnails.
void thumbnailFrame(BitmapContext& c, double w, double h) {
  // The shade ends at the bottom edge and the white box 2 pixels above it, so a thin strip stays
  // visible below. At height 92 the shade covers y 2 to 92 and the box 1 to 90.
  roundedFill(c, {1, 2, w - 2, h - 2}, 3, rgb(0, 0, 0, 0.12));
  roundedFill(c, {1, 1, w - 2, h - 3}, 3, Color::white());
  roundedStroke(c, {1.5, 1.5, w - 3, h - 4}, 3, rgb(214, 218, 222), 1);
}

// A mountain picture placeholder.
void picturePlaceholder(BitmapContext& c, double w, double h) {
  c.setFillColor(rgb(232, 236, 240));
  c.fillRect({0, 0, w, h});
  // The unit s follows the shorter side so that the motif, 1.4 s wide and s high, fits and stays
  // centred in any of the sizes used. For 360 x 270, s is about 103.8 and the motif starts near
  // (107.3, 83.1).
  const double s = std::min(w, h) / 2.6, x = (w - 1.4 * s) / 2, y = (h - s) / 2;
  c.setFillColor(rgb(190, 198, 206));
  c.fillEllipseInRect({x + 0.95 * s, y, 0.32 * s, 0.32 * s});
  c.beginPath();
  c.moveTo(x, y + s);
  c.lineTo(x + 0.45 * s, y + 0.35 * s);
  c.lineTo(x + 0.8 * s, y + 0.75 * s);
  c.lineTo(x + 1.0 * s, y + 0.55 * s);
  c.lineTo(x + 1.4 * s, y + s);
  c.closePath();
  c.fillPath();
}

void playTriangle(BitmapContext& c, double cx, double cy, double r, Color ring, Color fill) {
  c.setStrokeColor(ring);
  // The ring is an eighth of the radius thick but at least 1.5: radius 18.2 gives about 2.3, while
  // radius 12 gives exactly 1.5.
  c.setLineWidth(std::max(1.5, r / 8));
  c.beginPath();
  c.addEllipseInRect({cx - r, cy - r, 2 * r, 2 * r});
  c.strokePath();
  c.setFillColor(fill);
  c.beginPath();
  // The tip reaches 0.55 r to the right but the base only 0.35 r to the left, which puts the
  // triangle's centre of mass close to the centre of the ring.
  c.moveTo(cx - 0.35 * r, cy - 0.5 * r);
  c.lineTo(cx + 0.55 * r, cy);
  c.lineTo(cx - 0.35 * r, cy + 0.5 * r);
  c.closePath();
  c.fillPath();
}

void disc(BitmapContext& c, double w, double h, bool top) {
  // The disc fills the upper part; the title line (57 to 77) stays free.
  const double r = 24, cx = w / 2, cy = 29;
  if (!top) {
    c.setFillColor(rgb(40, 42, 48));
    c.fillEllipseInRect({cx - r, cy - r, 2 * r, 2 * r});
    c.setStrokeColor(rgb(90, 94, 104));
    c.setLineWidth(1);
    // Five grooves, at 0.45, 0.57, 0.69, 0.81 and 0.93 of the radius. The limit of 0.95 leaves
    // slack for rounding in the repeated addition.
    for (double k = 0.45; k < 0.95; k += 0.12) {
      c.beginPath();
      c.addEllipseInRect({cx - k * r, cy - k * r, 2 * k * r, 2 * k * r});
      c.strokePath();
    }
    c.setFillColor(rgb(226, 82, 64));
    c.fillEllipseInRect({cx - 0.32 * r, cy - 0.32 * r, 0.64 * r, 0.64 * r});
    c.setFillColor(Color::white());
    c.fillEllipseInRect({cx - 3, cy - 3, 6, 6});
  } else {
    // The light sheen over the disc and the title plate below it.
    c.setFillColor(rgb(255, 255, 255, 0.18));
    c.beginPath();
    c.addArc(cx, cy, r, kPi, 1.5 * kPi, false);
    // The line to the centre turns the arc into a pie slice; without it, closing the path would
    // join the arc's ends directly.
    c.lineTo(cx, cy);
    c.closePath();
    c.fillPath();
  }
}

// kind is the index into the names array in main, so the cases and that array must keep the same
// order. Another value draws nothing. Stroke and fill get the same ink because some icons are
// outlined and others solid.
void filterIcon(BitmapContext& c, double w, double h, int kind, bool current) {
  const Color ink = current ? rgb(40, 110, 200) : rgb(120, 130, 142);
  const double cx = w / 2, cy = h / 2;
  c.setStrokeColor(ink);
  c.setFillColor(ink);
  c.setLineWidth(2);
  switch (kind) {
    case 0:  // all: three lines
      // The bars start 6 pixels apart; in a picture 30 high they lie at y 8, 14 and 20.
      for (int i = -1; i <= 1; ++i) c.fillRect({cx - 9, cy + 6 * i - 1, 18, 2.5});
      break;
    case 1:  // own posts: a pen
      c.beginPath();
      c.moveTo(cx - 8, cy + 8);
      c.lineTo(cx - 6, cy + 2);
      c.lineTo(cx + 5, cy - 9);
      c.lineTo(cx + 9, cy - 5);
      c.lineTo(cx - 2, cy + 6);
      c.closePath();
      c.strokePath();
      break;
    case 2:  // pictures: a framed hill
      c.strokeRect({cx - 10, cy - 8, 20, 16});
      c.beginPath();
      c.moveTo(cx - 9, cy + 7);
      c.lineTo(cx - 3, cy);
      c.lineTo(cx + 2, cy + 4);
      c.lineTo(cx + 5, cy + 1);
      c.lineTo(cx + 9, cy + 7);
      c.closePath();
      c.fillPath();
      break;
    case 3:  // music: a note
      c.fillEllipseInRect({cx - 8, cy + 3, 7, 6});
      c.fillRect({cx - 2.5, cy - 9, 2, 15});
      c.beginPath();
      // The flag starts inside the stem, which spans cx - 2.5 to cx - 0.5, so no gap shows between
      // them.
      c.moveTo(cx - 1, cy - 9);
      c.lineTo(cx + 8, cy - 6);
      c.lineTo(cx + 8, cy - 3);
      c.lineTo(cx - 1, cy - 6);
      c.closePath();
      c.fillPath();
      break;
  }
}

// The triangle touches all four edges of the picture. The two directions differ only in which edge
// holds the tip.
void arrow(BitmapContext& c, double w, double h, bool up) {
  c.setFillColor(rgb(90, 98, 110));
  c.beginPath();
  if (up) {
    c.moveTo(0, h);
    c.lineTo(w / 2, 0);
    c.lineTo(w, h);
  } else {
    c.moveTo(0, 0);
    c.lineTo(w / 2, h);
    c.lineTo(w, 0);
  }
  c.closePath();
  c.fillPath();
}

void mark(BitmapContext& c, double w, double h, Color colour, const char* text) {
  roundedFill(c, {0, 0, w, h}, 3, colour);
  // The font size follows the height, leaving 4 pixels: a badge 14 high gets size 10, one 20 high
  // gets 16. The text box is the full badge, so centring is relative to its whole width.
  pf::gfx::drawText(c, text, Rect(0, 0, w, h), *pf::gfx::Font::boldSystemFont(h - 4),
                    pf::gfx::LineBreakMode::Clip, pf::gfx::TextAlignment::Center, Color::white());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  pf::gfx::setResourceDirectory(argv[1]);
  gOut = Path(argv[1]) / "images";
  // A folder that already exists is fine. This overload takes no error code, so a failure is
  // thrown as a filesystem_error.
  std::filesystem::create_directories(gOut);

  write("img_timeline_thumbnail_bg.png", 112, 92, thumbnailFrame);
  write("img_timeline_pindao_default.png", 360, 270, picturePlaceholder);
  write("img_timeline_default_video.png", 110, 91, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(58, 62, 68));
    c.fillRect({0, 0, w, h});
    playTriangle(c, w / 2, h / 2, h / 5, Color::white(), Color::white());
  });
  write("videoPlayButton.png", 30, 30, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(0, 0, 0, 0.45));
    c.fillEllipseInRect({1, 1, w - 2, h - 2});
    // The radius is 15 - 3 = 12 and the ring 1.5 thick, so it ends at 12.75, inside the dark disc
    // of radius 14.
    playTriangle(c, w / 2, h / 2, w / 2 - 3, Color::white(), Color::white());
  });
  write("t_pelto_md_icon_gif.png", 26, 14,
        [](BitmapContext& c, double w, double h) { mark(c, w, h, rgb(0, 0, 0, 0.55), "GIF"); });
  write("pelto_timeline_share_album_bg.png", 110, 117, [](BitmapContext& c, double w, double h) {
    // Three stacked frames: an album.
    roundedFill(c, {8, 0, w - 16, h - 8}, 3, rgb(210, 214, 220));
    roundedFill(c, {4, 4, w - 8, h - 8}, 3, rgb(230, 233, 237));
    thumbnailFrame(c, w, h);
  });
  write("pelto_detail_share_album_bg.png", 200, 200, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {12, 0, w - 24, h - 12}, 4, rgb(210, 214, 220));
    roundedFill(c, {6, 6, w - 12, h - 12}, 4, rgb(230, 233, 237));
    thumbnailFrame(c, w, h);
  });
  write("pelto_timeline_share_album_default.png", 90, 97, picturePlaceholder);
  write("pelto_detail_share_album_default.png", 170, 170, picturePlaceholder);
  write("pelto_timeline_share_album_tag.png", 34, 16,
        [](BitmapContext& c, double w, double h) { mark(c, w, h, rgb(236, 120, 40), "相册"); });
  write("pelto_detail_share_album_tag.png", 44, 20,
        [](BitmapContext& c, double w, double h) { mark(c, w, h, rgb(236, 120, 40), "相册"); });
  write("timeline_cd_bg.png", 96, 85, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h}, 4, rgb(238, 240, 243));
    roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 4, rgb(208, 212, 218), 1);
  });
  write("timeline_cd_mid.png", 96, 85, [](BitmapContext& c, double w, double h) { disc(c, w, h, false); });
  write("timeline_cd_top.png", 96, 85, [](BitmapContext& c, double w, double h) { disc(c, w, h, true); });
  write("icon_ref_count_bg.png", 21, 18, [](BitmapContext& c, double w, double h) {
    // A radius of half the height rounds the short sides into half circles.
    roundedFill(c, {0, 0, w, h}, h / 2, rgb(150, 166, 186));
  });
  write("icon_authen_user.png", 16, 16, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(240, 160, 30));
    c.fillEllipseInRect({0, 0, w, h});
    c.setStrokeColor(Color::white());
    c.setLineWidth(2);
    c.beginPath();
    c.moveTo(4, 4);
    c.lineTo(8, 12);
    c.lineTo(12, 4);
    c.strokePath();
  });
  write("img_atme_dialog.png", 16, 14, [](BitmapContext& c, double w, double h) {
    // The bubble stops 3 pixels above the bottom to leave room for the tail. The tail starts 1
    // pixel higher, inside the bubble, so no seam shows, and it uses the fill colour that
    // roundedFill has left set.
    roundedFill(c, {0, 0, w, h - 3}, 3, rgb(90, 150, 220));
    c.beginPath();
    c.moveTo(4, h - 4);
    c.lineTo(4, h);
    c.lineTo(8, h - 4);
    c.closePath();
    c.fillPath();
  });
  write("img_atme_comment.png", 16, 14, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h - 3}, 3, rgb(110, 180, 90));
    c.beginPath();
    c.moveTo(w - 4, h - 4);
    c.lineTo(w - 4, h);
    c.lineTo(w - 8, h - 4);
    c.closePath();
    c.fillPath();
    c.setFillColor(Color::white());
    // Three dots of 2 pixels at x 3.5, 7 and 10.5 span 3.5 to 12.5, centred on x 8 in the 16 pixel
    // picture.
    for (int i = 0; i < 3; ++i) c.fillRect({3.5 + 3.5 * i, 4.5, 2, 2});
  });
  write("timeline_refmsg_bg_default.png", 21, 21, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h}, 5, rgb(242, 244, 247));
    roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 5, rgb(222, 226, 231), 1);
  });
  write("timeline_refmsg_bg_pressed.png", 21, 21, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h}, 5, rgb(218, 230, 246));
    roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 5, rgb(160, 190, 230), 1);
  });
  write("timeline_top_nav.png", 41, 45, [](BitmapContext& c, double w, double h) {
    c.drawLinearGradient({0, 4}, {0, h - 4}, rgb(252, 253, 254), rgb(226, 230, 235));
    roundedStroke(c, {4.5, 4.5, w - 9, h - 9}, 6, rgb(196, 202, 210), 1);
  });
  write("timeline_top_nav_icon_down.png", 11, 8, [](BitmapContext& c, double w, double h) { arrow(c, w, h, false); });
  write("timeline_top_nav_icon_up.png", 11, 8, [](BitmapContext& c, double w, double h) { arrow(c, w, h, true); });
  // The position in this array is passed on as kind, so a new name needs a matching case in
  // filterIcon. Each name gives two files, plain in grey ink and "_pressed" in blue.
  const char* names[4] = {"all", "yuanchuang", "pic", "music"};
  for (int i = 0; i < 4; ++i) {
    write(std::string("timeline_top_nav_") + names[i] + ".png", 30, 30,
          [i](BitmapContext& c, double w, double h) { filterIcon(c, w, h, i, false); });
    write(std::string("timeline_top_nav_") + names[i] + "_pressed.png", 30, 30,
          [i](BitmapContext& c, double w, double h) { filterIcon(c, w, h, i, true); });
  }
  write("msgCellViewSelectBg.png", 11, 21, [](BitmapContext& c, double w, double h) {
    c.drawLinearGradient({0, 0}, {0, h}, rgb(226, 236, 250), rgb(204, 220, 242));
  });
  return gFailures == 0 ? 0 : 1;
}
