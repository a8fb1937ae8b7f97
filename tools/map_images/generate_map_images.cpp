// Draws the stand-in pictures of the map's annotation views: white speech
// bubbles and cards with a soft shadow, round head rings coloured by gender
// with a point at the bottom, a framed picture with a red pin.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Text.h"

#include "PngFile.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using Draw = std::function<void(BitmapContext&)>;

// Gives false when there is no canvas or the file cannot be written; main() then names the picture
// and stops.
bool write(const std::filesystem::path& file, int w, int h, const Draw& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) return false;
  draw(*c);
  return nr_tools::writePngFile(*c, file);
}

// The one shadow colour of all drawings here; they vary the offset and blur, not the tint.
const Color kShadow = Color::rgba(0, 0, 0, 0.35);
const Color kEdge = Color::rgb255(190, 186, 180);

// A rounded plate with a tail whose tip is at (tipX, h).
void plateWithTail(BitmapContext& c, double w, double h, double tailH, double tipX, double radius, Color fill,
                   Color edge) {
  // Lower edge of the plate, leaving the tail and 2 units below it. The message bubble, 60 high
  // with a tail of 10, gets 48.
  const double bottom = h - tailH - 2;
  c.setShadow({0, 1}, 2.5, kShadow);
  c.setFillColor(fill);
  c.beginPath();
  c.addRoundedRect({1.5, 1.5, w - 3, bottom - 1.5}, radius);
  c.fillPath();
  // The tail is filled without a shadow, as it would otherwise fall on the plate just drawn.
  c.clearShadow();
  c.beginPath();
  // Keeps the tail's root at x 2 or more, inside the plate that starts at 1.5, even when the tip
  // lies further left. The callers here pass a tip of 1.5, so their root is 2 and the tail leans
  // to the left.
  const double base = std::max(tipX, 2.0);
  // Starts 1 above the plate's lower edge, so the two fills overlap and leave no seam.
  c.moveTo(base, bottom - 1);
  c.lineTo(tipX, h - 1);
  c.lineTo(base + 16, bottom - 1);
  c.closePath();
  c.fillPath();
  c.setStrokeColor(edge);
  c.setLineWidth(1);
  c.beginPath();
  c.addRoundedRect({1.5, 1.5, w - 3, bottom - 1.5}, radius);
  c.strokePath();
  c.setFillColor(fill);
  // Paints over the plate's bottom line where the tail opens. With the root at 2 it reaches from x
  // 3 to 17, just within the tail's sides at 2 and 18, so plate and tail read as one shape. It has
  // to come after the plate's outline and before the tail's.
  c.fillRect({base + 1, bottom - 2, 14, 2});
  c.beginPath();
  c.moveTo(base, bottom);
  c.lineTo(tipX, h - 1);
  c.lineTo(base + 16, bottom);
  // The path is left open on purpose: closing it would draw a line across the mouth of the tail
  // again.
  c.strokePath();
}

// Pressed changes the two colours and nothing else, so the outline stays in place when the
// pictures are swapped.
void bubble(BitmapContext& c, bool pressed) {
  plateWithTail(c, 72, 60, 10, 1.5, 10, pressed ? Color::rgb255(214, 232, 250) : Color::rgb255(255, 255, 255),
                pressed ? Color::rgb255(110, 160, 220) : kEdge);
}

void thumbnailFrame(BitmapContext& c) {
  c.setFillColor(Color::rgb255(255, 255, 255));
  c.fillRect({0, 0, 64, 64});
  c.setStrokeColor(Color::rgb255(205, 200, 194));
  c.setLineWidth(1);
  // Half a unit in, so the 1-wide line covers exactly the outermost unit of the 64 x 64 picture.
  c.strokeRect({0.5, 0.5, 63, 63});
}

void defaultFace(BitmapContext& c) {
  c.setFillColor(Color::rgb255(206, 210, 216));
  c.fillRect({0, 0, 50, 50});
  c.setFillColor(Color::rgb255(245, 246, 248));
  c.fillEllipseInRect({16, 9, 18, 18});
  // The shoulders reach down to y 59 on a canvas 50 high; the lower part is cut off, which gives
  // them their flat base.
  c.fillEllipseInRect({8, 29, 34, 30});
}

