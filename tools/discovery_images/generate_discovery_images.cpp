// Draws the stand-in pictures of the discovery screens (see CMakeLists.txt).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Filled in by main before any picture is written.
Path gOut;
// Counts pictures that could not be created, encoded or stored; main reads it once at the end for
// the exit code.
int gFailures = 0;

// Runs the callback before it returns and does not keep it, which is why the lambdas in main may
// capture loop variables and local helpers by reference. The detail picture tool has its own copy
// of this helper in its own unnamed namespace, so a change here does not reach it.
void write(const std::string& name, int w, int h, const std::function<void(BitmapContext&, double, double)>& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) {
    ++gFailures;
    return;
  }
  draw(*c, w, h);
  // The snapshot has to come after the callback, as it captures what has been painted so far.
  auto png = pf::gfx::encodePNG(*c->snapshot());
  std::ofstream out(gOut / name, std::ios::binary | std::ios::trunc);
  // The null test guards the reads of data and size that follow it. A path that could not be
  // opened fails in the write and is counted here as well.
  if (!png || !out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()))) {
    ++gFailures;
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
  }
}

// Takes channels from 0 to 255 but alpha from 0 to 1, so 0.12 means 12 percent opaque.
Color rgb(int r, int g, int b, double a = 1) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

// The fill colour stays set on the context after the call. The topic reference mark in main
// depends on that when it fills its tail without setting a colour.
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

// A channel icon: a rounded tile in the channel's colour with a soft top
// light and one white character.
void channelIcon(BitmapContext& c, double w, Color top, Color bottom, const char* glyph) {
  // For the 64 wide canvas this is a 48 by 48 square from (8, 5) to (56, 53), which leaves 14 rows
  // free below it.
  const Rect tile{8, 5, w - 16, w - 16};
  // The clip that gives the gradient its round corners lasts until the state is restored. Without
  // the restore it would also cut the outline and the character drawn next.
  c.saveGState();
  c.beginPath();
  c.addRoundedRect(tile, 11);
  c.closePath();
  c.clip();
  // Both points have x 0, so the colour changes from top to bottom, over the tile's own height and
  // not the canvas's.
  c.drawLinearGradient({0, tile.origin.y}, {0, tile.origin.y + tile.size.height}, top, bottom);
  c.restoreGState();
  roundedStroke(c, {8.5, 5.5, w - 17, w - 17}, 11, rgb(0, 0, 0, 0.12), 1);
  // The alignment centres the character from left to right; its height is set by hand, by starting
  // the text box 9 below the tile's top.
  pf::gfx::drawText(c, glyph, Rect(tile.origin.x, tile.origin.y + 9, tile.size.width, tile.size.height - 9),
                    *pf::gfx::Font::boldSystemFont(24), pf::gfx::LineBreakMode::Clip, pf::gfx::TextAlignment::Center,
                    Color::white());
}

