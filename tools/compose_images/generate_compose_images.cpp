// Draws the stand-in pictures of the editor (see CMakeLists.txt).
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Text.h"

#include "PngFile.h"

namespace fs = std::filesystem;
using pf::gfx::BitmapContext;
using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

// The images folder, set once by main before any drawing starts. save() writes into it and
// faceImage() reads the face pictures from it.
fs::path gImages;
// Counts pictures that could not be written, so one bad file doesn't stop the rest; main turns a
// count above zero into exit code 1.
int gFailures = 0;

// Splits a 0xRRGGBB value into channels from 0 to 1 by shifting and masking each byte. For example
// 0x2F86F5 gives 47/255, 134/255 and 245/255. Alpha is a separate argument, so bits above the low
// 24 are ignored.
Color hex(unsigned v, double a = 1) { return Color::rgba(((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, a); }

// The name is relative to gImages and carries its own ".png"; nothing is appended here. A failure
// is reported and counted, and the caller carries on.
void save(const BitmapContext& c, const std::string& name) {
  if (!nr_tools::writePngFile(c, gImages / name)) {
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    ++gFailures;
  }
}

// Gives each picture a fresh context, so colours, shadows and line settings left by one body never
// reach the next picture. The body runs before draw() returns, which is why the callers' lambdas
// can capture loop variables by reference.
void draw(const std::string& name, int w, int h, const std::function<void(BitmapContext&)>& body) {
  auto c = BitmapContext::create(w, h);
  body(*c);
  save(*c, name);
}

// A rounded panel with a vertical gradient and a rim.
void panel(BitmapContext& c, Rect r, double radius, unsigned top, unsigned bottom, unsigned rim) {
  // The gradient is not bound to a path, so the rounded outline is set as a clip first. Saving and
  // restoring the state around it drops the clip again; otherwise it would also cut the rim and
  // whatever the caller draws on top.
  c.saveGState();
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.clip();
  c.drawLinearGradient({0, r.origin.y}, {0, r.maxY()}, hex(top), hex(bottom), true, true);
  c.restoreGState();
  c.setStrokeColor(hex(rim));
  c.setLineWidth(1);
  c.beginPath();
  // The half-pixel inset puts the 1-wide rim on whole pixels inside the panel. For a 42 x 38 panel
  // at (1, 1) the outline starts at (1.5, 1.5) and measures 41 x 37, so the line covers the
  // outermost pixel row and column.
  c.addRoundedRect({r.origin.x + 0.5, r.origin.y + 0.5, r.size.width - 1, r.size.height - 1}, radius);
  c.strokePath();
}

// A toolbar button: a rounded key with a glyph drawn by `glyph` in a 44 x 40 box.
void toolButton(const std::string& base, const std::function<void(BitmapContext&, Color)>& glyph) {
  // Writes two files for each base name: "post_at" gives post_at.png and post_at_pressed.png. The
  // glyph is drawn after the panel, which would otherwise cover it, and it receives the ink of the
  // current state, so one glyph function serves both.
  for (int pressed = 0; pressed < 2; ++pressed) {
    draw(base + (pressed ? "_pressed.png" : ".png"), 44, 40, [&](BitmapContext& c) {
      panel(c, {1, 1, 42, 38}, 6, pressed ? 0xC9D3DD : 0xFBFCFD, pressed ? 0xB5C1CC : 0xE3E8EE, 0xAFBBC7);
      glyph(c, pressed ? hex(0x2F5E8C) : hex(0x5F7386));
    });
  }
}

void text(BitmapContext& c, const std::string& s, Rect r, double size, Color colour) {
  auto font = pf::gfx::Font::boldSystemFont(size);
  pf::gfx::drawText(c, s, r, *font, pf::gfx::LineBreakMode::Clip, pf::gfx::TextAlignment::Center, colour);
}

// Draws one open line through the points, in order. The list must not be empty, since the first
// point is read unconditionally. The colour, width, round caps and round joins stay set on the
// context afterwards.
void stroke(BitmapContext& c, Color colour, double width, const std::vector<std::pair<double, double>>& pts) {
  c.setStrokeColor(colour);
  c.setLineWidth(width);
  c.setLineCap(pf::gfx::LineCap::Round);
  c.setLineJoin(pf::gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(pts[0].first, pts[0].second);
  for (std::size_t i = 1; i < pts.size(); ++i) c.lineTo(pts[i].first, pts[i].second);
  c.strokePath();
}

// Loads face `id` from the images folder, for example id 7 from h007.png. This program reads those
// files but draws none of them, so they have to be in place before it runs. A missing or empty
// file gives null, so callers test the result before drawing.
std::shared_ptr<pf::gfx::Image> faceImage(int id) {
  char name[32];
  std::snprintf(name, sizeof name, "h%03d.png", id);
  std::ifstream in(gImages / name, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.empty() ? nullptr : pf::gfx::decodeImage(bytes.data(), bytes.size());
}

void counterAndLocation() {
  for (int pressed = 0; pressed < 2; ++pressed) {
    draw(pressed ? "clear_pressed.png" : "clear.png", 26, 26, [&](BitmapContext& c) {
      c.setFillColor(hex(pressed ? 0x7D8E9F : 0xA9B6C3));
      c.fillEllipseInRect({2, 2, 22, 22});
      // The cross takes two calls because stroke() joins all its points into one line; four points
      // in a single call would add a connecting edge.
      stroke(c, Color::white(), 2.5, {{9, 9}, {17, 17}});
      stroke(c, Color::white(), 2.5, {{17, 9}, {9, 17}});
    });
  }
  // A dark column beside a white one, each one pixel wide, which reads as an engraved groove.
  draw("toolbar_cutline.png", 2, 32, [](BitmapContext& c) {
    c.setFillColor(hex(0xBCC6D0));
    c.fillRect({0, 0, 1, 32});
    c.setFillColor(Color::white());
    c.fillRect({1, 0, 1, 32});
  });
  // The location switch: a pin, grey when no place is kept, blue when one is.
  for (int kept = 0; kept < 2; ++kept) {
    for (int pressed = 0; pressed < 2; ++pressed) {
      // The two flags combine into four names, such as post_location_default.png and
      // post_location_keep_pressed.png. `kept` changes the pin's colour and `pressed` the panel's.
      std::string name = std::string(kept ? "post_location_keep_" : "post_location_") + (pressed ? "pressed.png" : "default.png");
      draw(name, 42, 36, [&](BitmapContext& c) {
        panel(c, {1, 1, 40, 34}, 6, pressed ? 0xC9D3DD : 0xFBFCFD, pressed ? 0xB5C1CC : 0xE3E8EE, 0xAFBBC7);
        c.setFillColor(kept ? hex(0x2F86F5) : hex(0x8394A5));
        c.beginPath();
        c.addArc(21, 14, 7, M_PI, 0, false);
        c.lineTo(21, 28);
        c.closePath();
        c.fillPath();
        c.beginPath();
        c.addArc(21, 14, 7, 0, M_PI, false);
        c.fillPath();
        c.setFillColor(Color::white());
        // The white eye shares the arcs' centre: 18 + 6/2 = 21 and 11 + 6/2 = 14. Move all of them
        // together.
        c.fillEllipseInRect({18, 11, 6, 6});
      });
    }
  }
  for (int pressed = 0; pressed < 2; ++pressed) {
    draw(pressed ? "t_pelto_write_btn_lbs_pressed.png" : "t_pelto_write_btn_lbs_default.png", 44, 30, [&](BitmapContext& c) {
      panel(c, {0, 0, 44, 30}, 4, pressed ? 0xD5E2EE : 0xF4F8FB, pressed ? 0xC3D3E2 : 0xE2EAF1, 0xB6C5D3);
      c.setFillColor(hex(0x2F86F5));
      c.fillEllipseInRect({4, 11, 8, 8});
      c.setFillColor(Color::white());
      c.fillEllipseInRect({6.5, 13.5, 3, 3});
    });
  }
}

void toolbar() {
  draw("toolbar_bg.png", 20, 52, [](BitmapContext& c) {
    c.drawLinearGradient({0, 0}, {0, 52}, hex(0xF3F6F9), hex(0xDCE3EA), true, true);
    c.setFillColor(hex(0xC3CDD7));
    c.fillRect({0, 0, 20, 1});
  });
  toolButton("post_sharp", [](BitmapContext& c, Color k) { text(c, "#", {0, 5, 44, 30}, 22, k); });
  toolButton("post_at", [](BitmapContext& c, Color k) { text(c, "@", {0, 5, 44, 30}, 22, k); });
  toolButton("post_joke", [](BitmapContext& c, Color k) {
    c.setStrokeColor(k);
    c.setLineWidth(2);
    c.beginPath();
    c.addEllipseInRect({11, 9, 22, 22});
    c.strokePath();
    c.setFillColor(k);
    c.fillEllipseInRect({16, 15, 3, 4});
    c.fillEllipseInRect({25, 15, 3, 4});
    c.beginPath();
    c.addArc(22, 20, 6, 0.4, M_PI - 0.4, true);
    c.strokePath();
  });
  toolButton("post_keyboard", [](BitmapContext& c, Color k) {
    c.setStrokeColor(k);
    c.setLineWidth(2);
    c.beginPath();
    c.addRoundedRect({9, 11, 26, 18}, 3);
    c.strokePath();
    c.setFillColor(k);
    // Five small keys in each of two rows. The last one starts at 12.5 + 4 * 4.2 = 29.3 and ends
    // at 31.9, inside the outline's right edge at 35. The second row ends at 21.6, above the space
    // bar at 24.
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 5; ++col) c.fillRect({12.5 + col * 4.2, 14.5 + row * 4.5, 2.6, 2.6});
    c.fillRect({15, 24, 14, 2.5});
  });
  toolButton("post_camera", [](BitmapContext& c, Color k) {
    c.setFillColor(k);
    c.beginPath();
    c.addRoundedRect({9, 13, 26, 17}, 3);
    c.fillPath();
    c.fillRect({17, 10, 10, 4});
    // The order builds the lens: a white disc 12 wide over the filled body, then an ink disc 6
    // wide on the same centre (22, 21), which leaves a white ring 3 wide.
    c.setFillColor(Color::white());
    c.fillEllipseInRect({16, 15, 12, 12});
    c.setFillColor(k);
    c.fillEllipseInRect({19, 18, 6, 6});
  });
  toolButton("post_pic", [](BitmapContext& c, Color k) {
    c.setStrokeColor(k);
    c.setLineWidth(2);
    c.beginPath();
    c.addRect({10, 11, 24, 18});
    c.strokePath();
    c.setFillColor(k);
    c.beginPath();
    c.moveTo(12, 27);
    c.lineTo(19, 18);
    c.lineTo(24, 23);
    c.lineTo(27, 20);
    c.lineTo(32, 27);
    c.closePath();
    c.fillPath();
    c.fillEllipseInRect({26, 13, 4, 4});
  });
  toolButton("post_draft", [](BitmapContext& c, Color k) {
    c.setStrokeColor(k);
    c.setLineWidth(2);
    c.beginPath();
    c.addRect({13, 9, 18, 22});
    c.strokePath();
    stroke(c, k, 1.5, {{16, 15}, {28, 15}});
    stroke(c, k, 1.5, {{16, 20}, {28, 20}});
    stroke(c, k, 1.5, {{16, 25}, {24, 25}});
  });
  // Both states share the same box, and only the checked one adds the tick, so switching between
  // the pictures doesn't shift the box.
  for (int checked = 0; checked < 2; ++checked) {
    draw(checked ? "comment_and_rebroadcast_checked.png" : "comment_and_rebroadcast_uncheck.png", 28, 28, [&](BitmapContext& c) {
      panel(c, {3, 3, 22, 22}, 4, 0xFFFFFF, 0xE9EEF3, 0x8FA1B3);
      if (checked) stroke(c, hex(0x2F86F5), 3, {{8, 14}, {12.5, 19}, {20, 9}});
    });
  }
}

void editPanes() {
  draw("post_title_bg.png", 20, 51, [](BitmapContext& c) {
    c.drawLinearGradient({0, 0}, {0, 51}, hex(0xF7F9FB), hex(0xDDE4EB), true, true);
    c.setFillColor(hex(0xBAC5D0));
    // The hairline takes row 50, the last of the 51, and is drawn after the gradient so that it
    // stays visible.
    c.fillRect({0, 50, 20, 1});
  });
  // With a radius of 5 on a width of 14, only the middle 4 columns are free of the rounded
  // corners.
  draw("button_bg.png", 14, 32, [](BitmapContext& c) { panel(c, {0, 0, 14, 32}, 5, 0x8EA4BA, 0x637C95, 0x566D84); });
  draw("content_bg.png", 12, 40, [](BitmapContext& c) {
    c.setFillColor(Color::white());
    c.fillRect({0, 0, 12, 40});
    c.setFillColor(hex(0xD7DEE5));
    c.fillRect({0, 0, 1, 40});
    c.fillRect({11, 0, 1, 40});
  });
  draw("Edit_userlist_bg.png", 10, 50, [](BitmapContext& c) {
    c.drawLinearGradient({0, 0}, {0, 50}, hex(0xF5F7F9), hex(0xE9EDF1), true, true);
    c.setFillColor(hex(0xD0D8E0));
    c.fillRect({0, 49, 10, 1});
  });
  // Equal top and bottom colours make panel()'s gradient a flat fill. The focus picture below
  // keeps the same size and radius and differs only in its colours.
  draw("Edit_userlist_titleBg.png", 12, 12, [](BitmapContext& c) { panel(c, {0, 0, 12, 12}, 4, 0xFFFFFF, 0xFFFFFF, 0xC5D0DA); });
  draw("Edit_userlist_focus_titleBg.png", 12, 12, [](BitmapContext& c) { panel(c, {0, 0, 12, 12}, 4, 0xEAF3FC, 0xEAF3FC, 0x6FA0CF); });
  for (int pressed = 0; pressed < 2; ++pressed) {
    draw(pressed ? "Edit_userlist_addIcon_pressed.png" : "Edit_userlist_addIcon.png", 28, 28, [&](BitmapContext& c) {
      c.setFillColor(hex(pressed ? 0x2A6FC2 : 0x3D8BE0));
      c.fillEllipseInRect({1, 1, 26, 26});
      stroke(c, Color::white(), 3, {{14, 8}, {14, 20}});
      stroke(c, Color::white(), 3, {{8, 14}, {20, 14}});
    });
  }
  draw("original_background.png", 20, 72, [](BitmapContext& c) {
    c.setFillColor(hex(0xEEF2F5));
    c.fillRect({0, 0, 20, 72});
    c.setFillColor(hex(0xD3DBE3));
    c.fillRect({0, 71, 20, 1});
  });
  draw("previewPic_bg.png", 100, 80, [](BitmapContext& c) {
    // The shadow applies to what is drawn after it, so it is set before the fill. The white sheet
    // stops 3 pixels short of each edge to leave room for the shadow.
    c.setShadow({0, 1}, 3, Color::rgba(0, 0, 0, 0.35));
    c.setFillColor(Color::white());
    c.fillRect({3, 3, 94, 74});
  });
  draw("pelto_timeline_img_share.png", 110, 117, [](BitmapContext& c) {
    c.setShadow({0, 1}, 3, Color::rgba(0, 0, 0, 0.35));
    c.setFillColor(Color::white());
    c.fillRect({3, 3, 104, 111});
  });
  draw("delete.png", 30, 30, [](BitmapContext& c) {
    // The white disc goes down first and the smaller red one over it, leaving a white rim 2 pixels
    // wide.
    c.setFillColor(Color::white());
    c.fillEllipseInRect({2, 2, 26, 26});
    c.setFillColor(hex(0xD9453C));
    c.fillEllipseInRect({4, 4, 22, 22});
    stroke(c, Color::white(), 3, {{10, 10}, {20, 20}});
    stroke(c, Color::white(), 3, {{20, 10}, {10, 20}});
  });
  draw("pelto_write_line.png", 12, 30, [](BitmapContext& c) {
    c.setFillColor(hex(0xDCE3EA));
    c.fillRect({0, 29, 12, 1});
  });
  draw("defultHead_original.png", 50, 50, [](BitmapContext& c) {
    c.setFillColor(hex(0xD4DCE4));
    c.fillRect({0, 0, 50, 50});
    c.setFillColor(hex(0xA9B6C3));
    c.fillEllipseInRect({16, 9, 18, 18});
    c.beginPath();
    c.addArc(25, 50, 18, M_PI, 0, false);
    c.fillPath();
  });
}

// The keyboard's page pictures: faces centred in the grid cells of the whole
// keyboard (9 x 4); the dot strip at the bottom stays free.
void facePages() {
  // One entry for each size of page: width, height, file name suffix and the side of a face. The
  // grid is derived from the width and height, so cells are 85.33 x 66 in the first form and
  // 113.78 x 87.75 in the "_L" one.
  const struct {
    int w, h;
    const char* suffix;
    double side;
  } forms[] = {{768, 264, "", 40}, {1024, 351, "_L", 52}};
  std::vector<std::shared_ptr<pf::gfx::Image>> faces;
  // Loaded once and shared by all six page pictures. The index in this list is the face id, so a
  // face that fails to load stays as a null entry and the later ids keep their places.
  for (int id = 0; id < 105; ++id) faces.push_back(faceImage(id));
  for (const auto& f : forms) {
    for (int page = 0; page < 3; ++page) {
      draw("iPadJolo_Face_Page" + std::to_string(page + 1) + f.suffix + ".png", f.w, f.h, [&](BitmapContext& c) {
        c.setFillColor(Color::rgba(0.921875, 0.9453125, 0.96484375, 1));
        c.fillRect({0, 0, double(f.w), double(f.h)});
        const double cw = f.w / 9.0, ch = f.h / 4.0;
        c.setFillColor(hex(0xDCE3EA));
        // Rounding down keeps each 1-wide line on whole pixels; column 1 falls at 85.33 and is
        // drawn at 85. The lines run from y = 6 to 24 pixels above the bottom edge, out of the dot
        // strip.
        for (int col = 1; col < 9; ++col) c.fillRect({std::floor(col * cw), 6, 1, f.h - 30.0});
        for (int row = 1; row < 4; ++row) c.fillRect({6, std::floor(row * ch), f.w - 12.0, 1});
        for (int row = 0; row < 4; ++row) {
          for (int col = 0; col < 9; ++col) {
            // A page holds 9 * 4 = 36 faces, numbered row by row. Page 2 starts at 72, so its last
            // row reaches id 104 at column 5, and columns 6 to 8 would be 105 to 107. The range
            // test comes first because the list has just 105 entries. A face that didn't load
            // leaves its cell blank without counting as a failure here.
            const int id = row * 9 + col + page * 36;
            if (id > 104 || !faces[id]) continue;
            // Every face the same size; the last row's sit higher in their
            // cells, clear of the dot strip.
            const double side = f.side;
            const double x = col * cw + (cw - side) / 2;
            // With cells 66 high and faces of 40, the first rows use an offset of (66 - 40) / 2 =
            // 13. The last row uses (66 - 18 - 40) / 2 = 4, so its faces run from y = 202 to 242
            // of 264.
            const double y = row * ch + (row == 3 ? (ch - 18 - side) / 2 : (ch - side) / 2);
            c.drawImage(*faces[id], Rect(x, y, side, side));
          }
        }
      });
    }
  }
  draw("chat_smile_page_nor.png", 8, 8, [](BitmapContext& c) {
    c.setFillColor(hex(0xB7C3CF));
    c.fillEllipseInRect({0, 0, 8, 8});
  });
  draw("chat_smile_page_sel.png", 8, 8, [](BitmapContext& c) {
    c.setFillColor(hex(0x3D8BE0));
    c.fillEllipseInRect({0, 0, 8, 8});
  });
  draw("Jolo_Sentface_Back.png", 160, 160, [](BitmapContext& c) {
    // The shadow falls 2 pixels downwards, and the panel is placed to suit: it covers y from 20 to
    // 132 of 160, with 20 pixels above it and 28 below.
    c.setShadow({0, 2}, 6, Color::rgba(0, 0, 0, 0.4));
    panel(c, {24, 20, 112, 112}, 14, 0xFFFFFF, 0xEEF2F6, 0x9FB0C1);
  });
}

// Two frames: the face, then the face a little larger and raised.
bool writeGif(const fs::path& file, const std::shared_ptr<pf::gfx::Image>& face) {
  constexpr int kSide = 48;
  // A 6 x 6 x 6 colour cube, the last entry transparent.
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  // Entry i stands for red * 36 + green * 6 + blue, each level from 0 to 5, and 51 per level
  // spreads them over 0 to 255. The quantising lambda below builds its index the same way, so the
  // two must change together.
  for (int i = 0; i < 216; ++i) {
    map->Colors[i].Red = GifByteType((i / 36) * 51);
    map->Colors[i].Green = GifByteType(((i / 6) % 6) * 51);
    map->Colors[i].Blue = GifByteType((i % 6) * 51);
  }
  // The cube ends at 215. These entries pad the table to 256, a power of two as GIF colour tables
  // require, and leave index 255 free to mean transparent.
  for (int i = 216; i < 256; ++i) map->Colors[i] = {0, 0, 0};
  int error = 0;
  GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
  if (!gif) {
    GifFreeMapObject(map);
    return false;
  }
  // Selects GIF89a, the version that has the graphic control extension used below for transparency
  // and delay. It must come before the screen descriptor, because the header is written with it.
  EGifSetGifVersion(gif, true);
  // Makes the cube the global colour table. Both frames pass a null map in their image descriptors
  // and so use this one.
  bool ok = EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map) == GIF_OK;
  std::vector<GifByteType> line(kSide);
  // Every step feeds `ok`, and both loops test it, so writing stops at the first error while the
  // cleanup after the loops still runs.
  for (int frame = 0; frame < 2 && ok; ++frame) {
    auto c = BitmapContext::create(kSide, kSide);
    // Frame 0 draws the face 40 wide at (4, 4); frame 1 draws it 44 wide at (2, 1). Its centre
    // rises from y = 24 to 23, and both sizes stay inside the 48 x 48 canvas.
    const double side = frame == 0 ? 40 : 44;
    const double y = frame == 0 ? 4 : 1;
    c->drawImage(*face, Rect((kSide - side) / 2, y, side, side));
    // The extension's four bytes: flags, the delay in hundredths of a second, low byte first (30
    // is 0.3 s), and the transparent index. It governs the image that follows, so it is written
    // before each image descriptor.
    GifByteType ext[4] = {0x01 /* transparent index set */, 30, 0, 255};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
    for (int row = 0; row < kSide && ok; ++row) {
      for (int col = 0; col < kSide; ++col) {
        const Color p = c->pixelColor(col, row);
        // GIF pixels are either opaque or fully transparent, so alpha is cut at one half and soft
        // edges become hard ones.
        if (p.a < 0.5) {
          line[col] = 255;
        } else {
          // Rounds a channel to the nearest of six levels; clamping keeps the index within the
          // cube. Red 1, green 0.5, blue 0 gives 5 * 36 + 3 * 6 + 0 = 198, which the table holds
          // as (255, 153, 0). The highest index is 215, so an opaque pixel never collides with
          // 255.
          auto q = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 5)); };
          line[col] = GifByteType(q(p.r) * 36 + q(p.g) * 6 + q(p.b));
        }
      }
      ok = EGifPutLine(gif, line.data(), kSide) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  // The close stands before `ok` in the expression so that it runs even when a frame failed; with
  // the operands swapped, a failed write would skip it and leave the file open.
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// Turns each hNNN.png of the images folder into fNNN.gif in this folder. Unlike facePages(), it
// counts a face that can't be loaded as a failure, so a missing source picture shows up in the
// exit code.
void faceGifs(const fs::path& folder) {
  fs::create_directories(folder);
  for (int id = 0; id < 105; ++id) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.gif", id);
    auto face = faceImage(id);
    if (!face || !writeGif(folder / name, face)) {
      std::fprintf(stderr, "cannot write %s\n", name);
      ++gFailures;
    }
  }
}

}  // namespace