void ringPicture(BitmapContext& c, Color colour) {
  // Ring around the head at (8, 8, 50, 50), point at the bottom centre (33, 76).
  c.setShadow({0, 1}, 2, kShadow);
  c.setFillColor(colour);
  c.beginPath();
  // The point's top edge at y 60 lies between the ring's inner and outer edges, so it joins the
  // ring without a gap and does not reach into the hole for the head.
  c.moveTo(24, 60);
  c.lineTo(33, 75);
  c.lineTo(42, 60);
  c.closePath();
  c.fillPath();
  c.beginPath();
  c.addEllipseInRect({3, 3, 60, 60});
  c.addEllipseInRect({8, 8, 50, 50});
  // Even-odd leaves the area inside both circles unpainted, giving a band 5 wide with a
  // see-through middle of 50 x 50. The head's picture can show through there.
  c.fillPath(pf::gfx::FillRule::EvenOdd);
  c.clearShadow();
  c.setStrokeColor(Color::rgba(1, 1, 1, 0.9));
  c.setLineWidth(1.5);
  c.beginPath();
  // Centred half a unit outside the hole's edge, so the 1.5-wide light line lies across the border
  // between the ring and the head.
  c.addEllipseInRect({7.5, 7.5, 51, 51});
  c.strokePath();
}

// icon_authen_user.png comes from the timeline's generator.

void pictureFrame(BitmapContext& c) {
  c.setShadow({0, 1.5}, 3, kShadow);
  c.setFillColor(Color::rgb255(255, 255, 255));
  c.beginPath();
  c.addRoundedRect({2, 5, 108, 92}, 4);
  c.fillPath();
  c.clearShadow();
  c.setFillColor(Color::rgb255(236, 234, 230));
  // The picture area leaves a white border of 5 at the sides, 7 at the top and 14 at the bottom.
  c.fillRect({7, 12, 98, 71});
}

// The needle goes first so that the head, which reaches down to y 17, hides the needle's upper end
// at 14. The shadow is set after the needle and so belongs to the head alone.
void pin(BitmapContext& c) {
  c.setStrokeColor(Color::rgb255(120, 120, 126));
  c.setLineWidth(2);
  c.beginPath();
  c.moveTo(11, 14);
  c.lineTo(11, 29);
  c.strokePath();
  c.setShadow({0, 1}, 1.5, kShadow);
  c.setFillColor(Color::rgb255(220, 48, 40));
  c.fillEllipseInRect({2, 1, 18, 16});
  c.clearShadow();
  c.setFillColor(Color::rgba(1, 1, 1, 0.6));
  c.fillEllipseInRect({6, 4, 5, 4});
}

void closeButton(BitmapContext& c) {
  c.setFillColor(Color::rgb255(150, 150, 156, 0.9));
  // The disc is 20 wide on a canvas of 42, which leaves an unpainted margin around the visible
  // button. The cross shares its centre, (22, 22).
  c.fillEllipseInRect({12, 12, 20, 20});
  c.setStrokeColor(Color::rgb255(255, 255, 255));
  c.setLineWidth(2.2);
  c.beginPath();
  c.moveTo(17.5, 17.5);
  c.lineTo(26.5, 26.5);
  c.moveTo(26.5, 17.5);
  c.lineTo(17.5, 26.5);
  c.strokePath();
}

// With a tail the work goes to plateWithTail(); without one a plain plate is drawn here, with 3
// units left below it for the shadow and 2 on the other sides.
void card(BitmapContext& c, double w, double h, bool tail) {
  if (tail) {
    plateWithTail(c, w, h, 12, 1.5, 12, Color::rgb255(255, 255, 255), kEdge);
    return;
  }
  c.setShadow({0, 1.5}, 3, kShadow);
  c.setFillColor(Color::rgb255(255, 255, 255));
  c.beginPath();
  c.addRoundedRect({2, 2, w - 4, h - 5}, 10);
  c.fillPath();
  c.clearShadow();
  c.setStrokeColor(kEdge);
  c.setLineWidth(1);
  c.beginPath();
  c.addRoundedRect({2.5, 2.5, w - 5, h - 6}, 10);
  c.strokePath();
}

// Shared by the plate of a pressed row and the male mark of an unpressed one.
const Color kBlue = Color::rgb255(59, 139, 232);

