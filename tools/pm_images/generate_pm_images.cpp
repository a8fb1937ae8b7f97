// Draws the private-message screens' pictures (see CMakeLists.txt).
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
// The arc in the send-again picture takes its angles in radians, written as multiples of this.
constexpr double kPi = std::numbers::pi;

// Set once by main before the first write(), which joins the bare file names to it.
Path gOut;
// A failed picture is counted here instead of ending the run, so the remaining ones are still
// attempted; main turns the count into the exit status.
int gFailures = 0;

// Makes one canvas, lets `draw` paint it, then encodes a snapshot of it as PNG under gOut. The int
// size reaches `draw` as doubles, so halves survive: a height of 39 has its middle at 19.5.
void write(const std::string& name, int w, int h, const std::function<void(BitmapContext&, double, double)>& draw) {
  auto c = BitmapContext::create(w, h);
  // Returns before the output file is opened, so an earlier picture of that name stays as it was.
  if (!c) {
    ++gFailures;
    return;
  }
  draw(*c, w, h);
  auto png = pf::gfx::encodePNG(*c->snapshot());
  // Binary mode keeps the PNG bytes free of newline translation; trunc drops the old contents, so
  // a shorter picture leaves no stale tail behind it.
  std::ofstream out(gOut / name, std::ios::binary | std::ios::trunc);
  // `!png` has to be tested first: the short circuit keeps png->data() from being reached when
  // encoding failed. A file that could not be opened also ends here, because writing to a failed
  // stream fails.
  if (!png || !out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()))) {
    ++gFailures;
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
  }
}

// Channels run from 0 to 255 and are scaled to 0..1, while alpha is already 0..1. Dividing by
// 255.0 avoids integer division, which would turn 51 into 0 instead of 0.2.
Color rgb(int r, int g, int b, double a = 1) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

void roundedFill(BitmapContext& c, const Rect& r, double radius, Color fill) {
  c.setFillColor(fill);
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.closePath();
  c.fillPath();
}

// The stroke is centred on the path, so callers inset the rectangle by half the line width to keep
// the line inside the picture: 0.5 for a width of 1, 1 for a width of 2.
void roundedStroke(BitmapContext& c, const Rect& r, double radius, Color stroke, double width) {
  c.setStrokeColor(stroke);
  c.setLineWidth(width);
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.closePath();
  c.strokePath();
}

// Centres vertically through the box and horizontally through the alignment. For size 10 in a
// height of 16 the line is ceil(13) = 13 high and starts at y = 1.5.
void centredText(BitmapContext& c, double w, double h, const char* text, double size, Color colour, bool bold = true) {
  auto font = bold ? pf::gfx::Font::boldSystemFont(size) : pf::gfx::Font::systemFont(size);
  const double lineHeight = std::ceil(size * 1.3);
  pf::gfx::drawText(c, text, Rect(0, (h - lineHeight) / 2, w, lineHeight), *font, pf::gfx::LineBreakMode::Clip,
                    pf::gfx::TextAlignment::Center, colour);
}

// A light bar with a hairline on top: the write bar, input bar and delete bar.
void barBackground(BitmapContext& c, double w, double h) {
  c.drawLinearGradient({0, 0}, {0, h}, rgb(250, 250, 251), rgb(232, 234, 237));
  c.setFillColor(rgb(200, 204, 210));
  // Comes after the gradient, which would otherwise cover it.
  c.fillRect({0, 0, w, 1});
}

// A wide rounded button with a pen at its left end.
void writeButton(BitmapContext& c, double w, double h, bool pressed) {
  roundedFill(c, {0.5, 0.5, w - 1, h - 1}, 6, pressed ? rgb(226, 232, 240) : Color::white());
  roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 6, rgb(190, 198, 208), 1);
  c.setStrokeColor(rgb(96, 120, 150));
  c.setLineWidth(2);
  c.beginPath();
  // The pen's heights are measured from the bottom edge. At a height of 39 it spans y 11 to 28,
  // which is centred; another height would move it off the middle.
  c.moveTo(14, h - 11);
  c.lineTo(16, h - 17);
  c.lineTo(27, h - 28);
  c.lineTo(31, h - 24);
  c.lineTo(20, h - 13);
  c.closePath();
  c.strokePath();
}

