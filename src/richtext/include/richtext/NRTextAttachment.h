#pragma once
// An inline picture in styled text, standing in for one character (U+FFFC).
// In a laid-out line it reserves its display width, three quarters of its
// display height above the baseline and one quarter below, and its picture is
// drawn into that box.

#include <memory>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {
class Image;
struct TextAttachment;
}  // namespace pf::gfx

class NRTextAttachment : public pf::core::Object {
 public:
  // Content type of a picture.
  static constexpr int kContentTypeImage = 0;

  const pf::gfx::Size& originalSize() const { return originalSize_; }
  // Also sets the display size to the same value.
  void setOriginalSize(pf::gfx::Size size) {
    originalSize_ = size;
    displaySize_ = size;
  }
  const pf::gfx::Size& displaySize() const { return displaySize_; }
  void setDisplaySize(pf::gfx::Size size) { displaySize_ = size; }

  const std::shared_ptr<const pf::gfx::Image>& contents() const { return contents_; }
  void setContents(std::shared_ptr<const pf::gfx::Image> contents) { contents_ = std::move(contents); }

  int contentType() const { return contentType_; }
  void setContentType(int type) { contentType_ = type; }

  // Extra attributes for the layouter; null when none.
  const pf::core::Value& attributes() const { return attributes_; }
  void setAttributes(pf::core::Value attributes) { attributes_ = std::move(attributes); }

  // What the layouter reserves for it: width = display width, ascent = 3/4
  // and descent = 1/4 of the display height, with the picture.
  std::shared_ptr<const pf::gfx::TextAttachment> runMetrics() const;

 private:
  pf::gfx::Size originalSize_;
  pf::gfx::Size displaySize_;
  std::shared_ptr<const pf::gfx::Image> contents_;
  int contentType_ = kContentTypeImage;
  pf::core::Value attributes_;
};