void toolbarBg(BitmapContext& c) {
  c.setShadow({0, 1.5}, 3, kShadow);
  c.setFillColor(Color::rgb255(250, 250, 248, 0.96));
  c.beginPath();
  // Ends 3 above the bottom of the 80 x 56 canvas, since the shadow is pushed downwards.
  c.addRoundedRect({2, 2, 76, 51}, 10);
  c.fillPath();
  c.clearShadow();
}

// A segment with rounded outer corners on the left or the right.
void segmentPicture(BitmapContext& c, bool left, bool pressed) {
  // Fixed to the 121 x 48 size that the table in main() gives these pictures.
  const double w = 121, h = 48, r = 8;
  c.beginPath();
  if (left) {
    // The inner side lies exactly on the canvas edge with square corners, so the left and right
    // halves can be set against each other without a gap.
    c.moveTo(w, 4);
    c.lineTo(r + 2, 4);
    // Rounds the corner at (2, 4): the line stops at x 10 and the arc comes out at (2, 12), one
    // radius further down.
    c.addArcToPoint(2, 4, 2, 4 + r, r);
    c.lineTo(2, h - 4 - r);
    c.addArcToPoint(2, h - 4, 2 + r, h - 4, r);
    c.lineTo(w, h - 4);
  } else {
    c.moveTo(0, 4);
    c.lineTo(w - 2 - r, 4);
    c.addArcToPoint(w - 2, 4, w - 2, 4 + r, r);
    c.lineTo(w - 2, h - 4 - r);
    c.addArcToPoint(w - 2, h - 4, w - 2 - r, h - 4, r);
    c.lineTo(0, h - 4);
  }
  c.closePath();
  c.saveGState();
  // The gradient covers the full width, so the clip gives it the rounded outer side. The saved
  // state takes the clip away again afterwards.
  c.clip();
  if (pressed)
    c.drawLinearGradient({0, 4}, {0, h - 4}, Color::rgb255(120, 180, 245), Color::rgb255(70, 140, 225), true, true);
  else
    c.drawLinearGradient({0, 4}, {0, h - 4}, Color::rgb255(255, 255, 255), Color::rgb255(232, 232, 230), true, true);
  c.restoreGState();
  c.setStrokeColor(Color::rgb255(190, 190, 188));
  c.setLineWidth(1);
  c.strokePath();
}

void droplist(BitmapContext& c, bool pressed) {
  c.beginPath();
  c.addRoundedRect({1.5, 4.5, 75, 39}, 8);
  c.saveGState();
  c.clip();
  c.drawLinearGradient({0, 4}, {0, 44}, pressed ? Color::rgb255(220, 230, 245) : Color::rgb255(255, 255, 255),
                       pressed ? Color::rgb255(190, 208, 235) : Color::rgb255(232, 232, 230), true, true);
  c.restoreGState();
  c.beginPath();
  // The shape is built a second time for the outline, after the first one has served as the clip
  // for the gradient.
  c.addRoundedRect({1.5, 4.5, 75, 39}, 8);
  c.setStrokeColor(Color::rgb255(190, 190, 188));
  c.setLineWidth(1);
  c.strokePath();
  c.setFillColor(Color::rgb255(110, 110, 116));
  c.beginPath();
  // The small triangle pointing down, centred on x 63 near the right end of the button.
  c.moveTo(58, 21);
  c.lineTo(68, 21);
  c.lineTo(63, 28);
  c.closePath();
  c.fillPath();
}

void dropPanel(BitmapContext& c) {
  c.setShadow({0, 2}, 4, kShadow);
  c.setFillColor(Color::rgb255(255, 255, 255, 0.98));
  c.beginPath();
  // Plate and tip form one path with one fill, so the shadow follows their common outline and the
  // slightly see-through white is not laid on twice.
  c.addRoundedRect({3, 10, 98, 128}, 8);
  c.moveTo(40, 11);
  c.lineTo(50, 2);
  c.lineTo(60, 11);
  c.closePath();
  c.fillPath();
  c.clearShadow();
}

