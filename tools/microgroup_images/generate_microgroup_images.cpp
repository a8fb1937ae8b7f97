// Draws the stand-in pictures of the micro-group screen (see CMakeLists.txt).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "PngFile.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using Draw = std::function<void(BitmapContext&)>;

// Renders a fixed table of PNG pictures into the images folder under the path given on the command
// line. The table in main pairs a file name and a canvas size with a drawing function; write makes
// a new canvas, hands it to that function and saves the result, so no colour, path or clip carries
// over from one picture to the next. The drawing functions use absolute coordinates, so a size
// changed in the table needs a matching change in its function. A failed picture is counted and
// the remaining ones are still drawn.
bool write(const std::filesystem::path& file, int w, int h, const Draw& draw) {
  auto c = BitmapContext::create(w, h);
  // Draw takes a reference, so an empty result from create has to be turned into a failure before
  // the call below.
  if (!c) return false;
  draw(*c);
  return nr_tools::writePngFile(*c, file);
}

// Fills first and strokes second, so the edge lies on top of the fill instead of being half
// covered by it.
void roundedFill(BitmapContext& c, pf::gfx::Rect r, double radius, Color fill, Color edge) {
  c.setFillColor(fill);
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.fillPath();
  c.setStrokeColor(edge);
  c.setLineWidth(1);
  c.beginPath();
  // Moving the outline in by half a unit puts the 1-wide line wholly inside r. For label, {1, 3,
  // 66, 35} becomes {1.5, 3.5, 65, 34} and the left edge covers x 1 to 2. In headFrame, where r is
  // the whole canvas, half the line would otherwise be cut off.
  c.addRoundedRect({r.origin.x + 0.5, r.origin.y + 0.5, r.size.width - 1, r.size.height - 1}, radius);
  c.strokePath();
}

// A name label: a pill with a soft edge; `on` is the blue selected look.
void label(BitmapContext& c, bool on, bool pressed) {
  // pressed has an effect only together with on; an unselected label looks the same either way.
  const Color fill = on ? (pressed ? Color::rgb255(30, 110, 200) : Color::rgb255(52, 132, 228))
                        : Color::rgb255(244, 246, 249);
  const Color edge = on ? Color::rgb255(25, 95, 180) : Color::rgb255(205, 211, 220);
  roundedFill(c, {1, 3, 66, 35}, 10, fill, edge);
}

void moreButton(BitmapContext& c, bool pressed) {
  roundedFill(c, {4, 3, 40, 35}, 10, pressed ? Color::rgb255(220, 226, 235) : Color::rgb255(244, 246, 249),
              Color::rgb255(205, 211, 220));
  c.setFillColor(Color::rgb255(110, 120, 135));
  // The dots start at x 13, 22 and 31. They cover y 18 to 23, whose middle, 20.5, is also the
  // middle of the button (3 to 38).
  for (int i = 0; i < 3; ++i) c.fillEllipseInRect({13.0 + i * 9, 18, 5, 5});
}

void headFrame(BitmapContext& c) {
  roundedFill(c, {0, 0, 58, 58}, 5, Color::rgb255(255, 255, 255), Color::rgb255(200, 205, 212));
}

// Three heads side by side on a pale blue tile.
void defaultHead(BitmapContext& c) {
  c.setFillColor(Color::rgb255(214, 226, 240));
  c.fillRect({0, 0, 50, 50});
  c.setFillColor(Color::rgb255(150, 172, 200));
  const double xs[] = {8, 30, 19};
  const double ys[] = {14, 14, 10};
  // The shoulders are 20 wide and start 4 left of the 12-wide head, so both share the centre xs[i]
  // + 6. They cover x 4 to 24, 26 to 46 and 15 to 35; the middle figure overlaps its neighbours
  // and, being the same colour, merges with them into one shape.
  for (int i = 0; i < 3; ++i) {
    c.fillEllipseInRect({xs[i], ys[i], 12, 12});
    c.beginPath();
    c.addRoundedRect({xs[i] - 4, ys[i] + 14, 20, 20}, 8);
    c.fillPath();
  }
}

// Used for a 14 by 16 and a 14 by 18 picture. The body ends at y 16, so it just fits the smaller
// one and leaves two clear rows in the taller.
void lock(BitmapContext& c) {
  c.setStrokeColor(Color::rgb255(90, 90, 90));
  c.setLineWidth(2);
  c.beginPath();
  c.addArc(7, 7, 4, M_PI, 0, false);
  c.strokePath();
  roundedFill(c, {1, 7, 12, 9}, 2, Color::rgb255(240, 180, 40), Color::rgb255(170, 120, 20));
}