void chevron(BitmapContext& c, double w, double h, bool up) {
  c.setStrokeColor(rgb(120, 132, 144));
  c.setLineWidth(2.5);
  c.beginPath();
  // On the 34 by 11 canvas the points are x 9, 17 and 25 with y between 2 and 9. The up and down
  // forms are mirror images, so they can replace each other in place.
  const double x0 = w / 2 - 8, x1 = w / 2 + 8, mid = w / 2;
  if (up) {
    c.moveTo(x0, h - 2);
    c.lineTo(mid, 2);
    c.lineTo(x1, h - 2);
  } else {
    c.moveTo(x0, 2);
    c.lineTo(mid, h - 2);
    c.lineTo(x1, 2);
  }
  c.strokePath();
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage ends with 2, which a build step can tell apart from the 1 returned when a picture
  // failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  pf::gfx::setResourceDirectory(argv[1]);
  gOut = Path(argv[1]) / "images";
  // Creates missing parent folders too, and must run before the first write because a stream
  // cannot create its folder.
  std::filesystem::create_directories(gOut);

  // One row per channel: the file name, the two ends of the gradient and the character drawn in
  // white.
  struct Icon {
    const char* name;
    Color top, bottom;
    const char* glyph;
  };
  const Icon icons[] = {
      {"t_pelto_guangchang_icon_remenhuati_pressed.png", rgb(255, 150, 80), rgb(232, 96, 52), "#"},
      {"t_pelto_guangchang_icon_aroundpeople_pressed.png", rgb(96, 196, 120), rgb(52, 150, 84), "人"},
      {"t_pelto_guangchang_icon_aroundpelto_pressed.png", rgb(92, 186, 214), rgb(44, 136, 180), "附"},
      {"t_pelto_guangchang_icon_remenguangbo_pressed.png", rgb(240, 104, 110), rgb(200, 56, 70), "播"},
      {"t_pelto_guangchang_icon_remenyonghu_pressed.png", rgb(120, 148, 232), rgb(72, 96, 200), "热"},
      {"t_pelto_guangchang_icon_mingren_pressed.png", rgb(246, 192, 70), rgb(220, 146, 30), "名"},
      {"t_pelto_guangchang_icon_guess_pressed.png", rgb(180, 124, 220), rgb(132, 76, 184), "猜"},
  };
  for (const auto& icon : icons) {
    // The height is left unnamed because channelIcon derives its square tile from the width alone.
    write(icon.name, 64, 67, [&icon](BitmapContext& c, double w, double) {
      channelIcon(c, w, icon.top, icon.bottom, icon.glyph);
    });
  }
  // The frame behind a server channel's fetched icon (icon at 7, 4, 50 by 50).
  write("t_pelto_guangchang_pindao_dedault.png", 64, 67, [](BitmapContext& c, double, double) {
    // A faint shadow is painted first and ends at y 58; the white plate over it ends at 56, so two
    // rows of shadow remain visible beneath. Reversing the two calls would tint the plate.
    roundedFill(c, {5, 2, 54, 56}, 9, rgb(0, 0, 0, 0.10));
    roundedFill(c, {5, 1, 54, 55}, 9, Color::white());
    roundedStroke(c, {5.5, 1.5, 53, 54}, 9, rgb(200, 208, 216), 1);
  });
  // The glow behind the selected channel.
  write("t_pelto_guangchang_pindao_pressed.png", 64, 67, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {1, 0, w - 2, h - 1}, 12, rgb(74, 144, 226, 0.22));
    roundedStroke(c, {1.5, 0.5, w - 3, h - 2}, 12, rgb(74, 144, 226, 0.55), 1);
  });
  // The light strip behind the titles of a row.
  write("t_pelto_guangchang_title_muban.png", 462, 40, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h}, 8, rgb(255, 255, 255, 0.55));
    roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 8, rgb(206, 214, 220), 1);
  });
  // The shadow under the navigation at the top of the panel.
  write("t_pelto_guangchang_mid_top.png", 480, 10, [](BitmapContext& c, double w, double h) {
    // Fades from 14 percent black at the top to fully transparent at the bottom edge.
    c.drawLinearGradient({0, 0}, {0, h}, rgb(0, 0, 0, 0.14), rgb(0, 0, 0, 0));
    (void)w;
  });
  // The arrow bar: a tab hanging under the panel with a thin rule above it.
  write("t_pelto_guangchang_title_down.png", 480, 34, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(223, 230, 234));
    c.fillRect({0, 0, w, 10});
    c.setFillColor(rgb(196, 206, 214));
    c.fillRect({0, 9, w, 1});
    // The tab is centred: (480 - 90) / 2 puts its left side at x 195.
    const double tw = 90, tx = (w - tw) / 2;
    // Painted after the rule and in the bar's own colour, so it erases the rule across its width
    // and the tab appears to grow out of the bar.
    roundedFill(c, {tx, 0, tw, h - 4}, 8, rgb(223, 230, 234));
    c.setStrokeColor(rgb(196, 206, 214));
    c.setLineWidth(1);
    // The outline is left open at the top, starting and ending at y 10 just under the rule, so no
    // line separates the tab from the bar. Its bottom at h - 4.5 is 29.5, the middle of the tab's
    // last row of pixels.
    c.beginPath();
    c.moveTo(tx + 0.5, 10);
    c.lineTo(tx + 0.5, h - 12);
    c.addArcToPoint(tx + 0.5, h - 4.5, tx + 8, h - 4.5, 8);
    c.lineTo(tx + tw - 8, h - 4.5);
    c.addArcToPoint(tx + tw - 0.5, h - 4.5, tx + tw - 0.5, h - 12, 8);
    c.lineTo(tx + tw - 0.5, 10);
    c.strokePath();
  });
  write("t_pelto_guangchang_title_down_icon_up.png", 34, 11,
        [](BitmapContext& c, double w, double h) { chevron(c, w, h, true); });
  write("t_pelto_guangchang_title_down_icon_down.png", 34, 11,
        [](BitmapContext& c, double w, double h) { chevron(c, w, h, false); });
  // The reference mark between a topic and its message count.
  write("hot_topic_ref_icon.png", 18, 16, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h - 4}, 3, rgb(115, 165, 195));
    // The tail is filled with the blue left behind by roundedFill. It starts at y 11, one row
    // inside the box that ends at 12, so the two shapes join without a seam.
    c.beginPath();
    c.moveTo(4, h - 5);
    c.lineTo(4, h);
    c.lineTo(9, h - 5);
    c.closePath();
    c.fillPath();
    c.setFillColor(Color::white());
    for (int i = 0; i < 3; ++i) c.fillRect({4 + 4.0 * i, 5, 2, 2});
  });

  // ---- Nearby users and messages ----
  struct Gender {
    const char* name;
    Color tone;
  };
  const Gender genders[] = {{"male", rgb(74, 144, 226)}, {"female", rgb(236, 98, 150)}, {"midsex", rgb(150, 160, 170)}};
  // Tile frames (stretchable, caps 9): plain, pressed and selected by gender.
  write("surround_user_for_hall_default.png", 21, 21, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h}, 5, Color::white());
    roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 5, rgb(206, 212, 218), 1);
    // Erasing the middle turns the plate into a hollow frame 5 wide around an 11 by 11 hole, so
    // what lies under the picture shows through. It has to come last, after the fill it cuts.
    c.clearRect({5, 5, w - 10, h - 10});
  });
  // The three frames of a gender differ just in opacity: 0.55 when pressed, 1 when selected and
  // 0.85 on the map. The colour is rebuilt from the tone's channels to change its alpha.
  for (const auto& g : genders) {
    write(std::string("surround_user_") + g.name + "_pressed.png", 21, 21, [&g](BitmapContext& c, double w, double h) {
      roundedFill(c, {0, 0, w, h}, 5, Color::rgba(g.tone.r, g.tone.g, g.tone.b, 0.55));
      c.clearRect({5, 5, w - 10, h - 10});
    });
    write(std::string("surround_user_") + g.name + "_selected.png", 21, 21, [&g](BitmapContext& c, double w, double h) {
      roundedFill(c, {0, 0, w, h}, 5, g.tone);
      c.clearRect({5, 5, w - 10, h - 10});
    });
    write(std::string("surround_user_for_map_") + g.name + "_default.png", 21, 21,
          [&g](BitmapContext& c, double w, double h) {
            roundedFill(c, {0, 0, w, h}, 5, Color::rgba(g.tone.r, g.tone.g, g.tone.b, 0.85));
            c.clearRect({5, 5, w - 10, h - 10});
          });
  }
  // The card behind a hall tile.
  write("surround_user_for_hall_bg.png", 128, 154, [](BitmapContext& c, double w, double h) {
    // Here the shadow reaches y 154, the canvas's bottom edge, and the white card ends at 152, so
    // two rows of it show below the card.
    roundedFill(c, {1, 2, w - 2, h - 2}, 6, rgb(0, 0, 0, 0.10));
    roundedFill(c, {1, 1, w - 2, h - 3}, 6, Color::white());
    roundedStroke(c, {1.5, 1.5, w - 3, h - 4}, 6, rgb(214, 220, 226), 1);
  });
  // Gender marks of the bottom bar.
  auto genderMark = [](BitmapContext& c, double w, double h, Color tone, int kind) {
    c.setStrokeColor(tone);
    c.setLineWidth(2);
    c.beginPath();
    // The ring is 4 lower for kind 0 to make room for the arrow above it; in the other kinds the
    // space below is left free for the cross.
    c.addEllipseInRect({3, kind == 0 ? 6 : 2, 8, 8});
    c.strokePath();
    c.beginPath();
    if (kind == 0) {  // male: arrow up and right
      // Two strokes in one path: the shaft to (14, 1) on a 16 pixel canvas, then the head, whose
      // corner sits on the same point.
      c.moveTo(10, 7);
      c.lineTo(w - 2, 1);
      c.moveTo(w - 6, 1);
      c.lineTo(w - 2, 1);
      c.lineTo(w - 2, 5);
    } else if (kind == 1) {  // female: cross below
      // x 7 is the ring's centre (3 plus half of 8), and y 10 is its lowest point, so the stem
      // hangs straight from it.
      c.moveTo(7, 10);
      c.lineTo(7, h - 1);
      c.moveTo(4, h - 4);
      c.lineTo(10, h - 4);
    }
    c.strokePath();
  };
  write("surround_user_gender_male.png", 16, 16,
        [&](BitmapContext& c, double w, double h) { genderMark(c, w, h, rgb(74, 144, 226), 0); });
  write("surround_user_gender_female.png", 16, 16,
        [&](BitmapContext& c, double w, double h) { genderMark(c, w, h, rgb(236, 98, 150), 1); });
  write("surround_user_gender_unknow.png", 16, 16,
        [&](BitmapContext& c, double w, double h) { genderMark(c, w, h, rgb(150, 160, 170), 2); });
  // Placeholder faces: a grey head and shoulders.
  auto face = [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(226, 230, 234));
    c.fillRect({0, 0, w, h});
    c.setFillColor(rgb(188, 196, 204));
    c.fillEllipseInRect({w * 0.32, h * 0.16, w * 0.36, w * 0.36});
    c.fillEllipseInRect({w * 0.16, h * 0.58, w * 0.68, h * 0.6});
  };
  write("surround_user_big_default_face.png", 100, 100, face);
  write("surround_user_small_default_face.png", 50, 50, face);
  // The verified mark on a tile.
  write("icon_authen.png", 18, 18, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(246, 166, 35));
    c.fillEllipseInRect({0, 0, w, h});
    c.setStrokeColor(Color::white());
    c.setLineWidth(2);
    c.beginPath();
    c.moveTo(5, 5);
    c.lineTo(9, 13);
    c.lineTo(13, 5);
    c.strokePath();
  });
  // Toolbar buttons: a rounded button with its icon at the left (the caption is drawn in at x 38).
  auto toolButton = [](BitmapContext& c, double w, double h, bool pressed, int icon) {
    roundedFill(c, {1, 4, w - 2, h - 8}, 6, pressed ? rgb(214, 224, 234) : rgb(246, 248, 250));
    roundedStroke(c, {1.5, 4.5, w - 3, h - 9}, 6, rgb(196, 204, 212), 1);
    const Color tone = rgb(90, 120, 150);
    c.setStrokeColor(tone);
    c.setFillColor(tone);
    c.setLineWidth(2);
    if (icon == 0) {  // a map pin
      // The pin is a disc with a triangle whose top, at y 19, lies inside the disc, so the two
      // merge. The hole is painted last in white; it is not transparent.
      c.fillEllipseInRect({13, 10, 12, 12});
      c.beginPath();
      c.moveTo(14, 19);
      c.lineTo(19, 30);
      c.lineTo(24, 19);
      c.closePath();
      c.fillPath();
      c.setFillColor(Color::white());
      c.fillEllipseInRect({17, 14, 4, 4});
    } else if (icon == 1) {  // a pin crossed out
      c.beginPath();
      c.addEllipseInRect({13, 11, 12, 12});
      c.strokePath();
      c.beginPath();
      c.moveTo(11, 29);
      c.lineTo(27, 9);
      c.strokePath();
    } else {  // a drop-down arrow at the right
      c.beginPath();
      // On the 63 wide button the arrow spans x 45 to 55.
      c.moveTo(w - 18, 17);
      c.lineTo(w - 13, 23);
      c.lineTo(w - 8, 17);
      c.closePath();
      c.fillPath();
    }
  };
  write("hall_icon_goto_map.png", 117, 40, [&](BitmapContext& c, double w, double h) { toolButton(c, w, h, false, 0); });
  write("hall_icon_goto_map_pressed.png", 117, 40,
        [&](BitmapContext& c, double w, double h) { toolButton(c, w, h, true, 0); });
  write("hall_icon_clear_lbs.png", 117, 40, [&](BitmapContext& c, double w, double h) { toolButton(c, w, h, false, 1); });
  write("hall_icon_clear_lbs_pressed.png", 117, 40,
        [&](BitmapContext& c, double w, double h) { toolButton(c, w, h, true, 1); });
  write("hall_gender_off.png", 63, 40, [&](BitmapContext& c, double w, double h) { toolButton(c, w, h, false, 2); });
  write("hall_gender_off_pressed.png", 63, 40, [&](BitmapContext& c, double w, double h) { toolButton(c, w, h, true, 2); });
  // The shadow under the toolbar.
  write("hall_toobar_mid_top3.png", 480, 16, [](BitmapContext& c, double, double h) {
    c.drawLinearGradient({0, 0}, {0, h}, rgb(0, 0, 0, 0.12), rgb(0, 0, 0, 0));
  });
  // The rows of the gender list: a tag with a mark, plain and highlighted.
  for (const auto& g : genders) {
    // The list calls the third entry "all" where the frames use "midsex". The name is wrapped in a
    // string so that == compares the text and not two pointers.
    const std::string base = std::string("hall_genderlist_") + (std::string(g.name) == "midsex" ? "all" : g.name);
    for (bool lit : {false, true}) {
      write(base + (lit ? "_H.png" : ".png"), 77, 22, [&g, lit](BitmapContext& c, double w, double h) {
        // Highlighting swaps the colours: the tag takes the tone and its mark turns white, so the
        // mark stays visible in both states.
        roundedFill(c, {0, 0, w, h}, 4, lit ? g.tone : rgb(240, 242, 244));
        c.setFillColor(lit ? Color::white() : g.tone);
        c.fillEllipseInRect({w - 16, 7, 8, 8});
      });
    }
  }
  // The delete button of a search history row.
  write("t_pelto_write_textbox_icon_close.png", 30, 30, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(196, 200, 206));
    c.fillEllipseInRect({6, 6, w - 12, h - 12});
    c.setStrokeColor(Color::white());
    c.setLineWidth(2);
    c.beginPath();
    // The disc is 18 across, from 6 to 24, and the cross runs from 11 to 19. The second moveTo
    // starts a new piece of the path, so the two arms are stroked together but not joined to each
    // other.
    c.moveTo(11, 11);
    c.lineTo(w - 11, h - 11);
    c.moveTo(w - 11, 11);
    c.lineTo(11, h - 11);
    c.strokePath();
  });
  // The "more" button of the kept-record area: three dots on a chip.
  for (bool pressed : {false, true}) {
    write(pressed ? "search_record_more_pressed.png" : "search_record_more_default.png", 46, 34,
          [pressed](BitmapContext& c, double w, double h) {
            roundedFill(c, {2, 4, w - 4, h - 8}, 2, pressed ? rgb(88, 163, 218) : rgb(232, 237, 241));
            c.setFillColor(pressed ? Color::white() : rgb(115, 122, 130));
            // For the 46 wide canvas the dots start at x 13, 21 and 29 and the last ends at 33,
            // which centres the group on 23.
            for (int i = 0; i < 3; ++i) c.fillEllipseInRect({w / 2 - 10 + 8.0 * i, h / 2 - 2, 4, 4});
          });
  }
  // The search strip: the field's rounded box, the keep button (grey when
  // disabled, an outlined star when the word is not kept, a filled one when
  // it is), the two-tab switch with its sliding highlight, the grey
  // rounded button of Cancel and the subscribe bar, and the three
  // result-type tabs (plain and selected).
  write("search_bkg.png", 60, 40, [](BitmapContext& c, double w, double h) {
    // The radius 17 is almost half of the box's height of 36, which gives the field its nearly
    // semicircular ends.
    roundedFill(c, {1, 2, w - 2, h - 4}, 17, Color::white());
    roundedStroke(c, {1.5, 2.5, w - 3, h - 5}, 17, rgb(184, 190, 198), 1);
  });
  // Traces ten points, alternating between radius 10 and 4.2 and beginning at the top, so that one
  // path can be either filled or outlined. On the 50 by 40 canvas the first point is (26, 10). The
  // callers below vary the colour for pressed and the last argument for kept.
  const auto star = [](BitmapContext& c, double w, double h, Color colour, bool filled) {
    const double cx = w / 2 + 1, cy = h / 2, ro = 10, ri = 4.2;
    c.beginPath();
    for (int i = 0; i < 10; ++i) {
      const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 == 0 ? ro : ri;
      if (i == 0)
        c.moveTo(cx + r * std::cos(a), cy + r * std::sin(a));
      else
        c.lineTo(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    c.closePath();
    if (filled) {
      c.setFillColor(colour);
      c.fillPath();
    } else {
      c.setStrokeColor(colour);
      c.setLineWidth(2);
      c.strokePath();
    }
  };
  write("search_icon.png", 50, 40, [&](BitmapContext& c, double w, double h) { star(c, w, h, rgb(190, 195, 201), false); });
  write("t_pelto_search_icon_dingyue_unkeep_default.png", 50, 40,
        [&](BitmapContext& c, double w, double h) { star(c, w, h, rgb(240, 150, 40), false); });
  write("t_pelto_search_icon_dingyue_unkeep_pressed.png", 50, 40,
        [&](BitmapContext& c, double w, double h) { star(c, w, h, rgb(200, 110, 20), false); });
  write("t_pelto_search_icon_dingyue_deep_default.png", 50, 40,
        [&](BitmapContext& c, double w, double h) { star(c, w, h, rgb(240, 150, 40), true); });
  write("t_pelto_search_icon_dingyue_deep_pressed.png", 50, 40,
        [&](BitmapContext& c, double w, double h) { star(c, w, h, rgb(200, 110, 20), true); });
  write("search_top_xuanzekuang.png", 171, 40, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {1, 2, w - 2, h - 4}, 8, rgb(226, 230, 234));
    roundedStroke(c, {1.5, 2.5, w - 3, h - 5}, 8, rgb(190, 196, 204), 1);
  });
  write("t_pelto_search_bt_bg.png", 41, 40, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {2, 4, w - 4, h - 8}, 7, rgb(76, 140, 206));
  });
  for (bool pressed : {false, true}) {
    write(pressed ? "t_pelto_md_top_search_btn_cancel_pressed.png" : "t_pelto_md_top_search_btn_cancel_default.png", 25,
          36, [pressed](BitmapContext& c, double w, double h) {
            // The fill uses the same half pixel rectangle as the outline, so the border is drawn
            // over the soft edge of the fill.
            roundedFill(c, {0.5, 0.5, w - 1, h - 1}, 6, pressed ? rgb(205, 209, 214) : rgb(246, 247, 248));
            roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 6, rgb(170, 176, 184), 1);
          });
  }
  // Writes six files, but the drawing depends on checked alone; the three kinds get identical
  // pictures under different names.
  for (const char* kind : {"guangbo", "topic", "user"}) {
    for (bool checked : {false, true}) {
      write(std::string("button_") + kind + (checked ? "_checked.png" : ".png"), 160, 37,
            [checked](BitmapContext& c, double w, double h) {
              c.setFillColor(checked ? rgb(255, 255, 255) : rgb(232, 235, 238));
              c.fillRect({0, 0, w, h});
              c.setFillColor(rgb(200, 205, 211));
              // A separator on the right edge, 6 short of the top and bottom. It ends at y 31 and
              // so stays clear of the selection bar, which begins at 34.
              c.fillRect({w - 1, 6, 1, h - 12});
              if (checked) {
                c.setFillColor(rgb(101, 154, 207));
                c.fillRect({0, h - 3, w, 3});
              }
            });
    }
  }
  // The operation area: the four entry icons (a tinted card with a line
  // drawing; the title is drawn by the cell over the card's lower band),
  // the pressed glow of a place, the hot-spot mark.
  struct Entry {
    const char* name;
    Color top, bottom;
    int kind;
  };
  const Entry entries[] = {
      {"icon_microgroup_normal.png", rgb(255, 160, 80), rgb(226, 104, 48), 0},
      {"icon_pictureblog_normal.png", rgb(96, 178, 236), rgb(46, 124, 196), 1},
      {"icon_myarround_normal.png", rgb(110, 204, 120), rgb(50, 150, 80), 2},
      {"icon_skin_normal.png", rgb(196, 132, 226), rgb(138, 80, 186), 3},
  };
  for (const auto& e : entries) {
    write(e.name, 74, 96, [&e](BitmapContext& c, double w, double h) {
      // The gradient and the dark band are painted as plain rectangles and rounded by the clip,
      // which is why the band must come before the restore. It starts at y 70 and is visible down
      // to 94, where the card ends.
      c.saveGState();
      c.beginPath();
      c.addRoundedRect({2, 2, w - 4, h - 4}, 10);
      c.closePath();
      c.clip();
      c.drawLinearGradient({0, 0}, {0, h}, e.top, e.bottom);
      c.setFillColor(rgb(0, 0, 0, 0.18));
      c.fillRect({0, h - 26, w, 26});
      c.restoreGState();
      c.setStrokeColor(Color::white());
      c.setFillColor(Color::white());
      c.setLineWidth(3);
      // The drawings are centred on y 36 and not on the card, which keeps them above the band: the
      // lowest point used is cy + 20, or 56.
      const double cx = w / 2, cy = 36;
      // Each case adds to this one path, which is stroked once after the switch, so the cases set
      // no colour or width of their own.
      c.beginPath();
      switch (e.kind) {
        case 0:  // two speech bubbles
          c.addRoundedRect({cx - 22, cy - 16, 30, 22}, 6);
          c.addRoundedRect({cx - 6, cy - 4, 28, 20}, 6);
          break;
        case 1:  // a picture frame with a hill and a sun
          c.addRoundedRect({cx - 22, cy - 17, 44, 34}, 4);
          // moveTo begins a separate line for the hill, so it is not joined to the frame around
          // it.
          c.moveTo(cx - 20, cy + 13);
          c.lineTo(cx - 6, cy - 2);
          c.lineTo(cx + 4, cy + 8);
          c.lineTo(cx + 10, cy + 2);
          c.lineTo(cx + 20, cy + 13);
          break;
        case 2:  // a location pin
          c.moveTo(cx, cy + 20);
          c.lineTo(cx - 15, cy - 2);
          c.addArc(cx, cy - 6, 15, M_PI * 0.85, M_PI * 2.15, true);
          c.lineTo(cx, cy + 20);
          break;
        default:  // a shirt
          // The outline mirrors around cx, and closePath draws the last edge, the neck line from
          // cx + 8 back to cx - 8.
          c.moveTo(cx - 8, cy - 18);
          c.lineTo(cx - 22, cy - 10);
          c.lineTo(cx - 16, cy);
          c.lineTo(cx - 12, cy - 3);
          c.lineTo(cx - 12, cy + 18);
          c.lineTo(cx + 12, cy + 18);
          c.lineTo(cx + 12, cy - 3);
          c.lineTo(cx + 16, cy);
          c.lineTo(cx + 22, cy - 10);
          c.lineTo(cx + 8, cy - 18);
          c.closePath();
          break;
      }
      c.strokePath();
      // The sun and the pin's dot are solid, so they are filled on their own after the outlines
      // are stroked. The pin's dot is 10 across and centred on (cx, cy - 6), the same centre as
      // the arc of its head.
      if (e.kind == 1) c.fillEllipseInRect({cx + 6, cy - 12, 8, 8});
      if (e.kind == 2) c.fillEllipseInRect({cx - 5, cy - 11, 10, 10});
    });
  }
  write("pelto_yunying_icon_bg.png", 74, 96, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h}, 12, rgb(255, 255, 255, 0.35));
  });
  write("pelto_yunying_icon_hot.png", 34, 20, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h}, 9, rgb(232, 58, 48));
    // The text is centred from left to right by its alignment, but its height comes from the box
    // starting 3 below the top.
    pf::gfx::drawText(c, "HOT", Rect(0, 3, w, h - 3), *pf::gfx::Font::boldSystemFont(11), pf::gfx::LineBreakMode::Clip,
                      pf::gfx::TextAlignment::Center, Color::white());
  });
  // The operation web panel: the tall panel's frame (stretched with caps 32
  // and 45) and the tip widget's (caps 20), the tall panel's four tool
  // buttons and the tip widget's two small ones.
  write("pelto_yunying_browser_widget_bg.png", 80, 100, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {1, 1, w - 2, h - 2}, 10, rgb(52, 60, 70, 0.94));
    roundedStroke(c, {1.5, 1.5, w - 3, h - 3}, 10, rgb(20, 24, 30, 0.8), 1);
    c.setFillColor(rgb(255, 255, 255, 0.08));
    // The lighter header band ends at y 38, above the cap of 45, so stretching the frame to a
    // taller panel does not stretch the band.
    c.fillRect({4, 4, w - 8, 34});
  });
  write("pelto_yunying_browser_widget_time_bg.png", 44, 44, [](BitmapContext& c, double w, double h) {
    // The rounded corners end 10 pixels in, well within the caps of 20, so they keep their shape
    // when the 4 pixels between the caps are stretched.
    roundedFill(c, {1, 1, w - 2, h - 2}, 9, rgb(52, 60, 70, 0.94));
    roundedStroke(c, {1.5, 1.5, w - 3, h - 3}, 9, rgb(20, 24, 30, 0.8), 1);
  });
  // Draws one white symbol around the canvas centre. scale multiplies both the reach and the line
  // width, so the proportions hold: at 1 they are 8 and 2.5, at 0.7 they are 5.6 and 1.75.
  const auto toolIcon = [](BitmapContext& c, double w, double h, int kind, double scale) {
    c.setStrokeColor(Color::white());
    c.setLineWidth(2.5 * scale);
    const double cx = w / 2, cy = h / 2, r = 8 * scale;
    c.beginPath();
    switch (kind) {
      case 0:  // back
        // The point faces left: on a 34 pixel canvas the line runs (21, 9), (13, 17), (21, 25).
        // The forward case is the same with the x offsets negated.
        c.moveTo(cx + r / 2, cy - r);
        c.lineTo(cx - r / 2, cy);
        c.lineTo(cx + r / 2, cy + r);
        break;
      case 1:  // forward
        c.moveTo(cx - r / 2, cy - r);
        c.lineTo(cx + r / 2, cy);
        c.lineTo(cx - r / 2, cy + r);
        break;
      case 2:  // refresh
        c.addArc(cx, cy, r, -M_PI * 0.35, M_PI * 1.45, true);
        // Starts the arrowhead as its own open line, so that no stroke connects it to the end of
        // the arc.
        c.moveTo(cx + r * 0.95, cy - r * 0.95);
        c.lineTo(cx + r * 0.55, cy - r * 0.2);
        c.lineTo(cx + r * 1.25, cy - r * 0.15);
        break;
      default:  // close
        // The arms reach 0.8 of r from the centre, 6.4 at full scale, and moveTo keeps them as two
        // separate lines.
        c.moveTo(cx - r * 0.8, cy - r * 0.8);
        c.lineTo(cx + r * 0.8, cy + r * 0.8);
        c.moveTo(cx + r * 0.8, cy - r * 0.8);
        c.lineTo(cx - r * 0.8, cy + r * 0.8);
        break;
    }
    c.strokePath();
  };
  // The order must match the kinds in toolIcon, because the index is passed on as the kind: 0 is
  // back, 1 forward, 2 refresh and 3 close. Reordering the names alone would store a symbol under
  // the wrong name.
  const char* big[] = {"left", "right", "refresh", "close"};
  for (int i = 0; i < 4; ++i) {
    write(std::string("pelto_yunying_browser_widget_big_icon_") + big[i] + ".png", 34, 34,
          [&toolIcon, i](BitmapContext& c, double w, double h) {
            roundedFill(c, {1, 1, w - 2, h - 2}, 6, rgb(255, 255, 255, 0.12));
            toolIcon(c, w, h, i, 1);
          });
  }
  write("pelto_yunying_browser_widget_icon_close.png", 36, 36,
        [&toolIcon](BitmapContext& c, double w, double h) {
          // The small buttons bring their own dark disc, 24 across, behind the white symbol, where
          // the large ones have a pale rounded plate. The symbol is scaled to 0.7 to fit inside
          // it.
          c.setFillColor(rgb(40, 46, 54, 0.75));
          c.fillEllipseInRect({6, 6, w - 12, h - 12});
          toolIcon(c, w, h, 3, 0.7);
        });
  write("pelto_yunying_browser_widget_icon_refresh.png", 36, 36,
        [&toolIcon](BitmapContext& c, double w, double h) {
          c.setFillColor(rgb(40, 46, 54, 0.75));
          c.fillEllipseInRect({6, 6, w - 12, h - 12});
          toolIcon(c, w, h, 2, 0.7);
        });
  // The pictures that did succeed stay on disk even when the result is 1.
  return gFailures == 0 ? 0 : 1;
}