// Gender 1 gives the male mark, 0 no mark and any other value the female one; main() passes 0 to
// 2. Pressed with gender 0 is the bare blue plate, which main() uses for two files.
void rowPicture(BitmapContext& c, bool pressed, int gender) {
  if (pressed) {
    c.setFillColor(kBlue);
    c.beginPath();
    c.addRoundedRect({1, 2, 88, 36}, 6);
    c.fillPath();
  }
  if (gender == 0) return;
  // A small gender mark at the right.
  const Color mark = pressed ? Color::rgb255(255, 255, 255) : gender == 1 ? kBlue : Color::rgb255(236, 88, 140);
  c.setStrokeColor(mark);
  c.setLineWidth(2);
  c.beginPath();
  c.addEllipseInRect({62, 14, 12, 12});
  if (gender == 1) {
    // The arrow leaves the ring at its upper right and ends at (78, 10), where two short legs form
    // the head.
    c.moveTo(72, 16);
    c.lineTo(78, 10);
    c.moveTo(74, 10);
    c.lineTo(78, 10);
    c.lineTo(78, 14);
  } else {
    // The stem starts at y 26, the lowest point of the ring, and the bar crosses it at 30.
    c.moveTo(68, 26);
    c.lineTo(68, 33);
    c.moveTo(65, 30);
    c.lineTo(71, 30);
  }
  c.strokePath();
}

// All kinds share the plate and the dark ink set before the branches. Kind 0 is refresh, 1 is
// relocate, and any other value gives the clear-location mark.
void sideButton(BitmapContext& c, bool pressed, int kind) {
  c.setShadow({0, 1}, 2.5, kShadow);
  c.setFillColor(pressed ? Color::rgb255(214, 232, 250) : Color::rgb255(255, 255, 255, 0.96));
  c.beginPath();
  c.addRoundedRect({3, 3, 43, 43}, 9);
  c.fillPath();
  c.clearShadow();
  c.setStrokeColor(Color::rgb255(80, 86, 96));
  c.setFillColor(Color::rgb255(80, 86, 96));
  c.setLineWidth(2.5);
  c.beginPath();
  if (kind == 0) {  // refresh: an open circle with an arrow head
    c.addArc(24.5, 24.5, 10, -M_PI / 3, 1.5 * M_PI, true);
    c.strokePath();
    c.beginPath();
    c.moveTo(31, 10);
    c.lineTo(36, 18);
    c.lineTo(27, 18.5);
    c.closePath();
    c.fillPath();
  } else if (kind == 1) {  // relocate: cross hairs
    // The ring and the four ticks are one path and one stroke. The ring is 9 in radius round
    // (24.5, 24.5), and each tick crosses it, ending 1.5 inside.
    c.addEllipseInRect({15.5, 15.5, 18, 18});
    c.moveTo(24.5, 10);
    c.lineTo(24.5, 17);
    c.moveTo(24.5, 32);
    c.lineTo(24.5, 39);
    c.moveTo(10, 24.5);
    c.lineTo(17, 24.5);
    c.moveTo(32, 24.5);
    c.lineTo(39, 24.5);
    c.strokePath();
    c.fillEllipseInRect({21.5, 21.5, 6, 6});
  } else {  // clear own location: a place mark struck through
    c.fillEllipseInRect({14, 11, 16, 16});
    c.beginPath();
    c.moveTo(15, 22);
    c.lineTo(22, 35);
    c.lineTo(29, 22);
    c.closePath();
    c.fillPath();
    // The hole in the place mark is painted white, not cut out, so it stays white on the blue
    // pressed plate too.
    c.setFillColor(Color::rgb255(255, 255, 255));
    c.fillEllipseInRect({19, 16, 6, 6});
    // The red cross sits at the lower right, from (31, 27) to (39, 35), clear of the mark's tip at
    // (22, 35). It sets its own colour and width because the shared ones are meant for dark ink.
    c.setLineWidth(3);
    c.setStrokeColor(Color::rgb255(220, 60, 50));
    c.beginPath();
    c.moveTo(31, 27);
    c.lineTo(39, 35);
    c.moveTo(39, 27);
    c.lineTo(31, 35);
    c.strokePath();
  }
}

}  // namespace


// --- the trip, the centre button, the hot-spot bar, the guide ---

