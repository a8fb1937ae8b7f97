#pragma once
// Helpers for the styled-text tests: elements, the text-size level, a folder
// of bundle pictures, and reading runs of a built string.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Value.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Resources.h"
#include "richtext/NRElement.h"
#include "richtext/NRRichTextConfig.h"

namespace styled_test {

inline std::shared_ptr<NRElement> element(std::int32_t type, std::optional<std::string> text,
                                          std::optional<std::string> pelToId = std::nullopt) {
  auto e = std::make_shared<NRElement>();
  e->setType(type);
  e->setText(std::move(text));
  e->setPelToId(std::move(pelToId));
  return e;
}

// Sets the text-size level for the test's life.
class LevelGuard {
 public:
  explicit LevelGuard(int level) {
    NRRichTextConfig::setTextFontSizeLevelSource([level] { return level; });
  }
  ~LevelGuard() { NRRichTextConfig::setTextFontSizeLevelSource(nullptr); }
};

// Named pictures come from a scratch folder for the test's life: "h000.png"
// (the first emoticon) is 30 x 20 red, "kd_wall_yellowsign.png" 16 x 16 blue.
class PictureFolder {
 public:
  PictureFolder()
      : dir_(std::filesystem::current_path() / "styled-pictures"),
        previous_(pf::gfx::NamedImageCache::shared().directory()) {
    std::filesystem::create_directories(dir_);
    write("h000.png", pf::gfx::Image::filled(30, 20, pf::gfx::Color::red()));
    write("kd_wall_yellowsign.png", pf::gfx::Image::filled(16, 16, pf::gfx::Color::blue()));
    pf::gfx::NamedImageCache::shared().setDirectory(dir_.string());
  }
  ~PictureFolder() { pf::gfx::NamedImageCache::shared().setDirectory(previous_); }

 private:
  void write(const std::string& name, const std::shared_ptr<pf::gfx::Image>& image) {
    auto bytes = pf::gfx::encodePNG(*image);
    ASSERT_TRUE(bytes);
    std::FILE* f = std::fopen((dir_ / name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
  }
  std::filesystem::path dir_;
  std::string previous_;
};

// The runs of a string as (text, attributes).
struct RunView {
  std::string text;
  pf::gfx::TextAttributesRef attributes;
  const pf::core::Value& custom(const char* key) const { return attributes->value(key); }
};

inline std::vector<RunView> runsOf(const pf::gfx::AttributedString& s) {
  std::vector<RunView> out;
  for (const auto& r : s.runs()) out.push_back({s.text(r.range), r.attributes});
  return out;
}

}  // namespace styled_test