// A square tool button with a symbol drawn by `symbol`.
void toolButton(BitmapContext& c, double w, double h, bool pressed,
                const std::function<void(BitmapContext&, double, double, Color)>& symbol) {
  // The normal state paints no ground at all; the pressed one adds a faint dark wash, inset by 2.
  if (pressed) roundedFill(c, {2, 2, w - 4, h - 4}, 6, rgb(0, 0, 0, 0.1));
  // Symbols get the centre, not a corner, and draw by offsets from it: (21, 21) for a 42 x 42
  // button.
  symbol(c, w / 2, h / 2, pressed ? rgb(40, 100, 180) : rgb(110, 122, 138));
}

// Four separate strokes in one path: each moveTo starts a new piece, and nothing is closed. The
// uprights lean 3 to the right towards the top, and the lower bar sits 1 further left to follow
// that lean.
void sharpSymbol(BitmapContext& c, double cx, double cy, Color ink) {
  c.setStrokeColor(ink);
  c.setLineWidth(2.2);
  c.beginPath();
  c.moveTo(cx - 3, cy - 10);
  c.lineTo(cx - 6, cy + 10);
  c.moveTo(cx + 6, cy - 10);
  c.lineTo(cx + 3, cy + 10);
  c.moveTo(cx - 10, cy - 4);
  c.lineTo(cx + 10, cy - 4);
  c.moveTo(cx - 11, cy + 4);
  c.lineTo(cx + 9, cy + 4);
  c.strokePath();
}

// Drawn as text, so its shape comes from the bold system font and not from a path like the other
// two symbols.
void atSymbol(BitmapContext& c, double cx, double cy, Color ink) {
  pf::gfx::drawText(c, "@", Rect(cx - 14, cy - 14, 28, 28), *pf::gfx::Font::boldSystemFont(21),
                    pf::gfx::LineBreakMode::Clip, pf::gfx::TextAlignment::Center, ink);
}

void smileSymbol(BitmapContext& c, double cx, double cy, Color ink) {
  c.setStrokeColor(ink);
  c.setLineWidth(2.2);
  c.beginPath();
  c.addEllipseInRect({cx - 10.5, cy - 10.5, 21, 21});
  c.strokePath();
  c.setFillColor(ink);
  // The eyes mirror each other about cx: -5.5 to -2.5 and 2.5 to 5.5.
  c.fillEllipseInRect({cx - 5.5, cy - 5, 3, 3.5});
  c.fillEllipseInRect({cx + 2.5, cy - 5, 3, 3.5});
  c.beginPath();
  c.moveTo(cx - 5.5, cy + 3);
  // A quadratic curve goes only halfway to its control point: the ends are at cy + 3 and the
  // control at cy + 9, so the mouth's lowest point is cy + 6.
  c.addQuadCurveTo(cx, cy + 9, cx + 5.5, cy + 3);
  c.strokePath();
}

// A speech bubble with its tail at the top corner of the given side.
void bubble(BitmapContext& c, double w, double h, bool left, Color fill, Color edge) {
  const double tail = 9;
  // The body leaves 9 for the tail on one side and 1.5 below for the shadow. At 60 x 64 a left
  // bubble covers x 9.5 to 59 and a right one 0.5 to 50; both end at y 62.5, and the shadow, 1.5
  // lower, ends exactly at 64.
  const Rect body = left ? Rect(tail + 0.5, 0.5, w - tail - 1.5, h - 2) : Rect(0.5, 0.5, w - tail - 1.5, h - 2);
  roundedFill(c, {body.origin.x, body.origin.y + 1.5, body.size.width, body.size.height}, 10, rgb(0, 0, 0, 0.08));
  c.setFillColor(fill);
  c.beginPath();
  c.addRoundedRect(body, 10);
  c.closePath();
  c.fillPath();
  // The tail runs from y 16 to 27, below the rounded corner, which ends at 10.5, so it meets a
  // straight side. It also stays inside a top cap of 30, where stretching would not distort it.
  c.beginPath();
  if (left) {
    c.moveTo(tail + 1, 16);
    c.lineTo(0.5, 22);
    c.lineTo(tail + 1, 27);
  } else {
    c.moveTo(w - tail - 1, 16);
    c.lineTo(w - 0.5, 22);
    c.lineTo(w - tail - 1, 27);
  }
  c.closePath();
  c.fillPath();
  // Follows the body alone, so the line also crosses the root of the tail, and the tail itself has
  // no outline.
  roundedStroke(c, body, 10, edge, 1);
}