void sendButton(BitmapContext& c, bool pressed) {
  c.beginPath();
  c.addRoundedRect({0, 0, 78, 40}, 6);
  // The gradient has no shape of its own, so the clip is what rounds the corners. It is not
  // undone, so anything added after the gradient would be clipped too.
  c.clip();
  c.drawLinearGradient({0, 0}, {0, 40}, pressed ? Color::rgb255(220, 110, 20) : Color::rgb255(255, 160, 60),
                       pressed ? Color::rgb255(190, 90, 10) : Color::rgb255(235, 120, 20));
}

// Both colours are translucent, so the edge blends with the fill beneath it and comes out stronger
// than its own 0.35.
void selectBg(BitmapContext& c) { roundedFill(c, {1, 1, 48, 56}, 6, Color::rgba(1, 1, 1, 0.18), Color::rgba(1, 1, 1, 0.35)); }

// Page icons: a cluster of bubbles (groups) or an @ mark, in the top part
// (the title is drawn under it by the screen).
void groupIcon(BitmapContext& c, Color colour) {
  // The two bubbles together span x 9 to 41, centred on 25 in the 50-wide canvas, and stop at y 30
  // to leave room for the title.
  c.setFillColor(colour);
  c.beginPath();
  c.addRoundedRect({9, 6, 22, 16}, 5);
  c.fillPath();
  c.beginPath();
  c.addRoundedRect({19, 14, 22, 16}, 5);
  c.fillPath();
}

void atIcon(BitmapContext& c, Color colour) {
  c.setStrokeColor(colour);
  c.setLineWidth(3);
  c.beginPath();
  // With a 3-wide line the outer ring covers radius 9.5 to 12.5 and the inner one 3 to 6, which
  // leaves a clear gap of 3.5 between them.
  c.addArc(25, 18, 11, 0, 2 * M_PI, true);
  c.strokePath();
  c.beginPath();
  c.addArc(25, 18, 4.5, 0, 2 * M_PI, true);
  c.strokePath();
}

void refreshIcon(BitmapContext& c) {
  c.setStrokeColor(Color::rgb255(235, 240, 245));
  c.setLineWidth(3);
  c.beginPath();
  // Starts at (25, 16) and runs through 7/4 of pi, so an eighth of the circle stays open. The
  // arrow head filled below covers the starting point.
  c.addArc(25, 27, 11, -M_PI / 2, M_PI * 1.25, true);
  c.strokePath();
  c.setFillColor(Color::rgb255(235, 240, 245));
  c.beginPath();
  c.moveTo(24, 10);
  c.lineTo(32, 16);
  c.lineTo(24, 21);
  c.closePath();
  c.fillPath();
}

// A tab of the group profile (members or messages): a light panel, bluish
// and sunk when it is the tab shown.
void profileTab(BitmapContext& c, int w, bool pressed) {
  if (pressed) {
    c.drawLinearGradient({0, 0}, {0, 61}, Color::rgb255(222, 234, 246), Color::rgb255(236, 243, 250));
  } else {
    c.drawLinearGradient({0, 0}, {0, 61}, Color::rgb255(252, 252, 253), Color::rgb255(240, 242, 245));
  }
  c.setStrokeColor(pressed ? Color::rgb255(150, 180, 210) : Color::rgb255(205, 210, 218));
  c.setLineWidth(1);
  c.beginPath();
  // For w = 225 the outline runs from 0.5 to 224.5, so its line ends exactly at the canvas edge.
  // The 1.0 also keeps the value a double, as braces reject an int variable there.
  c.addRoundedRect({0.5, 0.5, w - 1.0, 60}, 3);
  c.strokePath();
}

