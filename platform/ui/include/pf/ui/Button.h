#pragma once
// A button: per-state titles, title colours, images and background images
// (stretchable ones keep their caps), content, title and image edge
// insets, content alignment and overridable rectangles. A state without a
// value of its own shows the normal state's. The system types draw plain
// variants: a rounded white rectangle, an info circle, a plus circle.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "pf/ui/Control.h"

namespace pf::gfx {
class Image;
}

namespace pf::ui {

class ImageView;
class Label;

enum class ButtonType : int { Custom = 0, RoundedRect = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

class Button : public Control {
 public:
  static std::shared_ptr<Button> buttonWithType(ButtonType type);
  Button();
  explicit Button(const pf::gfx::Rect& frame);
  ~Button() override;

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state);
  std::optional<std::string> titleForState(unsigned state) const;
  void setTitleColor(std::optional<pf::gfx::Color> color, unsigned state);
  std::optional<pf::gfx::Color> titleColorForState(unsigned state) const;
  void setTitleShadowColor(std::optional<pf::gfx::Color> color, unsigned state);
  std::optional<pf::gfx::Color> titleShadowColorForState(unsigned state) const;
  void setImage(std::shared_ptr<const pf::gfx::Image> image, unsigned state);
  std::shared_ptr<const pf::gfx::Image> imageForState(unsigned state) const;
  void setBackgroundImage(std::shared_ptr<const pf::gfx::Image> image, unsigned state);
  std::shared_ptr<const pf::gfx::Image> backgroundImageForState(unsigned state) const;

  // What the current state shows.
  std::optional<std::string> currentTitle() const { return titleForState(state()); }
  pf::gfx::Color currentTitleColor() const;
  std::shared_ptr<const pf::gfx::Image> currentImage() const { return imageForState(state()); }
  std::shared_ptr<const pf::gfx::Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

  // The label and image view that show the title and the image (the label's
  // font is the title's font).
  std::shared_ptr<Label> titleLabel() const;
  std::shared_ptr<ImageView> imageView() const;

  pf::gfx::EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(pf::gfx::EdgeInsets i);
  pf::gfx::EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(pf::gfx::EdgeInsets i);
  pf::gfx::EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(pf::gfx::EdgeInsets i);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool v) { adjustsImageWhenHighlighted_ = v; }
  bool showsTouchWhenHighlighted() const { return showsTouch_; }
  void setShowsTouchWhenHighlighted(bool v) { showsTouch_ = v; }

  // Overridable geometry: the background fills backgroundRectForBounds; the
  // content (image, then title, side by side) is placed in
  // contentRectForBounds by the content alignment, each inside the content
  // rectangle less its own insets.
  virtual pf::gfx::Rect backgroundRectForBounds(const pf::gfx::Rect& bounds) const;
  virtual pf::gfx::Rect contentRectForBounds(const pf::gfx::Rect& bounds) const;
  virtual pf::gfx::Rect titleRectForContentRect(const pf::gfx::Rect& contentRect) const;
  virtual pf::gfx::Rect imageRectForContentRect(const pf::gfx::Rect& contentRect) const;

  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;
  void layoutSubviews() override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 protected:
  void stateDidChange() override;

 private:
  template <class T>
  static T lookup(const std::map<unsigned, T>& m, unsigned state);
  void ensureSubviews() const;
  void refresh();
  pf::gfx::Size titleSize() const;
  pf::gfx::Size imageSize() const;
  // Places a box of `size` in the rectangle by the content alignment.
  pf::gfx::Rect align(const pf::gfx::Rect& area, pf::gfx::Size size) const;

  ButtonType type_ = ButtonType::Custom;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, pf::gfx::Color> titleColors_;
  std::map<unsigned, pf::gfx::Color> shadowColors_;
  std::map<unsigned, std::shared_ptr<const pf::gfx::Image>> images_;
  std::map<unsigned, std::shared_ptr<const pf::gfx::Image>> backgrounds_;
  pf::gfx::EdgeInsets contentInsets_, titleInsets_, imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
  bool showsTouch_ = false;
  mutable std::shared_ptr<Label> titleLabel_;
  mutable std::shared_ptr<ImageView> imageView_;
};

}  // namespace pf::ui
