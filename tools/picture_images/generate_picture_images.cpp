// Draws the stand-in pictures of the picture viewers (see CMakeLists.txt).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"

#include "PngFile.h"

namespace fs = std::filesystem;
using pf::gfx::BitmapContext;
using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

fs::path gImages;
int gFailures = 0;

void draw(const std::string& name, int w, int h, const std::function<void(BitmapContext&)>& body) {
  auto c = BitmapContext::create(w, h);
  body(*c);
  if (!nr_tools::writePngFile(*c, gImages / name)) {
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    ++gFailures;
  }
}

void tile(BitmapContext& c) {
  c.setFillColor(Color{0.12, 0.12, 0.12, 0.85});
  c.beginPath();
  c.addRoundedRect(Rect(1, 1, 51, 51), 8);
  c.fillPath();
  c.setStrokeColor(Color{1, 1, 1, 0.35});
  c.setLineWidth(1);
  c.beginPath();
  c.addRoundedRect(Rect(1.5, 1.5, 50, 50), 8);
  c.strokePath();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  gImages = fs::path(argv[1]) / "images";
  fs::create_directories(gImages);
  const Color white{1, 1, 1, 0.9};
  draw("img_icon_save_default.png", 53, 53, [&](BitmapContext& c) {
    tile(c);
    c.setStrokeColor(white);
    c.setLineWidth(3);
    c.beginPath();
    c.moveTo(26.5, 11);
    c.lineTo(26.5, 31);
    c.moveTo(18, 23);
    c.lineTo(26.5, 31.5);
    c.lineTo(35, 23);
    c.moveTo(13, 33);
    c.lineTo(13, 41);
    c.lineTo(40, 41);
    c.lineTo(40, 33);
    c.strokePath();
  });
  draw("img_icon_vphoto_default.png", 53, 53, [&](BitmapContext& c) {
    tile(c);
    c.setStrokeColor(white);
    c.setLineWidth(2);
    c.beginPath();
    c.addRect(Rect(16, 12, 24, 20));
    c.strokePath();
    c.setFillColor(Color{0.12, 0.12, 0.12, 1});
    c.beginPath();
    c.addRect(Rect(11, 18, 26, 22));
    c.fillPath();
    c.beginPath();
    c.addRect(Rect(11, 18, 26, 22));
    c.strokePath();
    c.setFillColor(white);
    c.beginPath();
    c.moveTo(14, 37);
    c.lineTo(21, 27);
    c.lineTo(26, 33);
    c.lineTo(29, 30);
    c.lineTo(34, 37);
    c.closePath();
    c.fillPath();
    c.beginPath();
    c.addEllipseInRect(Rect(28, 21, 5, 5));
    c.fillPath();
  });
  // The waterfall's pull-to-refresh arrow: a grey shaft with a head pointing down.
  draw("img_pull_arrow.png", 23, 46, [&](BitmapContext& c) {
    c.setFillColor(Color{0.42, 0.42, 0.42, 1});
    c.beginPath();
    c.addRoundedRect(Rect(9, 2, 5, 30), 2);
    c.fillPath();
    c.beginPath();
    c.moveTo(1.5, 28);
    c.lineTo(21.5, 28);
    c.lineTo(11.5, 44);
    c.closePath();
    c.fillPath();
  });
  // The picture blog's channel strip: background, highlight, pressed state,
  // the handles (closed: arrow to the right, open: arrow to the left) and
  // one icon per channel (a coloured disc with a small glyph at the left of
  // a clear 132 by 46 field; the title is drawn right of it).
  draw("pelto_pickd_leftnav_bg03.png", 31, 31, [&](BitmapContext& c) {
    c.setFillColor(Color{0.13, 0.14, 0.16, 1});
    c.beginPath();
    c.addRoundedRect(Rect(-10, 0, 41, 31), 8);
    c.fillPath();
  });
  draw("pelto_pickd_leftnav_bg_default.png", 31, 46, [&](BitmapContext& c) {
    c.setFillColor(Color{1, 1, 1, 0.16});
    c.beginPath();
    c.addRoundedRect(Rect(0.5, 0.5, 30, 45), 8);
    c.fillPath();
    c.setFillColor(Color{1.0, 0.55, 0.1, 1});
    c.beginPath();
    c.addRoundedRect(Rect(0, 9, 4, 28), 2);
    c.fillPath();
  });
  draw("pelto_pickd_leftnav_bg_highlight.png", 132, 46, [&](BitmapContext& c) {
    c.setFillColor(Color{1, 1, 1, 0.25});
    c.beginPath();
    c.addRoundedRect(Rect(0.5, 0.5, 131, 45), 8);
    c.fillPath();
  });
  for (int open = 0; open < 2; ++open) {
    draw(open ? "pelto_pickd_leftnav_bg022.png" : "pelto_pickd_leftnav_bg02.png", 26, 84, [&](BitmapContext& c) {
      c.setFillColor(Color{0.13, 0.14, 0.16, 1});
      c.beginPath();
      c.addRoundedRect(Rect(-8, 0, 34, 84), 8);
      c.fillPath();
      c.setFillColor(Color{0.85, 0.85, 0.85, 1});
      c.beginPath();
      if (open) {
        c.moveTo(17, 32);
        c.lineTo(8, 42);
        c.lineTo(17, 52);
      } else {
        c.moveTo(9, 32);
        c.lineTo(18, 42);
        c.lineTo(9, 52);
      }
      c.closePath();
      c.fillPath();
    });
  }
  struct Channel {
    const char* name;
    Color colour;
    int glyph;  // 0 house, 1 film, 2 mountain, 3 bulb, 4 star, 5 bowl, 6 heart, 7 tablet, 8 plus
  };
  const Channel channels[] = {
      {"pelto_pickd_leftnav_zhuye.png", Color{0.95, 0.5, 0.12, 1}, 0},
      {"pelto_pickd_leftnav_movie.png", Color{0.55, 0.35, 0.85, 1}, 1},
      {"pelto_pickd_leftnav_lvyou.png", Color{0.2, 0.65, 0.45, 1}, 2},
      {"pelto_pickd_leftnav_chuangyi.png", Color{0.95, 0.75, 0.15, 1}, 3},
      {"pelto_pickd_leftnav_yule.png", Color{0.9, 0.3, 0.45, 1}, 4},
      {"pelto_pickd_leftnav_meishi.png", Color{0.85, 0.4, 0.2, 1}, 5},
      {"pelto_pickd_leftnav_meinv.png", Color{0.95, 0.45, 0.65, 1}, 6},
      {"pelto_pickd_leftnav_ipad.png", Color{0.3, 0.55, 0.9, 1}, 7},
      {"pelto_pickd_leftnav_new.png", Color{0.5, 0.55, 0.6, 1}, 8},
  };
  for (const auto& ch : channels) {
    draw(ch.name, 132, 46, [&](BitmapContext& c) {
      c.setFillColor(ch.colour);
      c.fillEllipseInRect(Rect(22, 8, 30, 30));
      c.setFillColor(Color{1, 1, 1, 1});
      c.setStrokeColor(Color{1, 1, 1, 1});
      c.setLineWidth(2);
      c.beginPath();
      switch (ch.glyph) {
        case 0:
          c.moveTo(37, 14); c.lineTo(46, 22); c.lineTo(43, 22); c.lineTo(43, 31);
          c.lineTo(31, 31); c.lineTo(31, 22); c.lineTo(28, 22); c.closePath(); c.fillPath();
          break;
        case 1:
          c.addRect(Rect(29, 17, 16, 12)); c.strokePath();
          break;
        case 2:
          c.moveTo(27, 31); c.lineTo(34, 18); c.lineTo(39, 25); c.lineTo(42, 21); c.lineTo(48, 31);
          c.closePath(); c.fillPath();
          break;
        case 3:
          c.fillEllipseInRect(Rect(31, 14, 12, 12)); c.addRect(Rect(34, 26, 6, 5)); c.fillPath();
          break;
        case 4:
          c.moveTo(37, 14); c.lineTo(40, 21); c.lineTo(47, 21); c.lineTo(41, 26); c.lineTo(43, 33);
          c.lineTo(37, 29); c.lineTo(31, 33); c.lineTo(33, 26); c.lineTo(27, 21); c.lineTo(34, 21);
          c.closePath(); c.fillPath();
          break;
        case 5:
          c.moveTo(28, 23); c.lineTo(46, 23); c.lineTo(42, 31); c.lineTo(32, 31); c.closePath(); c.fillPath();
          break;
        case 6:
          c.fillEllipseInRect(Rect(29, 17, 10, 10)); c.fillEllipseInRect(Rect(36, 17, 10, 10));
          c.moveTo(30, 24); c.lineTo(45, 24); c.lineTo(37.5, 32); c.closePath(); c.fillPath();
          break;
        case 7:
          c.addRoundedRect(Rect(31, 14, 12, 18), 2); c.strokePath();
          break;
        default:
          c.addRect(Rect(36, 16, 3, 15)); c.addRect(Rect(30, 22, 15, 3)); c.fillPath();
          break;
      }
    });
  }
  // The marker at the bottom of a clipped waterfall picture: a fade to white
  // with a downward chevron.
  draw("pelto_pickd_xiangqing_pic_down.png", 216, 30, [&](BitmapContext& c) {
    for (int y = 0; y < 30; ++y) {
      c.setFillColor(Color{1, 1, 1, 0.1 + 0.8 * y / 29.0});
      c.fillRect(Rect(0, y, 216, 1));
    }
    c.setStrokeColor(Color{0.45, 0.45, 0.45, 1});
    c.setLineWidth(2.5);
    c.beginPath();
    c.moveTo(98, 12);
    c.lineTo(108, 21);
    c.lineTo(118, 12);
    c.strokePath();
  });
  // The original-picture pager.
  draw("rawImage_default.png", 255, 215, [&](BitmapContext& c) {
    c.setFillColor(Color{0.16, 0.16, 0.16, 1});
    c.beginPath();
    c.addRoundedRect(Rect(0.5, 0.5, 254, 214), 10);
    c.fillPath();
    c.setStrokeColor(Color{0.45, 0.45, 0.45, 1});
    c.setLineWidth(4);
    c.beginPath();
    c.addRoundedRect(Rect(72, 52, 111, 86), 6);
    c.strokePath();
    c.setFillColor(Color{0.45, 0.45, 0.45, 1});
    c.beginPath();
    c.moveTo(80, 130);
    c.lineTo(110, 92);
    c.lineTo(130, 116);
    c.lineTo(146, 100);
    c.lineTo(176, 130);
    c.closePath();
    c.fillPath();
    c.fillEllipseInRect(Rect(148, 64, 16, 16));
    // A circular arrow: tap to retry.
    c.setLineWidth(5);
    c.beginPath();
    c.addArc(127.5, 172, 16, -2.4, 2.2, true);
    c.strokePath();
    c.beginPath();
    c.moveTo(106, 160);
    c.lineTo(118, 168);
    c.lineTo(104, 174);
    c.closePath();
    c.fillPath();
  });
  // A soft shadow ring 9 points wide with a white edge around a clear middle
  // (it is drawn over the picture's edges).
  draw("rawImageShadowBkg.png", 60, 60, [&](BitmapContext& c) {
    for (int i = 0; i < 8; ++i) {
      c.setStrokeColor(Color{0, 0, 0, 0.04 + 0.05 * i});
      c.setLineWidth(1);
      c.beginPath();
      c.addRoundedRect(Rect(i + 0.5, i + 0.5, 59 - 2.0 * i, 59 - 2.0 * i), 10 - i);
      c.strokePath();
    }
    c.setStrokeColor(Color{1, 1, 1, 1});
    c.setLineWidth(2);
    c.strokeRect(Rect(8, 8, 44, 44));
  });
  draw("rawWholeImageBkg.png", 1024, 1024, [&](BitmapContext& c) {
    c.drawLinearGradient({0, 0}, {0, 1024}, Color{0.09, 0.09, 0.1, 1}, Color{0.02, 0.02, 0.02, 1}, true, true);
  });
  auto back = [&](BitmapContext& c, double alpha) {
    c.setFillColor(Color{0, 0, 0, alpha});
    c.fillEllipseInRect(Rect(8, 8, 44, 44));
    c.setStrokeColor(Color{1, 1, 1, 0.95});
    c.setLineWidth(3.5);
    c.beginPath();
    c.moveTo(21, 21);
    c.lineTo(39, 39);
    c.moveTo(39, 21);
    c.lineTo(21, 39);
    c.strokePath();
  };
  draw("rawImageback_default.png", 60, 60, [&](BitmapContext& c) { back(c, 0.45); });
  draw("rawImageback_pressed.png", 60, 60, [&](BitmapContext& c) { back(c, 0.8); });
  draw("rawImgaeGuideBkg.png", 768, 768, [&](BitmapContext& c) {
    c.setStrokeColor(Color{1, 1, 1, 0.9});
    c.setLineWidth(4);
    // Two fingers pinching in, and a hand swiping sideways.
    c.beginPath();
    c.addArc(384, 300, 90, 0, 6.283, true);
    c.strokePath();
    c.setFillColor(Color{1, 1, 1, 0.9});
    c.fillEllipseInRect(Rect(310, 226, 26, 26));
    c.fillEllipseInRect(Rect(432, 348, 26, 26));
    c.beginPath();
    c.moveTo(240, 520);
    c.lineTo(528, 520);
    c.moveTo(240, 520);
    c.lineTo(264, 504);
    c.moveTo(240, 520);
    c.lineTo(264, 536);
    c.moveTo(528, 520);
    c.lineTo(504, 504);
    c.moveTo(528, 520);
    c.lineTo(504, 536);
    c.strokePath();
    // The close mark in the top right corner.
    c.beginPath();
    c.moveTo(700, 60);
    c.lineTo(730, 90);
    c.moveTo(730, 60);
    c.lineTo(700, 90);
    c.strokePath();
  });
  // The banner: the vertical line before the toolbar, the split line above
  // the comments and the comment count's icon.
  draw("pelto_tuge_fenge_line.png", 3, 60, [&](BitmapContext& c) {
    c.setFillColor(Color{0, 0, 0, 0.6});
    c.fillRect(Rect(0, 0, 1, 60));
    c.setFillColor(Color{1, 1, 1, 0.12});
    c.fillRect(Rect(1, 0, 1, 60));
  });
  draw("line.png", 970, 2, [&](BitmapContext& c) {
    c.setFillColor(Color{0, 0, 0, 0.7});
    c.fillRect(Rect(0, 0, 970, 1));
    c.setFillColor(Color{1, 1, 1, 0.1});
    c.fillRect(Rect(0, 1, 970, 1));
  });
  draw("pelto_tuge_icon_tips_plzb.png", 15, 18, [&](BitmapContext& c) {
    c.setFillColor(Color{0.7, 0.7, 0.7, 1});
    c.beginPath();
    c.addRoundedRect(Rect(0.5, 1, 14, 11), 2.5);
    c.fillPath();
    c.beginPath();
    c.moveTo(3, 11);
    c.lineTo(3, 16);
    c.lineTo(8, 11);
    c.closePath();
    c.fillPath();
  });
  // The banner's toolbar icons, normal and pressed.
  const Color idle{0.56, 0.56, 0.56, 1}, lit{1, 1, 1, 1};
  auto icon = [&](const std::string& name, const std::function<void(BitmapContext&)>& glyph) {
    for (int pressed = 0; pressed < 2; ++pressed) {
      draw(name + (pressed ? "_pressed.png" : ".png"), 50, 50, [&](BitmapContext& c) {
        if (pressed) {
          c.setFillColor(Color{1, 1, 1, 0.12});
          c.beginPath();
          c.addRoundedRect(Rect(1, 1, 48, 48), 8);
          c.fillPath();
        }
        c.setStrokeColor(pressed ? lit : idle);
        c.setFillColor(pressed ? lit : idle);
        c.setLineWidth(3);
        glyph(c);
      });
    }
  };
  icon("rawImageToolBarReBroadcast", [](BitmapContext& c) {
    c.beginPath();
    c.moveTo(14, 22);
    c.lineTo(14, 17);
    c.lineTo(34, 17);
    c.moveTo(29, 12);
    c.lineTo(34, 17);
    c.lineTo(29, 22);
    c.moveTo(36, 28);
    c.lineTo(36, 33);
    c.lineTo(16, 33);
    c.moveTo(21, 28);
    c.lineTo(16, 33);
    c.lineTo(21, 38);
    c.strokePath();
  });
  icon("rawImageToolBarComment", [](BitmapContext& c) {
    c.beginPath();
    c.addRoundedRect(Rect(11, 12, 28, 20), 5);
    c.strokePath();
    c.beginPath();
    c.moveTo(18, 32);
    c.lineTo(16, 39);
    c.lineTo(25, 32);
    c.strokePath();
  });
  icon("rawImageToolBarCollect", [](BitmapContext& c) {
    c.beginPath();
    for (int i = 0; i < 10; ++i) {
      const double r = i % 2 ? 6.5 : 14;
      const double a = -1.5708 + i * 0.6283;
      const double x = 25 + r * std::cos(a), y = 26 + r * std::sin(a);
      if (i == 0)
        c.moveTo(x, y);
      else
        c.lineTo(x, y);
    }
    c.closePath();
    c.strokePath();
  });
  icon("rawImageToolBarSave", [](BitmapContext& c) {
    c.beginPath();
    c.moveTo(25, 11);
    c.lineTo(25, 29);
    c.moveTo(18, 22);
    c.lineTo(25, 29);
    c.lineTo(32, 22);
    c.moveTo(12, 30);
    c.lineTo(12, 38);
    c.lineTo(38, 38);
    c.lineTo(38, 30);
    c.strokePath();
  });
  // The picture-blog page's backgrounds in landscape: the side panels left
  // (behind the channel strip) and right, each with a soft inner edge, and the
  // light paper behind the waterfall; and its landscape close button.
  const auto sidePanel = [](BitmapContext& c, int w, int h, bool edgeRight) {
    c.setFillColor(Color{0.86, 0.85, 0.82, 1});
    c.fillRect(Rect(0, 0, w, h));
    for (int y = 0; y < h; y += 4) {
      c.setFillColor(Color{1, 1, 1, (y / 4) % 2 ? 0.05 : 0.0});
      c.fillRect(Rect(0, y, w, 2));
    }
    for (int i = 0; i < 8; ++i) {
      c.setFillColor(Color{0, 0, 0, 0.12 * (8 - i) / 8.0});
      c.fillRect(Rect(edgeRight ? w - 1 - i : i, 0, 1, h));
    }
  };
  draw("pelto_pickd_heng_bg01.png", 187, 748, [&](BitmapContext& c) { sidePanel(c, 187, 748, true); });
  draw("pelto_pickd_heng_bg02.png", 76, 748, [&](BitmapContext& c) { sidePanel(c, 76, 748, false); });
  draw("pelto_pickd_xiangqing_heng_bg02.png", 768, 1004, [&](BitmapContext& c) {
    c.setFillColor(Color{0.95, 0.95, 0.94, 1});
    c.fillRect(Rect(0, 0, 768, 1004));
    for (int y = 0; y < 1004; y += 6) {
      c.setFillColor(Color{0, 0, 0, 0.012});
      c.fillRect(Rect(0, y, 768, 1));
    }
  });
  for (const bool pressed : {false, true}) {
    draw(pressed ? "pelto_pickd_close_pressed.png" : "pelto_pickd_close_default.png", 53, 53, [&](BitmapContext& c) {
      c.setFillColor(pressed ? Color{0.3, 0.3, 0.3, 0.9} : Color{0.45, 0.45, 0.45, 0.75});
      c.fillEllipseInRect(Rect(9.5, 9.5, 34, 34));
      c.setStrokeColor(Color{1, 1, 1, 1});
      c.setLineWidth(3);
      c.beginPath();
      c.moveTo(20, 20);
      c.lineTo(33, 33);
      c.moveTo(33, 20);
      c.lineTo(20, 33);
      c.strokePath();
    });
  }
  // The photo album page's share button: a pill in landscape, a tab at the
  // left edge in portrait; an arrow leaving a tray.
  auto shareGlyph = [](BitmapContext& c, double x, double y) {
    c.setStrokeColor(Color{1, 1, 1, 1});
    c.setLineWidth(2);
    c.beginPath();
    c.moveTo(x, y + 6);
    c.lineTo(x, y + 14);
    c.lineTo(x + 16, y + 14);
    c.lineTo(x + 16, y + 6);
    c.moveTo(x + 8, y + 10);
    c.lineTo(x + 8, y - 2);
    c.moveTo(x + 3, y + 3);
    c.lineTo(x + 8, y - 2);
    c.lineTo(x + 13, y + 3);
    c.strokePath();
  };
  // Wide enough for the title, which the page draws left of the glyph.
  draw("pelto_vphoto_xiangqing_icon_share.png", 84, 36, [&](BitmapContext& c) {
    c.setFillColor(Color{0.2, 0.56, 0.8, 1});
    c.beginPath();
    c.addRoundedRect(Rect(1, 1, 82, 34), 6);
    c.fillPath();
    shareGlyph(c, 60, 12);
  });
  // The tab is as wide as the title and the glyph side by side: the page
  // draws the title 20 points left of the tab's centre, so a narrower tab
  // would push it past the window's left edge. The left 23 points lie under
  // the slid-out side panel's strip; the title's middle and the glyph do not.
  draw("pelto_vphoto_xiangqing_icon_share_shu.png", 96, 56, [&](BitmapContext& c) {
    c.setFillColor(Color{0.2, 0.56, 0.8, 1});
    c.beginPath();
    c.addRoundedRect(Rect(-8, 1, 103, 54), 8);
    c.fillPath();
    shareGlyph(c, 64, 17);
  });
  // The summary's expand button: a grey chevron pointing down.
  draw("pelto_vphoto_ziliao_icon_more.png", 24, 16, [&](BitmapContext& c) {
    c.setStrokeColor(Color{0.5, 0.5, 0.5, 1});
    c.setLineWidth(2.5);
    c.beginPath();
    c.moveTo(5, 4);
    c.lineTo(12, 11);
    c.lineTo(19, 4);
    c.strokePath();
  });
  // The album page's side panel: its dark backgrounds (landscape, and the
  // stretchable portrait one with a rounded right edge), the frame behind the
  // head picture, the follow button (normal and pressed), the short vertical
  // line between the counts, the long line of the topic heading, and the album
  // and topic icons.
  const auto panelGround = [](BitmapContext& c, int w, int h) {
    c.drawLinearGradient(pf::gfx::Point{0, 0}, pf::gfx::Point{0, double(h)}, Color{0.19, 0.19, 0.2, 1},
                         Color{0.13, 0.13, 0.14, 1});
    for (int y = 0; y < h; y += 3) {
      c.setFillColor(Color{1, 1, 1, 0.015});
      c.fillRect(Rect(0, y, w, 1));
    }
  };
  draw("pelto_vphoto_bg.png", 256, 748, [&](BitmapContext& c) {
    panelGround(c, 256, 748);
    for (int i = 0; i < 6; ++i) {
      c.setFillColor(Color{0, 0, 0, 0.1 * (6 - i) / 6.0});
      c.fillRect(Rect(255 - i, 0, 1, 748));
    }
  });
  draw("pelto_photoAlbum_leftnav_bg03.png", 31, 31, [&](BitmapContext& c) {
    c.setFillColor(Color{0.16, 0.16, 0.17, 1});
    c.beginPath();
    c.addRoundedRect(Rect(-10, 0, 41, 31), 6);
    c.fillPath();
  });
  draw("pelto_vphoto_head_bg.png", 56, 56, [&](BitmapContext& c) {
    c.setFillColor(Color{1, 1, 1, 0.12});
    c.beginPath();
    c.addRoundedRect(Rect(0, 0, 56, 56), 5);
    c.fillPath();
    c.setStrokeColor(Color{1, 1, 1, 0.3});
    c.setLineWidth(1);
    c.beginPath();
    c.addRoundedRect(Rect(0.5, 0.5, 55, 55), 5);
    c.strokePath();
  });
  for (const bool pressed : {false, true}) {
    draw(pressed ? "pelto_vphoto_follow_pressed.png" : "pelto_vphoto_follow.png", 196, 36, [&](BitmapContext& c) {
      const Color top = pressed ? Color{0.15, 0.45, 0.66, 1} : Color{0.25, 0.6, 0.85, 1};
      const Color bottom = pressed ? Color{0.1, 0.36, 0.55, 1} : Color{0.16, 0.48, 0.72, 1};
      c.saveGState();
      c.beginPath();
      c.addRoundedRect(Rect(0.5, 0.5, 195, 35), 5);
      c.clip();
      c.drawLinearGradient(pf::gfx::Point{0, 0}, pf::gfx::Point{0, 36}, top, bottom);
      c.restoreGState();
      c.setStrokeColor(Color{0, 0, 0, 0.35});
      c.setLineWidth(1);
      c.beginPath();
      c.addRoundedRect(Rect(0.5, 0.5, 195, 35), 5);
      c.strokePath();
    });
  }
  draw("pelto_vphoto_fgline.png", 2, 30, [&](BitmapContext& c) {
    c.setFillColor(Color{0, 0, 0, 0.45});
    c.fillRect(Rect(0, 0, 1, 30));
    c.setFillColor(Color{1, 1, 1, 0.12});
    c.fillRect(Rect(1, 0, 1, 30));
  });
  draw("pelto_vphoto_fgline2.png", 4, 2, [&](BitmapContext& c) {
    c.setFillColor(Color{0, 0, 0, 0.45});
    c.fillRect(Rect(0, 0, 4, 1));
    c.setFillColor(Color{1, 1, 1, 0.12});
    c.fillRect(Rect(0, 1, 4, 1));
  });
  // The user album: two stacked photo frames.
  draw("pelto_vphoto_icon_vphoto.png", 30, 30, [&](BitmapContext& c) {
    c.setStrokeColor(Color{0.85, 0.85, 0.85, 1});
    c.setLineWidth(1.5);
    c.beginPath();
    c.addRoundedRect(Rect(8.75, 4.75, 17.5, 14.5), 2);
    c.strokePath();
    c.setFillColor(Color{0.22, 0.22, 0.23, 1});
    c.beginPath();
    c.addRoundedRect(Rect(3.75, 9.75, 17.5, 14.5), 2);
    c.fillPath();
    c.beginPath();
    c.addRoundedRect(Rect(3.75, 9.75, 17.5, 14.5), 2);
    c.strokePath();
    c.setFillColor(Color{0.85, 0.85, 0.85, 1});
    c.beginPath();
    c.moveTo(5.5, 22.5);
    c.lineTo(10, 16);
    c.lineTo(13.5, 20);
    c.lineTo(16, 17.5);
    c.lineTo(19.5, 22.5);
    c.closePath();
    c.fillPath();
  });
  // A topic: a hash sign in a rounded square.
  draw("pelto_vphoto_icon_huati.png", 30, 30, [&](BitmapContext& c) {
    c.setStrokeColor(Color{0.85, 0.85, 0.85, 1});
    c.setLineWidth(1.5);
    c.beginPath();
    c.addRoundedRect(Rect(4.75, 4.75, 20.5, 20.5), 4);
    c.strokePath();
    c.setLineWidth(1.8);
    c.beginPath();
    c.moveTo(12.5, 9);
    c.lineTo(11, 21);
    c.moveTo(18.5, 9);
    c.lineTo(17, 21);
    c.moveTo(9, 13);
    c.lineTo(21.5, 13);
    c.moveTo(8.5, 17);
    c.lineTo(21, 17);
    c.strokePath();
  });
  return gFailures == 0 ? 0 : 1;
}