void label(BitmapContext& c, const char* s, pf::gfx::Rect r, double size, Color colour, bool bold = true) {
  // Text is centred across the rectangle and, when it is too long, cut at the edge instead of
  // being wrapped or shortened with dots.
  auto font = bold ? pf::gfx::Font::boldSystemFont(size) : pf::gfx::Font::systemFont(size);
  pf::gfx::drawText(c, s, r, *font, pf::gfx::LineBreakMode::Clip, pf::gfx::TextAlignment::Center, colour);
}

// A paper plane seen from above, nose to the left.
void paperPlane(BitmapContext& c, double w, double h) {
  // The shadow is set for the first wing alone; the second is drawn after clearShadow(), so it
  // does not darken the wing beside it.
  c.setShadow({0, 2}, 3, kShadow);
  c.setFillColor(Color::rgb255(250, 250, 248));
  c.beginPath();
  c.moveTo(2, h * 0.45);
  c.lineTo(w - 4, 4);
  c.lineTo(w * 0.62, h * 0.58);
  c.closePath();
  c.fillPath();
  c.clearShadow();
  c.setFillColor(Color::rgb255(214, 222, 232));
  c.beginPath();
  // This lower wing shares the edge from the nose to (0.62 w, 0.58 h) with the upper one. Since
  // most points are fractions of the size, a new size in main() needs few changes here.
  c.moveTo(2, h * 0.45);
  c.lineTo(w * 0.62, h * 0.58);
  c.lineTo(w * 0.70, h - 4);
  c.closePath();
  c.fillPath();
  c.setStrokeColor(Color::rgb255(120, 134, 150));
  c.setLineWidth(1.2);
  c.beginPath();
  c.moveTo(2, h * 0.45);
  c.lineTo(w - 4, 4);
  c.lineTo(w * 0.62, h * 0.58);
  c.lineTo(w * 0.70, h - 4);
  c.closePath();
  c.strokePath();
  c.beginPath();
  // The outline above runs round the outside of both wings; this line adds the fold between them.
  c.moveTo(2, h * 0.45);
  c.lineTo(w * 0.62, h * 0.58);
  c.strokePath();
}

// A dark hint plate with a pointing arrow to the lower right and a text.
void travelHint(BitmapContext& c, const char* text, bool swipe) {
  // Must match the 260 x 110 given in main(), as the function is not told the canvas size.
  const double w = 260, h = 110;
  c.setFillColor(Color::rgba(0, 0, 0, 0.6));
  c.beginPath();
  c.addRoundedRect({4, 4, w - 8, 64}, 12);
  c.fillPath();
  // The text's rectangle, y 20 to 50, lies within the plate, which covers y 4 to 68.
  label(c, text, {10, 20, w - 20, 30}, 20, Color::white());
  c.setStrokeColor(Color::rgb255(255, 210, 80));
  c.setLineWidth(4);
  c.beginPath();
  if (swipe) {
    // A curved arrow sweeping to the left.
    c.moveTo(w - 40, h - 8);
    // Runs from (220, 102) to (70, 90), bent upwards by the control point at (140, 70). The head
    // is a separate path whose corner, (68, 90), meets the end of the curve.
    c.addQuadCurveTo(w - 120, h - 40, w - 190, h - 20);
    c.strokePath();
    c.beginPath();
    c.moveTo(w - 178, h - 34);
    c.lineTo(w - 192, h - 20);
    c.lineTo(w - 174, h - 10);
    c.strokePath();
  } else {
    // Starts at y 72, just below the plate's edge at 68, and goes to (200, 104); the corner of the
    // head sits 2 units beyond that.
    c.moveTo(w - 120, 72);
    c.lineTo(w - 60, h - 6);
    c.strokePath();
    c.beginPath();
    c.moveTo(w - 78, h - 8);
    c.lineTo(w - 58, h - 4);
    c.lineTo(w - 62, h - 24);
    c.strokePath();
  }
}

