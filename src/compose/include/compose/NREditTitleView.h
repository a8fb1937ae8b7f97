/*
 * Reports taps on two buttons through a single callback, with the tag as the mark that tells them
 * apart. The bar owns its buttons and label but holds its delegate weakly, so it never prolongs
 * the life of the panel that contains it.
 */
#pragma once
// The editor's title bar: close (tag 50) on the left, the title in the
// middle, send (tag 51) on the right.

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui

class NREditTitleViewDelegate {
 public:
  virtual ~NREditTitleViewDelegate() = default;
  virtual void titlebarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) = 0;
};

class NREditTitleView : public pf::ui::View {
 public:
  // The editor's question sheets also use 50 and 51, so a tag has meaning only together with the
  // callback that brought it; the toolbar's tags, 10 to 18, do not overlap.
  static constexpr long kCloseTag = 50;
  static constexpr long kSendTag = 51;

  static std::shared_ptr<NREditTitleView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NREditTitleView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NREditTitleView() override;

  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<pf::ui::Button>& sendButton() const { return sendButton_; }
  const std::shared_ptr<pf::ui::Label>& titleLable() const { return titleLable_; }
  std::shared_ptr<NREditTitleViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NREditTitleViewDelegate> d) { delegate_ = std::move(d); }

 private:
  void build();
  std::shared_ptr<pf::ui::Button> makeButton(const pf::gfx::Rect& frame, const char* key, long tag);
  std::shared_ptr<pf::ui::Button> closeButton_;
  std::shared_ptr<pf::ui::Button> sendButton_;
  std::shared_ptr<pf::ui::Label> titleLable_;
  std::shared_ptr<pf::ui::ImageView> background_;
  std::weak_ptr<NREditTitleViewDelegate> delegate_;
};
