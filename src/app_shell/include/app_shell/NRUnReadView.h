#pragma once
// The unread count badge of the navigation bars: a red bubble, stretched to
// fit one to three characters, that ends at the badge's right edge (52 by
// default), with the count in bold white 12-point text. Callers pass "%d"
// below 100, "99+" above, or "new". Main thread only.

#include <memory>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

class NRUnReadView : public pf::ui::View {
 public:
  static constexpr const char* kBubbleImageName = "img_left_navigation_bar_unread.png";
  static constexpr double kDefaultRightEdge = 52;

  static std::shared_ptr<NRUnReadView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRUnReadView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRUnReadView() override;

  // The bubble's width for a text: 25 for one character, 32 for two, 37 for three or more.
  static double bubbleWidthForText(const std::string& text);

  void setUnRead(const std::string& text);
  // The bubble's right edge inside the badge.
  void setWidth(double rightEdge) { width_ = rightEdge; }
  double width() const { return width_; }

  const std::shared_ptr<pf::ui::Label>& unReadNum() const { return unReadNum_; }
  const std::shared_ptr<pf::ui::ImageView>& bubble() const { return bubble_; }

 private:
  void build();
  std::shared_ptr<pf::ui::Label> unReadNum_;
  std::shared_ptr<pf::ui::ImageView> bubble_;
  double width_ = kDefaultRightEdge;
};