// Ground seen from the plane: sky blue with clouds; odd and even tiles differ.
void scrollTile(BitmapContext& c, double w, double h, bool odd) {
  c.setFillColor(odd ? Color::rgb255(142, 196, 238) : Color::rgb255(132, 188, 234));
  c.fillRect({0, 0, w, h});
  c.setFillColor(Color::rgba(1, 1, 1, 0.85));
  // One cloud per 170 units of height and one extra: 1024 gives 7 and 768 gives 5. A cloud that
  // starts near or below the bottom is cut by the canvas.
  const int n = static_cast<int>(h / 170) + 1;
  for (int i = 0; i < n; ++i) {
    // Even tiles shift their clouds down by 80, about half a step, so neighbouring tiles do not
    // line up.
    const double y = 60 + i * 170 + (odd ? 0 : 80);
    // The position repeats after three clouds: 40, 90, 140 on odd tiles and 120, 80, 40 on even
    // ones.
    const double x = odd ? 40 + (i % 3) * 50 : 120 - (i % 3) * 40;
    c.beginPath();
    c.addEllipseInRect({x, y, 90, 34});
    c.fillPath();
    c.beginPath();
    // A second, taller ellipse overlaps the first to form the cloud's hump. The two are filled
    // separately, so the overlap is a little more solid.
    c.addEllipseInRect({x + 25, y - 18, 56, 40});
    c.fillPath();
  }
}

void userGuide(BitmapContext& c) {
  // Tied to the 1024 x 748 size in main(); the positions below are fixed for that size too.
  const double h = 748;
  c.drawLinearGradient({0, 0}, {0, h}, Color::rgb255(38, 60, 92), Color::rgb255(14, 24, 42), false, false);
  // A map card with pins on the left.
  c.setFillColor(Color::rgb255(236, 232, 222));
  c.beginPath();
  c.addRoundedRect({90, 150, 470, 420}, 16);
  c.fillPath();
  c.setStrokeColor(Color::rgb255(200, 194, 180));
  c.setLineWidth(1);
  // Five lines each way divide the card into six. The rows come out at exactly 70; the columns are
  // 78 wide except the last, which takes the remaining 80.
  for (int i = 1; i < 6; ++i) {
    c.beginPath();
    c.moveTo(90 + i * 78, 150);
    c.lineTo(90 + i * 78, 570);
    c.strokePath();
    c.beginPath();
    c.moveTo(90, 150 + i * 70);
    c.lineTo(560, 150 + i * 70);
    c.strokePath();
  }
  const double pins[][2] = {{200, 260}, {330, 330}, {420, 240}, {260, 450}, {470, 470}};
  for (const auto& p : pins) {
    c.setFillColor(Color::rgb255(226, 74, 60));
    // The pairs in the list are centres, so half the dot's width of 24 is taken off on each side.
    c.beginPath();
    c.addEllipseInRect({p[0] - 12, p[1] - 12, 24, 24});
    c.fillPath();
  }
  label(c, "看看身边正在发生什么", {600, 170, 380, 40}, 30, Color::white());
  label(c, "附近的微博和用户都在地图上", {600, 225, 380, 30}, 20, Color::rgb255(200, 214, 232), false);
  label(c, "按住右下角的纸飞机向左甩出,去一个陌生的地方看看", {600, 258, 380, 30}, 16, Color::rgb255(200, 214, 232),
        false);
  // The try-it button the guide's transparent button lies over.
  c.setFillColor(Color::rgb255(255, 150, 40));
  c.beginPath();
  c.addRoundedRect({645, 313, 287, 62}, 12);
  c.fillPath();
  // Uses the same left edge and width as the button, so the centred text sits in its middle.
  label(c, "马上试试", {645, 328, 287, 34}, 26, Color::white());
}

void refreshCircle(BitmapContext& c, bool pressed) {
  c.setShadow({0, 2}, 4, kShadow);
  c.setFillColor(pressed ? Color::rgb255(60, 130, 220) : Color::rgba(1, 1, 1, 0.92));
  c.beginPath();
  c.addEllipseInRect({8, 8, 64, 64});
  c.fillPath();
  c.clearShadow();
  // Pressed swaps the colours: white on blue instead of blue on white.
  const Color ink = pressed ? Color::white() : Color::rgb255(60, 130, 220);
  c.setStrokeColor(ink);
  c.setLineWidth(5);
  c.beginPath();
  c.addArc(40, 40, 18, -M_PI / 2 + 0.5, M_PI * 1.5 - 0.2, false);
  c.strokePath();
  c.setFillColor(ink);
  c.beginPath();
  c.moveTo(38, 12);
  c.lineTo(50, 22);
  c.lineTo(36, 29);
  c.closePath();
  c.fillPath();
}