// The draft marks, the picture preview's bar and frame, the account rows'
// marks, backgrounds and badge, and the chosen-account strip's delete mark.
void choosers() {
  // The frame is not stroked: a full 18 x 14 fill is covered by a 14 x 10 one, leaving a border 2
  // wide. The hills come last and stand on the inner edge at y = 12.
  draw("draft_pic_mark.png", 18, 14, [](BitmapContext& c) {
    c.setFillColor(hex(0x6F8AA8));
    c.fillRect({0, 0, 18, 14});
    c.setFillColor(hex(0xDDE7F1));
    c.fillRect({2, 2, 14, 10});
    c.setFillColor(hex(0x7BAE5A));
    c.beginPath();
    c.moveTo(2, 12);
    c.lineTo(7, 6);
    c.lineTo(11, 10);
    c.lineTo(13, 8);
    c.lineTo(16, 12);
    c.closePath();
    c.fillPath();
  });
  draw("draft_location_mark.png", 12, 16, [](BitmapContext& c) {
    c.setFillColor(hex(0x2F86F5));
    c.beginPath();
    c.addArc(6, 6, 5.5, M_PI, 0, false);
    c.lineTo(6, 16);
    c.closePath();
    c.fillPath();
    c.beginPath();
    c.addArc(6, 6, 5.5, 0, M_PI, false);
    c.fillPath();
    c.setFillColor(Color::white());
    c.fillEllipseInRect({4, 4, 4, 4});
  });
  // The preview's bar: three keys side by side, 352 x 40 together.
  for (int pressed = 0; pressed < 2; ++pressed) {
    const std::string suffix = pressed ? "_pressed.png" : ".png";
    const unsigned top = pressed ? 0x3A4A5C : 0x5B6B7E, bottom = pressed ? 0x222C38 : 0x36414F;
    draw("leftRotation_bg" + suffix, 117, 40, [&](BitmapContext& c) { panel(c, {0, 0, 117, 40}, 8, top, bottom, 0x1C232C); });
    // The middle key has its own blue colours and a radius of 2, against 8 for the outer keys, so
    // its corners stay nearly square where the three meet.
    draw("mid_ok_bg" + suffix, 118, 40, [&](BitmapContext& c) {
      panel(c, {0, 0, 118, 40}, 2, pressed ? 0x1F5FA8 : 0x3B86D6, pressed ? 0x17487F : 0x2465AE, 0x163F6E);
    });
    draw("rightRotation_bg" + suffix, 117, 40, [&](BitmapContext& c) { panel(c, {0, 0, 117, 40}, 8, top, bottom, 0x1C232C); });
  }
  for (int right = 0; right < 2; ++right) {
    draw(right ? "rightRotation.png" : "leftRotation.png", 22, 22, [&](BitmapContext& c) {
      c.setStrokeColor(Color::white());
      c.setLineWidth(2.5);
      c.beginPath();
      if (right)
        c.addArc(11, 12, 7, -M_PI * 0.9, M_PI * 0.6, false);
      else
        c.addArc(11, 12, 7, -M_PI * 0.1, M_PI * 0.4, true);
      c.strokePath();
      c.setFillColor(Color::white());
      c.beginPath();
      // The two arrow heads mirror each other about the picture's middle: each x on one side is 22
      // minus the x on the other, so 1, 9 and 4 become 21, 13 and 18.
      if (right) {
        c.moveTo(1, 4);
        c.lineTo(9, 4);
        c.lineTo(4, 11);
      } else {
        c.moveTo(21, 4);
        c.lineTo(13, 4);
        c.lineTo(18, 11);
      }
      c.closePath();
      c.fillPath();
    });
  }
  draw("pelto_write_img_vphoto_yulan.png", 120, 120, [](BitmapContext& c) {
    panel(c, {0, 0, 120, 120}, 6, 0xFFFFFF, 0xF1F1EE, 0xC8C4BC);
    c.setStrokeColor(hex(0xE2DED6));
    c.setLineWidth(1);
    c.beginPath();
    // The half-pixel start keeps the 1-wide line on whole pixels, and 120 - 2 * 8.5 = 103 makes
    // the margins equal on all sides.
    c.addRect({8.5, 8.5, 103, 103});
    c.strokePath();
  });
  for (int on = 0; on < 2; ++on) {
    draw(on ? "multi_selected.png" : "multi_unselected.png", 30, 30, [&](BitmapContext& c) {
      c.setFillColor(on ? hex(0x2F86F5) : Color::white());
      c.fillEllipseInRect({3, 3, 24, 24});
      c.setStrokeColor(on ? hex(0x1D64B8) : hex(0xA9B6C3));
      c.setLineWidth(1.5);
      c.beginPath();
      // The ring is inset by half its line width, 3 + 1.5 / 2 = 3.75, with a diameter of 24 - 1.5
      // = 22.5. Its outer edge then meets the disc's edge exactly.
      c.addEllipseInRect({3.75, 3.75, 22.5, 22.5});
      c.strokePath();
      if (on) stroke(c, Color::white(), 2.5, {{9, 15}, {13.5, 19.5}, {21, 10.5}});
    });
  }
  draw("cellviewbg.png", 10, 60, [](BitmapContext& c) {
    c.drawLinearGradient({0, 0}, {0, 60}, hex(0xFFFFFF), hex(0xF3F5F7), true, true);
    c.setFillColor(hex(0xDCE2E8));
    c.fillRect({0, 59, 10, 1});
  });
  // msgCellViewSelectBg.png and icon_authen_user.png come from the timeline's generator.
  draw("t_pelto_letter_addmore_del_default.png", 20, 20, [](BitmapContext& c) {
    c.setFillColor(hex(0xD9423B));
    c.fillEllipseInRect({1, 1, 18, 18});
    stroke(c, Color::white(), 2, {{6.5, 6.5}, {13.5, 13.5}});
    stroke(c, Color::white(), 2, {{13.5, 6.5}, {6.5, 13.5}});
  });
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  const fs::path resources = argv[1];
  gImages = resources / "images";
  // The folder has to exist before the first save(), since opening a file for writing doesn't
  // create its parent folders. This overload throws when the folder can't be made.
  fs::create_directories(gImages);
  counterAndLocation();
  toolbar();
  editPanes();
  facePages();
  faceGifs(resources / "Face_gif");
  choosers();
  // Exit code 1 means at least one picture or GIF failed, though the others were still attempted;
  // 2 is kept for a wrong argument count.
  return gFailures == 0 ? 0 : 1;
}