void checkMark(BitmapContext& c, double w, double h, bool checked) {
  c.setFillColor(checked ? rgb(52, 140, 230) : Color::white());
  c.fillEllipseInRect({1, 1, w - 2, h - 2});
  c.setStrokeColor(checked ? rgb(40, 110, 200) : rgb(170, 178, 188));
  c.setLineWidth(1.5);
  c.beginPath();
  c.addEllipseInRect({1.5, 1.5, w - 3, h - 3});
  c.strokePath();
  // Unchecked stops at the plain ring.
  if (!checked) return;
  c.setStrokeColor(Color::white());
  c.setLineWidth(2.5);
  c.beginPath();
  // The tick is given as fractions of the size, so it scales with the picture. At 24 x 24 it goes
  // from (6.48, 12.48) down to (10.56, 16.56) and up to (17.76, 8.16).
  c.moveTo(w * 0.27, h * 0.52);
  c.lineTo(w * 0.44, h * 0.69);
  c.lineTo(w * 0.74, h * 0.34);
  c.strokePath();
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage returns 2, which keeps it apart from the 1 for failed pictures.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  pf::gfx::setResourceDirectory(argv[1]);
  gOut = Path(argv[1]) / "images";
  // An output stream creates files but not folders, so this must precede the first write(). A
  // folder that already exists is fine; a real failure throws.
  std::filesystem::create_directories(gOut);

  // Conversation list.
  write("t_pelto_letter_content_write_bg.png", 20, 68, barBackground);
  write("t_pelto_letter_write_bt_default.png", 446, 39,
        [](BitmapContext& c, double w, double h) { writeButton(c, w, h, false); });
  write("t_pelto_letter_write_bt_pressed.png", 446, 39,
        [](BitmapContext& c, double w, double h) { writeButton(c, w, h, true); });
  write("t_pelto_letter_icon_new.png", 30, 16, [](BitmapContext& c, double w, double h) {
    // A radius of half the height turns the ends into half circles.
    roundedFill(c, {0, 0, w, h}, h / 2, rgb(230, 70, 60));
    centredText(c, w, h, "new", 10, Color::white());
  });
  write("t_pelto_letter_list_icon_error.png", 16, 16, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(217, 68, 74));
    c.fillEllipseInRect({0, 0, w, h});
    c.setFillColor(Color::white());
    // The exclamation mark: a stem from y 3.5 to 9.5 and a dot from 11 to 13, both 2 wide about
    // the middle.
    c.fillRect({w / 2 - 1, 3.5, 2, 6});
    c.fillRect({w / 2 - 1, 11, 2, 2});
  });

  // Input bar.
  write("t_pelto_letter_content_textframe_default.png", 40, 40, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0.5, 0.5, w - 1, h - 1}, 8, Color::white());
    roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 8, rgb(190, 198, 208), 1);
  });
  write("t_pelto_letter_content_textframe_focus.png", 40, 40, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0.5, 0.5, w - 1, h - 1}, 8, Color::white());
    // The focus line is 2 wide, so it is inset by 1 and grows inwards: it covers 0 to 2 where the
    // default frame covers 0 to 1.
    roundedStroke(c, {1, 1, w - 2, h - 2}, 8, rgb(80, 150, 230), 2);
  });
  for (bool pressed : {false, true}) {
    write(pressed ? "t_pelto_letter_content_send_bt_pressed.png" : "t_pelto_letter_content_send_bt_default.png", 72,
          36, [pressed](BitmapContext& c, double w, double h) {
            roundedFill(c, {0, 0, w, h}, 6, pressed ? rgb(30, 96, 170) : rgb(52, 132, 218));
          });
    const char* suffix = pressed ? "_pressed.png" : "_default.png";
    // The explicit std::string is needed because two C strings cannot be joined with +.
    write(std::string("t_pelto_letter_content_icon_huati") + suffix, 42, 42,
          [pressed](BitmapContext& c, double w, double h) { toolButton(c, w, h, pressed, sharpSymbol); });
    write(std::string("t_pelto_letter_content_icon_at") + suffix, 42, 42,
          [pressed](BitmapContext& c, double w, double h) { toolButton(c, w, h, pressed, atSymbol); });
    write(std::string("t_pelto_letter_content_icon_biaoqing") + suffix, 42, 42,
          [pressed](BitmapContext& c, double w, double h) { toolButton(c, w, h, pressed, smileSymbol); });
  }

  // Bubbles (caps 25 and 30).
  write("t_pelto_letter_content_friends_bg.png", 60, 64, [](BitmapContext& c, double w, double h) {
    bubble(c, w, h, true, Color::white(), rgb(208, 212, 218));
  });
  write("t_pelto_letter_content_me_bg.png", 60, 64, [](BitmapContext& c, double w, double h) {
    bubble(c, w, h, false, rgb(206, 230, 252), rgb(160, 196, 230));
  });
  write("t_pelto_letter_content_me_error_bg.png", 60, 64, [](BitmapContext& c, double w, double h) {
    // Same size and shape as the normal own bubble, with different colours, so swapping the two
    // shifts nothing.
    bubble(c, w, h, false, rgb(252, 226, 226), rgb(226, 140, 140));
  });
  write("t_pelto_letter_content_icon_sendagain.png", 18, 18, [](BitmapContext& c, double w, double h) {
    c.setStrokeColor(rgb(217, 68, 74));
    c.setLineWidth(2);
    c.beginPath();
    // The angles lie 1.8 pi apart, or 324 degrees, which leaves a gap of 36 near the top. The
    // start, at about (12, 3.2), falls under the arrowhead filled below, which hides the line's
    // end.
    c.addArc(w / 2, h / 2, 6.5, -0.35 * kPi, 1.45 * kPi, false);
    c.strokePath();
    c.setFillColor(rgb(217, 68, 74));
    c.beginPath();
    c.moveTo(w / 2 + 2, 0.5);
    c.lineTo(w / 2 + 7.5, 3.5);
    c.lineTo(w / 2 + 2.5, 7.5);
    c.closePath();
    c.fillPath();
  });
  write("t_pelto_letter_content_chose_default.png", 24, 24,
        [](BitmapContext& c, double w, double h) { checkMark(c, w, h, false); });
  write("t_pelto_letter_content_chose_pressed.png", 24, 24,
        [](BitmapContext& c, double w, double h) { checkMark(c, w, h, true); });

  // Conversation page.
  for (bool pressed : {false, true}) {
    write(pressed ? "t_pelto_letter_content_bt_pressed.png" : "t_pelto_letter_content_bt_default.png", 76, 44,
          [pressed](BitmapContext& c, double w, double h) {
            roundedFill(c, {0.5, 0.5, w - 1, h - 1}, 6, pressed ? rgb(214, 220, 228) : rgb(250, 250, 251));
            roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 6, rgb(180, 188, 198), 1);
          });
    write(pressed ? "t_pelto_letter_content_del_bt_pressed.png" : "t_pelto_letter_content_del_bt_default.png", 446, 39,
          [pressed](BitmapContext& c, double w, double h) {
            roundedFill(c, {0, 0, w, h}, 6, pressed ? rgb(170, 40, 44) : rgb(214, 64, 68));
          });
  }
  write("private_msg_history_icon.png", 20, 20, [](BitmapContext& c, double w, double h) {
    c.setStrokeColor(rgb(144, 168, 190));
    c.setLineWidth(1.8);
    c.beginPath();
    c.addEllipseInRect({2, 2, w - 4, h - 4});
    // The moveTo keeps the hands apart from the ring in the same path; without it a line could
    // join them. The hands meet at the centre, (10, 10).
    c.moveTo(w / 2, 5.5);
    c.lineTo(w / 2, h / 2);
    c.lineTo(w / 2 + 4, h / 2 + 2.5);
    c.strokePath();
  });
  return gFailures == 0 ? 0 : 1;
}
