// Draws the stand-in pictures of the profile screens (see CMakeLists.txt).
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

// Filled in by main before any picture is written; write() appends the file name.
Path gOut;
// Counts pictures that could not be made or saved. The run carries on past them, and main reports
// the total as its exit status.
int gFailures = 0;

// Runs `draw` on a fresh canvas before returning, so lambdas may capture the caller's loop
// variables by reference. Nothing drawn or set for one picture carries over to the next.
void write(const std::string& name, int w, int h, const std::function<void(BitmapContext&, double, double)>& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) {
    ++gFailures;
    return;
  }
  draw(*c, w, h);
  auto png = pf::gfx::encodePNG(*c->snapshot());
  std::ofstream out(gOut / name, std::ios::binary | std::ios::trunc);
  // The order matters: the encoded data is touched only once `!png` has ruled out a failed
  // encoding. The stream's own state then covers both a file that did not open and a write that
  // failed.
  if (!png || !out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()))) {
    ++gFailures;
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
  }
}

// Takes 0 to 255 for the channels but 0 to 1 for alpha: rgb(0, 0, 0, 0.10) is black at a tenth of
// its strength.
Color rgb(int r, int g, int b, double a = 1) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

// One segment of the counter bar: a soft vertical gradient, a divider on its
// right edge (none on the last one) and, when active, a blue bar along the
// bottom.
void segment(BitmapContext& c, double w, double h, bool last, bool active) {
  c.drawLinearGradient({0, 0}, {0, h}, active ? rgb(255, 255, 255) : rgb(248, 248, 248),
                       active ? rgb(236, 242, 247) : rgb(235, 235, 235));
  if (!last) {
    c.setFillColor(rgb(0, 0, 0, 0.10));
    // One pixel wide and 6 short of the top and bottom: at a height of 37 it runs from y 6 to 31.
    c.fillRect({w - 1, 6, 1, h - 12});
  }
  if (active) {
    c.setFillColor(rgb(51, 116, 152));
    // The lowest 3 pixels, y 34 to 37, starting and ending 6 in from the sides.
    c.fillRect({6, h - 3, w - 12, 3});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  pf::gfx::setResourceDirectory(argv[1]);
  gOut = Path(argv[1]) / "images";
  // Must come before the first write(), since opening a file does not create its folder. Running
  // the tool again over an existing folder is no error.
  std::filesystem::create_directories(gOut);

  // One row per segment; it yields two files that differ in the active look but share width and
  // divider.
  struct Segment {
    const char* normal;
    const char* active;
    int width;
    bool last;
  };
  // The widths add up to 360, so a change to one of them changes the length of the whole bar.
  const Segment segments[] = {
      {"leftImage.png", "leftImageH.png", 121, false},
      {"midImage.png", "midImageH.png", 120, false},
      {"rightImage.png", "rightImageH.png", 119, true},
  };
  for (const Segment& s : segments) {
    write(s.normal, s.width, 37, [&s](BitmapContext& c, double w, double h) { segment(c, w, h, s.last, false); });
    write(s.active, s.width, 37, [&s](BitmapContext& c, double w, double h) { segment(c, w, h, s.last, true); });
  }
  // The new-follower badge: a red rounded bubble with a small tail below.
  write("newfriendTip.png", 38, 30, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(226, 62, 52));
    c.beginPath();
    // Covers x 3 to 35 and y 1 to 22. The tail starts at y 21, one pixel inside, so no seam shows
    // between the two fills.
    c.addRoundedRect({3, 1, w - 6, 21}, 10);
    c.closePath();
    c.fillPath();
    c.beginPath();
    c.moveTo(w / 2 - 5, 21);
    c.lineTo(w / 2, h - 3);
    c.lineTo(w / 2 + 5, 21);
    c.closePath();
    c.fillPath();
    c.setStrokeColor(Color::white());
    c.setLineWidth(1.5);
    c.beginPath();
    // Inset by 0.75, half the line width, so the line's outer edge falls exactly on the bubble's
    // outline. It is drawn after the tail and therefore crosses its root, leaving the red tip
    // below the white ring.
    c.addRoundedRect({3.75, 1.75, w - 7.5, 19.5}, 9.5);
    c.closePath();
    c.strokePath();
  });
  // The verified badge of a verification text (drawn at 18 x 18).
  write("icon_authen_user@2x.png", 36, 36, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(236, 150, 36));
    c.fillEllipseInRect({1, 1, w - 2, h - 2});
    c.setStrokeColor(Color::white());
    // Drawn at half size, this line comes out 2 wide.
    c.setLineWidth(4);
    c.beginPath();
    c.moveTo(9, 11);
    c.lineTo(18, 26);
    c.lineTo(27, 11);
    c.strokePath();
  });
  // The edit button's icon: a pencil over a line.
  write("edit_profile.png", 36, 36, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(120, 128, 138));
    c.fillRect({6, h - 6, w - 12, 2});
    // Saved so that the shift and turn below apply to the pencil alone.
    c.saveGState();
    // The shift has to precede the turn: the pencil then turns about its own origin at (18, 16)
    // and not about the picture's corner.
    c.translate(w / 2, h / 2 - 2);
    // An eighth of a turn, pi / 4 in radians. The tip lies 15 from the origin, so it drops by 15 x
    // 0.707 = 10.6 to y 26.6 and stays clear of the line at y 30.
    c.rotate(0.785398);
    c.setFillColor(rgb(96, 132, 168));
    c.fillRect({-4, -14, 8, 22});
    c.setFillColor(rgb(228, 196, 140));
    c.beginPath();
    // The point shares its upper edge with the shaft's end at y 8, so the two meet without a gap.
    c.moveTo(-4, 8);
    c.lineTo(4, 8);
    c.lineTo(0, 15);
    c.closePath();
    c.fillPath();
    c.restoreGState();
  });
  // The camera button over the face's corner: a round badge with a camera.
  for (bool pressed : {false, true}) {
    write(pressed ? "infor_head_change_pressed.png" : "infor_head_change_default.png", 39, 39,
          [pressed](BitmapContext& c, double w, double h) {
            c.setFillColor(pressed ? rgb(40, 92, 124) : rgb(51, 116, 152));
            c.fillEllipseInRect({2, 2, w - 4, h - 4});
            c.setStrokeColor(Color::white());
            c.setLineWidth(2);
            c.beginPath();
            // The white ring is centred on the badge's rim: half of its 2 pixels lies inside and
            // half outside, reaching x 1 and 38 of 39.
            c.addEllipseInRect({2, 2, w - 4, h - 4});
            c.strokePath();
            c.setFillColor(Color::white());
            c.beginPath();
            c.addRoundedRect({10, 14, w - 20, 14}, 2.5);
            c.closePath();
            c.fillPath();
            // The camera's hump, y 11 to 15, dips one pixel into the body, which starts at 14, so
            // they merge.
            c.fillRect({15, 11, 9, 4});
            c.setFillColor(pressed ? rgb(40, 92, 124) : rgb(51, 116, 152));
            // The lens is painted in the badge's own colour and looks like a hole through the
            // camera, so the two colours must change together. Its centre, (19.5, 21), is the
            // middle of the body.
            c.fillEllipseInRect({w / 2 - 4.5, 16.5, 9, 9});
          });
  }
  // The photo strip's ground (normal and pressed) with a soft frame.
  for (bool pressed : {false, true}) {
    write(pressed ? "pelto_timeline_vphoto_weiqun_bg_pressed.png" : "pelto_timeline_vphoto_weiqun_bg.png", 453, 99,
          [pressed](BitmapContext& c, double w, double h) {
            c.setFillColor(pressed ? rgb(226, 232, 238) : rgb(250, 250, 250));
            c.beginPath();
            c.addRoundedRect({0.5, 0.5, w - 1, h - 1}, 5);
            c.closePath();
            c.fillPath();
            // Translucent black darkens whichever ground lies under it, so one edge colour serves
            // both states.
            c.setStrokeColor(rgb(0, 0, 0, 0.12));
            c.setLineWidth(1);
            c.beginPath();
            c.addRoundedRect({0.5, 0.5, w - 1, h - 1}, 5);
            c.closePath();
            c.strokePath();
          });
  }
  // The corner tag of the photo strip: a folded blue corner with a picture mark.
  write("pelto_timeline_xiangqing_vphoto_tag.png", 30, 30, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(51, 116, 152));
    c.beginPath();
    // Fills the top left half; the other half is left unpainted. Its slanted side is where x + y =
    // 30.
    c.moveTo(0, 0);
    c.lineTo(w, 0);
    c.lineTo(0, h);
    c.closePath();
    c.fillPath();
    c.setFillColor(Color::white());
    // The far corner, (14, 11), adds up to 25, so the white mark stays inside the blue triangle.
    c.fillRect({4, 4, 10, 7});
    c.setFillColor(rgb(51, 116, 152));
    c.beginPath();
    c.moveTo(5, 10);
    c.lineTo(8, 6);
    c.lineTo(11, 10);
    c.closePath();
    c.fillPath();
  });
  // A filled slot's frame: white with a thin shadow line.
  write("pelto_timeline_xiangqing_vphoto_img_default.png", 102, 77, [](BitmapContext& c, double w, double h) {
    // The shadow covers the full picture, and the white rectangle on top leaves just its rim
    // visible: half a pixel at the top and sides and one pixel at the bottom, since white ends at
    // y 76 of 77.
    c.setFillColor(rgb(0, 0, 0, 0.15));
    c.fillRect({0, 0, w, h});
    c.setFillColor(Color::white());
    c.fillRect({0.5, 0.5, w - 1, h - 1.5});
  });
  // Another user's head: the private-message and post-to-user icons.
  write("guest_privatemsg.png", 44, 32, [](BitmapContext& c, double w, double h) {
    // Moves the drawing up by 6: the envelope, given as y 12 to 32, lands on 6 to 26 and is
    // centred in the height of 32. No state is saved because the canvas serves this picture alone.
    c.translate(0, -6);
    c.setFillColor(rgb(120, 128, 138));
    c.beginPath();
    c.addRoundedRect({8, 12, w - 16, 20}, 3);
    c.closePath();
    c.fillPath();
    c.setStrokeColor(Color::white());
    c.setLineWidth(2);
    c.beginPath();
    c.moveTo(10, 14);
    // The flap's lowest point, halfway across.
    c.lineTo(w / 2, 24);
    c.lineTo(w - 10, 14);
    c.strokePath();
  });
  write("guest_talk.png", 44, 32, [](BitmapContext& c, double w, double h) {
    // Without this shift the tail's tip, at y 36, would fall outside the height of 32; with it the
    // tip is at 30.
    c.translate(0, -6);
    c.setFillColor(rgb(120, 128, 138));
    c.beginPath();
    c.addRoundedRect({7, 9, w - 14, 21}, 8);
    c.closePath();
    c.fillPath();
    c.beginPath();
    // Both upper corners of the tail lie inside the rounded body, so the fills join.
    c.moveTo(14, 28);
    c.lineTo(12, 36);
    c.lineTo(21, 29);
    c.closePath();
    c.fillPath();
    c.setFillColor(Color::white());
    // Dots start at x 14, 20.5 and 27. The 14.0 makes the sum a double, as the braces would reject
    // a narrowing int.
    for (int i = 0; i < 3; ++i) c.fillEllipseInRect({14.0 + 6.5 * i, 17.5, 4, 4});
  });
  // Relation icons inside the follow button: none (a plus), following (a
  // single arrow), both ways (two arrows).
  write("relation_none.png", 17, 16, [](BitmapContext& c, double w, double h) {
    c.setFillColor(Color::white());
    // Both strokes have their middle at (8.5, 8), the exact centre of 17 x 16.
    c.fillRect({7, 2, 3, 12});
    c.fillRect({2.5, 6.5, 12, 3});
  });
  write("relation_follow.png", 17, 16, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(51, 116, 152));
    // The shaft ends at x 11 and the head begins at 10; the overlap avoids a hairline between
    // them.
    c.fillRect({1, 6.5, 10, 3});
    c.beginPath();
    c.moveTo(10, 2);
    c.lineTo(16, 8);
    c.lineTo(10, 14);
    c.closePath();
    c.fillPath();
  });
  write("relation_both.png", 17, 16, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(51, 116, 152));
    // Each shaft is centred on its head's tip: the upper pair on y 4.25, the lower on 11.75. The
    // heads overlap in height, from 7.5 to 8.5, but sit at opposite ends and do not touch.
    c.fillRect({3, 3, 9, 2.5});
    c.beginPath();
    c.moveTo(11, 0);
    c.lineTo(16, 4.25);
    c.lineTo(11, 8.5);
    c.closePath();
    c.fillPath();
    c.fillRect({5, 10.5, 9, 2.5});
    c.beginPath();
    c.moveTo(6, 7.5);
    c.lineTo(1, 11.75);
    c.lineTo(6, 16);
    c.closePath();
    c.fillPath();
  });
  // The follow button's grounds (stretched with caps of 10): green to
  // follow, light grey to unfollow; darker when pressed.
  struct Ground {
    const char* name;
    Color top, bottom, edge;
  };
  const Ground grounds[] = {
      {"follow_default.png", rgb(104, 178, 82), rgb(74, 150, 56), rgb(58, 124, 44)},
      {"follow_highlight.png", rgb(78, 150, 60), rgb(56, 122, 40), rgb(44, 100, 32)},
      {"follow_cancel_default.png", rgb(252, 252, 252), rgb(228, 228, 228), rgb(190, 190, 190)},
      {"follow_cancel_highlight.png", rgb(226, 226, 226), rgb(206, 206, 206), rgb(170, 170, 170)},
  };
  for (const Ground& g : grounds) {
    write(g.name, 30, 36, [&g](BitmapContext& c, double w, double h) {
      c.saveGState();
      c.beginPath();
      // Corners of radius 5 end 5.5 in from the sides, within a cap of 10, so stretching leaves
      // them round.
      c.addRoundedRect({0.5, 0.5, w - 1, h - 1}, 5);
      c.closePath();
      // The gradient is not bounded by a path of its own; the clip is what keeps it off the
      // corners.
      c.clip();
      c.drawLinearGradient({0, 0}, {0, h}, g.top, g.bottom);
      // Drops the clip before the edge is drawn. The line is centred on the same outline, so a
      // clip still in force would cut away its outer half.
      c.restoreGState();
      c.setStrokeColor(g.edge);
      c.setLineWidth(1);
      c.beginPath();
      c.addRoundedRect({0.5, 0.5, w - 1, h - 1}, 5);
      c.closePath();
      c.strokePath();
    });
  }
  // The profile editor: title bar, panel ground, text box and face frame.
  write("edit_profile_title_bg.png", 40, 51, [](BitmapContext& c, double w, double h) {
    c.drawLinearGradient({0, 0}, {0, h}, rgb(246, 247, 249), rgb(214, 219, 226));
    c.setFillColor(rgb(170, 178, 190));
    // The bar's lower border, laid over the last pixel row of the gradient.
    c.fillRect({0, h - 1, w, 1});
  });
  write("edit_profile_content_bg.png", 40, 40, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(236, 238, 241));
    c.fillRect({0, 0, w, h});
  });
  write("edit_profile_textbox_bg.png", 40, 40, [](BitmapContext& c, double w, double h) {
    c.setFillColor(Color::white());
    c.beginPath();
    c.addRoundedRect({0.5, 0.5, w - 1, h - 1}, 6);
    c.closePath();
    c.fillPath();
    c.setStrokeColor(rgb(190, 196, 204));
    c.setLineWidth(1);
    c.beginPath();
    c.addRoundedRect({0.5, 0.5, w - 1, h - 1}, 6);
    c.closePath();
    c.strokePath();
  });
  write("edit_profile_head_bg.png", 92, 92, [](BitmapContext& c, double w, double h) {
    c.setFillColor(Color::white());
    // The same rectangle is filled and then stroked; half a pixel of inset puts the 1 wide edge
    // right on the outermost pixels.
    c.beginPath();
    c.addRoundedRect({0.5, 0.5, w - 1, h - 1}, 6);
    c.closePath();
    c.fillPath();
    c.setStrokeColor(rgb(190, 196, 204));
    c.setLineWidth(1);
    c.beginPath();
    c.addRoundedRect({0.5, 0.5, w - 1, h - 1}, 6);
    c.closePath();
    c.strokePath();
  });
  // The check mark of the current account's row on the account page.
  write("check_mark.png", 20, 20, [](BitmapContext& c, double, double) {
    c.setStrokeColor(rgb(51, 116, 152));
    c.setLineWidth(2.5);
    c.beginPath();
    c.moveTo(3, 10.5);
    c.lineTo(8, 15.5);
    c.lineTo(17, 4.5);
    c.strokePath();
  });
  // Nonzero when at least one picture failed, so a calling script or build step can notice.
  return gFailures == 0 ? 0 : 1;
}