// The fold arrow of the group announcement (down: unfold, up: fold).
void foldArrow(BitmapContext& c, bool down) {
  c.setFillColor(Color::rgb255(74, 149, 204));
  c.beginPath();
  // The two triangles mirror each other about y 9, the middle of the 18-high canvas: the base
  // moves from 6 to 12 and the tip from 13 to 5.
  if (down) {
    c.moveTo(3, 6);
    c.lineTo(15, 6);
    c.lineTo(9, 13);
  } else {
    c.moveTo(3, 12);
    c.lineTo(15, 12);
    c.lineTo(9, 5);
  }
  c.fillPath();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_microgroup_images <resources folder>\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "images";
  // An existing folder is fine; a folder that can't be made throws, which ends the program before
  // any drawing.
  std::filesystem::create_directories(dir);
  const Color iconOff = Color::rgb255(200, 210, 222);
  const Color iconOn = Color::rgb255(255, 255, 255);
  // iconLit goes into the highlight pictures and iconOn into the pressed ones. The table's lambdas
  // hold these colours by reference, so they must live as long as items.
  const Color iconLit = Color::rgb255(255, 190, 80);
  struct Item {
    const char* name;
    int w, h;
    Draw draw;
  } items[] = {
      {"pelto_weiqun_mid_top.png", 480, 11,
       [](BitmapContext& c) { c.drawLinearGradient({0, 0}, {0, 11}, Color::rgba(0, 0, 0, 0.18), Color::rgba(0, 0, 0, 0)); }},
      {"pelto_weiqun_primary_wall_bg.png", 480, 164,
       [](BitmapContext& c) {
         c.drawLinearGradient({0, 0}, {0, 164}, Color::rgb255(236, 241, 247), Color::rgb255(250, 251, 253));
       }},
      {"pelto_weiqun_mid_top_qun_bg01_default.png", 68, 41, [](BitmapContext& c) { label(c, false, false); }},
      {"pelto_weiqun_mid_top_qun_bg02_pressed.png", 68, 41, [](BitmapContext& c) { label(c, true, true); }},
      {"pelto_weiqun_mid_top_qun_bg02_default.png", 68, 41, [](BitmapContext& c) { label(c, true, false); }},
      {"pelto_weiqun_mid_more_default.png", 48, 41, [](BitmapContext& c) { moreButton(c, false); }},
      {"pelto_weiqun_mid_more_pressed.png", 48, 41, [](BitmapContext& c) { moreButton(c, true); }},
      {"pelto_weiqun_group_icon_default.png", 58, 58, headFrame},
      {"pelto_weiqun_mid_top_qunhead_default.png", 50, 50, defaultHead},
      {"pelto_weiqun_private_lock.png", 14, 16, lock},
      {"pelto_weiqun_sendbt_default.png", 78, 40, [](BitmapContext& c) { sendButton(c, false); }},
      {"pelto_weiqun_sendbt_pressed.png", 78, 40, [](BitmapContext& c) { sendButton(c, true); }},
      {"mgnavi_icon_button_select_bg.png", 50, 58, selectBg},
      {"mgnavi_icon_microgroup_default.png", 50, 58, [&](BitmapContext& c) { groupIcon(c, iconOff); }},
      {"mgnavi_icon_microgroup_highlight.png", 50, 58, [&](BitmapContext& c) { groupIcon(c, iconLit); }},
      {"mgnavi_icon_microgroup_pressed.png", 50, 58, [&](BitmapContext& c) { groupIcon(c, iconOn); }},
      {"mgnavi_icon_atme_default.png", 50, 58, [&](BitmapContext& c) { atIcon(c, iconOff); }},
      {"mgnavi_icon_atme_highlight.png", 50, 58, [&](BitmapContext& c) { atIcon(c, iconLit); }},
      {"mgnavi_icon_atme_pressed.png", 50, 58, [&](BitmapContext& c) { atIcon(c, iconOn); }},
      {"mgnavi_icon_refresh.png", 50, 58, refreshIcon},
      {"mgprofile_defaultface.png", 50, 50, defaultHead},
      {"mgprofile_private_lock.png", 14, 18, lock},
      {"mgprofile_member_default.png", 225, 61, [](BitmapContext& c) { profileTab(c, 225, false); }},
      {"mgprofile_member_pressed.png", 225, 61, [](BitmapContext& c) { profileTab(c, 225, true); }},
      {"mgprofile_broadcast_default.png", 226, 61, [](BitmapContext& c) { profileTab(c, 226, false); }},
      {"mgprofile_broadcast_pressed.png", 226, 61, [](BitmapContext& c) { profileTab(c, 226, true); }},
      {"mgprofile_bbs_down.png", 18, 18, [](BitmapContext& c) { foldArrow(c, true); }},
      {"mgprofile_bbs_up.png", 18, 18, [](BitmapContext& c) { foldArrow(c, false); }},
      {"img_detail_headview_shadow.png", 480, 17,
       [](BitmapContext& c) { c.drawLinearGradient({0, 0}, {0, 17}, Color::rgba(0, 0, 0, 0.16), Color::rgba(0, 0, 0, 0)); }},
  };
  int failures = 0;
  // Goes on after a failure, so one run names all the pictures that could not be written.
  for (const auto& item : items) {
    if (!write(dir / item.name, item.w, item.h, item.draw)) {
      std::fprintf(stderr, "cannot write %s\n", item.name);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