void hotbarItemBg(BitmapContext& c) {
  c.setShadow({0, 1}, 2, kShadow);
  c.setFillColor(Color::white());
  // Leaves 2 units on all sides of the 104 x 84 canvas for the shadow.
  c.fillRect({2, 2, 100, 80});
  c.clearShadow();
}

void hotbarThumb(BitmapContext& c) {
  c.setFillColor(Color::rgb255(210, 214, 220));
  c.fillRect({0, 0, 94, 74});
  c.setFillColor(Color::rgb255(170, 176, 186));
  // A single path forms both peaks: a tall one at x 38 and a lower one at 64, with the dip between
  // them at (54, 48).
  c.beginPath();
  c.moveTo(14, 60);
  c.lineTo(38, 30);
  c.lineTo(54, 48);
  c.lineTo(64, 38);
  c.lineTo(82, 60);
  c.closePath();
  c.fillPath();
}

void hotTab(BitmapContext& c, bool pressed) {
  c.setFillColor(pressed ? Color::rgb255(214, 96, 20) : Color::rgb255(245, 128, 40));
  c.beginPath();
  // The plate is 45 high but the picture is 39, so its lower corners fall almost wholly outside:
  // the top is rounded and the bottom edge looks square.
  c.addRoundedRect({0, 0, 108, 45}, 8);
  c.fillPath();
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_map_images <resources folder>\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "images";
  // Has to come first, as write() opens files in this folder and does not make it.
  std::filesystem::create_directories(dir);
  struct Item {
    const char* name;
    // The canvas size. Functions that take no size use fixed coordinates, and the lambdas that
    // pass one repeat it, so a change here has to be made there as well.
    int w, h;
    Draw draw;
  } items[] = {
      {"pelto_around_msg_bg.png", 72, 60, [](BitmapContext& c) { bubble(c, false); }},
      {"pelto_around_msg_bg_pressed.png", 72, 60, [](BitmapContext& c) { bubble(c, true); }},
      {"pelto_around_msg_thumbnail_bg.png", 64, 64, thumbnailFrame},
      {"t_pelto_around_people_default_face.png", 50, 50, defaultFace},
      {"t_pelto_around_people_head_male_default.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(52, 132, 228)); }},
      {"t_pelto_around_people_head_male_pressed.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(247, 150, 30)); }},
      {"t_pelto_around_people_head_female_default.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(236, 88, 140)); }},
      {"t_pelto_around_people_head_female_pressed.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(247, 150, 30)); }},
      {"t_pelto_around_people_head_neutral_default.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(140, 146, 152)); }},
      {"t_pelto_around_people_head_neutral_pressed.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(247, 150, 30)); }},
      {"pelto_around_pic_msg_bg.png", 112, 101, pictureFrame},
      {"pelto_around_pic_msg_pin.png", 22, 30, pin},
      {"pelto_map_dilixinxi_close.png", 42, 42, closeButton},
      {"pelto_map_hotplace_bg.png", 90, 60, [](BitmapContext& c) { card(c, 90, 60, true); }},
      {"pelto_map_travel_dest_bg.png", 61, 61, [](BitmapContext& c) { card(c, 61, 61, false); }},
      {"pelto_map_toolbar_bg.png", 80, 56, toolbarBg},
      {"pelto_map_toolbar_segment_left_default.png", 121, 48, [](BitmapContext& c) { segmentPicture(c, true, false); }},
      {"pelto_map_toolbar_segment_left_pressed.png", 121, 48, [](BitmapContext& c) { segmentPicture(c, true, true); }},
      {"pelto_map_toolbar_segment_right_default.png", 121, 48, [](BitmapContext& c) { segmentPicture(c, false, false); }},
      {"pelto_map_toolbar_segment_right_pressed.png", 121, 48, [](BitmapContext& c) { segmentPicture(c, false, true); }},
      {"pelto_map_toolbar_bt_droplist_default.png", 78, 48, [](BitmapContext& c) { droplist(c, false); }},
      {"pelto_map_toolbar_bt_droplist_pressed.png", 78, 48, [](BitmapContext& c) { droplist(c, true); }},
      {"pelto_map_toolbar_select_sex_bg.png", 104, 143, dropPanel},
      {"pelto_map_toolbar_select_sex_bt.png", 90, 40, [](BitmapContext& c) { rowPicture(c, true, 0); }},
      {"pelto_map_toolbar_select_all_default.png", 90, 40, [](BitmapContext& c) { rowPicture(c, false, 0); }},
      {"pelto_map_toolbar_select_all_pressed.png", 90, 40, [](BitmapContext& c) { rowPicture(c, true, 0); }},
      {"pelto_map_toolbar_select_male_default.png", 90, 40, [](BitmapContext& c) { rowPicture(c, false, 1); }},
      {"pelto_map_toolbar_select_male_pressed.png", 90, 40, [](BitmapContext& c) { rowPicture(c, true, 1); }},
      {"pelto_map_toolbar_select_female_default.png", 90, 40, [](BitmapContext& c) { rowPicture(c, false, 2); }},
      {"pelto_map_toolbar_select_female_pressed.png", 90, 40, [](BitmapContext& c) { rowPicture(c, true, 2); }},
      {"pelto_map_toolbar_bt_refresh_default.png", 49, 49, [](BitmapContext& c) { sideButton(c, false, 0); }},
      {"pelto_map_toolbar_bt_refresh_pressed.png", 49, 49, [](BitmapContext& c) { sideButton(c, true, 0); }},
      {"pelto_map_toolbar_bt_locate_default.png", 49, 49, [](BitmapContext& c) { sideButton(c, false, 1); }},
      {"pelto_map_toolbar_bt_locate_pressed.png", 49, 49, [](BitmapContext& c) { sideButton(c, true, 1); }},
      {"pelto_map_toolbar_bt_clearlocate_default.png", 49, 49, [](BitmapContext& c) { sideButton(c, false, 2); }},
      {"pelto_map_toolbar_bt_clearlocate_pressed.png", 49, 49, [](BitmapContext& c) { sideButton(c, true, 2); }},
      {"paperAircraft.png", 96, 64, [](BitmapContext& c) { paperPlane(c, 96, 64); }},
      {"travelGuideTouch.png", 260, 110, [](BitmapContext& c) { travelHint(c, "按住纸飞机", false); }},
      {"travelGuideSwipe.png", 260, 110, [](BitmapContext& c) { travelHint(c, "向左甩出纸飞机", true); }},
      {"pelto_map_portrait_scroll_bg_odd.png", 256, 1024, [](BitmapContext& c) { scrollTile(c, 256, 1024, true); }},
      {"pelto_map_portrait_scroll_bg_even.png", 256, 1024, [](BitmapContext& c) { scrollTile(c, 256, 1024, false); }},
      {"pelto_map_landscape_scroll_bg_odd.png", 256, 768, [](BitmapContext& c) { scrollTile(c, 256, 768, true); }},
      {"pelto_map_landscape_scroll_bg_even.png", 256, 768, [](BitmapContext& c) { scrollTile(c, 256, 768, false); }},
      {"pelto_map_user_guide.png", 1024, 748, userGuide},
      {"pelto_map_refresh_default.png", 80, 80, [](BitmapContext& c) { refreshCircle(c, false); }},
      {"pelto_map_refresh_pressed.png", 80, 80, [](BitmapContext& c) { refreshCircle(c, true); }},
      {"pelto_map_hotbar_item_bg_default.png", 104, 84, hotbarItemBg},
      {"pelto_map_hotbar_thumb_default.png", 94, 74, hotbarThumb},
      {"pelto_map_hotbar_item_highlight.png", 12, 12, [](BitmapContext& c) {
         // A flat see-through blue without shape or edge.
         c.setFillColor(Color::rgba(0.2, 0.5, 0.9, 0.45));
         c.fillRect({0, 0, 12, 12});
       }},
      {"pelto_map_bt_hot_default.png", 108, 39, [](BitmapContext& c) { hotTab(c, false); }},
      {"pelto_map_bt_hot_pressed.png", 108, 39, [](BitmapContext& c) { hotTab(c, true); }},
  };
  for (const auto& item : items) {
    // Stops at the first picture that fails. Those written before it stay on disk, so exit code 1
    // can go with a partly filled folder.
    if (!write(dir / item.name, item.w, item.h, item.draw)) {
      std::fprintf(stderr, "could not write %s\n", item.name);
      return 1;
    }
  }
  return 0;
}
