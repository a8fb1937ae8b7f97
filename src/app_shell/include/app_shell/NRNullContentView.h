#pragma once
// The empty-list placeholder: a picture (148 x 162) above a hint, the
// 287-point block centred vertically in the height it is given (never above
// 20 points from the top). Its owner sets its frame. Main thread only.

#include <memory>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

class NRNullContentView : public pf::ui::View {
 public:
  static constexpr const char* kPictureName = "img_public_cafe.png";
  static constexpr double kPictureWidth = 148;
  static constexpr double kPictureHeight = 162;
  static constexpr double kPictureTop = 20;
  static constexpr double kHintTop = 227;
  static constexpr double kHintHeight = 40;

  // The size the placeholder needs.
  static double width() { return 400; }
  static double height() { return 287; }

  static std::shared_ptr<NRNullContentView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRNullContentView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRNullContentView() override;

  // Places picture and hint for the rectangle's height.
  void setNullContentViewFrame(const pf::gfx::Rect& rect);
  void setHintText(const std::string& text);

  const std::shared_ptr<pf::ui::ImageView>& pictureView() const { return picture_; }
  const std::shared_ptr<pf::ui::Label>& hintLabel() const { return hint_; }

 private:
  void build();
  std::shared_ptr<pf::ui::ImageView> picture_;
  std::shared_ptr<pf::ui::Label> hint_;
};
