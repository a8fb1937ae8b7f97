#pragma once
// A small bundle of themes written by the test into its own folder:
//   default  built-in, Theme/default: colours and pictures (icon, face, @2x)
//   night    built-in, Theme/night: other colours; names a picture only the
//            default folder has
//   old      built-in, version 2.0.0
//   remote   downloaded: its folder lives under the Documents folder
// Sorted by name: default 0, night 1, old 2, remote 3.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pf/core/Bundle.h"
#include "pf/core/PropertyList.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace theme_test {

namespace fs = std::filesystem;
using pf::core::Dictionary;
using pf::core::Value;

inline void writePlist(const fs::path& path, const Dictionary& dict) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(pf::core::writePropertyListFile(path.string(), Value(dict)), pf::core::PlistError::None) << path;
}

// A picture `width` pixels wide, so a test can tell the files apart.
inline void writePicture(const fs::path& path, int width) {
  fs::create_directories(path.parent_path());
  auto png = pf::gfx::encodePNG(*pf::gfx::Image::filled(width, 2, pf::gfx::Color::red()));
  ASSERT_TRUE(png);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                              static_cast<std::streamsize>(png->size()));
}

inline Dictionary entry(const char* path, const char* version, bool downloaded) {
  return {{"Path", Value(path)}, {"Version", Value(version)}, {"DownLoadFlag", Value(downloaded)}};
}

inline Dictionary config(Dictionary colors, Dictionary images) {
  return {{"Color", Value(std::move(colors))}, {"Image", Value(std::move(images))}};
}

inline Dictionary themeList() {
  return {{"default", Value(entry("Theme/default", "3.0.0", false))},
          {"night", Value(entry("Theme/night", "3.0.0", false))},
          {"old", Value(entry("Theme/old", "2.0.0", false))},
          {"remote", Value(entry("Theme/remote", "3.0.0", true))}};
}

// Writes the bundle under `bundleDir` and the downloaded theme under `documents`.
inline std::shared_ptr<pf::core::Bundle> writeThemes(const fs::path& bundleDir, const fs::path& documents) {
  writePlist(bundleDir / "Theme/themes.plist", themeList());
  writePlist(bundleDir / "Theme/default/config.plist",
             config({{"List_LoadOver_Text_Color", Value("0x8c8c8c")},
                     {"List_LoadOver_bkgColor", Value("RGB10,242,242,242")},
                     {"red16", Value("RGB16,ff,0,0")},
                     {"red10", Value("RGB10,255,0,0")},
                     {"wide", Value("0xAA00FF00")},
                     {"clear", Value("clearColor")},
                     {"black", Value("blackColor")}},
                    {{"defaultface", Value("face.png")},
                     {"icon", Value("icon.png")},
                     {"icon@2x", Value("icon_hd.png")},
                     {"missing", Value("nowhere.png")},
                     {"escape", Value("../night/face.png")}}));
  writePicture(bundleDir / "Theme/default/face.png", 3);
  writePicture(bundleDir / "Theme/default/icon.png", 4);
  writePicture(bundleDir / "Theme/default/icon_hd.png", 8);
  writePlist(bundleDir / "Theme/night/config.plist",
             config({{"List_LoadOver_Text_Color", Value("0xffffff")}}, {{"defaultface", Value("face.png")},
                                                                         {"icon", Value("icon.png")}}));
  writePicture(bundleDir / "Theme/night/icon.png", 6);
  writePlist(bundleDir / "Theme/old/config.plist", config({{"List_LoadOver_Text_Color", Value("0x000001")}}, {}));
  writePlist(documents / "Theme/remote/config.plist",
             config({{"List_LoadOver_Text_Color", Value("RGB10,1,2,3")}}, {{"defaultface", Value("pic.png")}}));
  writePicture(documents / "Theme/remote/pic.png", 5);
  return std::make_shared<pf::core::Bundle>(bundleDir.string());
}

}  // namespace theme_test
