#pragma once
// The vertical strip of channel buttons at the left of the picture-blog
// page: the main-page button, one button per channel, a highlight behind the
// current one and, in portrait, a handle on the right edge by which the
// strip is slid open and shut. Taps and handle drags go to the delegate (the
// page), which places the strip and chooses its style.

#include <cstdint>
#include <memory>
#include <vector>

#include "pf/ui/View.h"

class NRDataChannel;
class NRImageToolBarButton;
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

// Every report has a default that does nothing.
class NRPictureFlowToolBarDelegate {
 public:
  virtual ~NRPictureFlowToolBarDelegate() = default;
  // A touch on the strip ended without moving (strip coordinates).
  virtual void gestureTapEvent(pf::gfx::Point point) {}
  // The touch moved; the movement since the last report.
  virtual void gestureMoveEvent(pf::gfx::Point delta) {}
  // A moved touch ended.
  virtual void gestureEndEvent(pf::gfx::Point delta) {}
  virtual void toolbarChannelButtonClicked(std::int32_t channelId) {}
};

class NRPictureFlowToolBar : public pf::ui::View {
 public:
  enum Style { kStyleOpen = 0, kStyleClosed = 1, kStyleFixed = 2 };
  static constexpr long kMainButtonTag = 1000;
  static constexpr long kFirstChannelTag = 1001;
  static constexpr double kWidth = 146;
  static constexpr double kWidthWithHandle = 169;
  static constexpr double kHighlightMoveDuration = 0.5;

  // The strip is 146 wide and as high as its buttons; only the origin of
  // the frame is kept.
  static std::shared_ptr<NRPictureFlowToolBar> create(const pf::gfx::Rect& frame);
  explicit NRPictureFlowToolBar(const pf::gfx::Rect& frame);
  ~NRPictureFlowToolBar() override;

  int style() const { return style_; }
  void setStyle(int style);
  std::shared_ptr<NRPictureFlowToolBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRPictureFlowToolBarDelegate> d) { delegate_ = std::move(d); }
  const std::vector<std::shared_ptr<NRDataChannel>>& channelArray() const { return channelArray_; }
  void setChannelArray(std::vector<std::shared_ptr<NRDataChannel>> channels);
  void setChannelId(std::int32_t channelId);
  static std::shared_ptr<pf::gfx::Image> imageByChannelId(std::int32_t channelId);
  void buttonClickEven(pf::ui::Button& button);

  const std::shared_ptr<pf::ui::ImageView>& vernierView() const { return vernierView_; }
  const std::shared_ptr<pf::ui::ImageView>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<pf::ui::ImageView>& handleView() const { return handleView_; }
  std::shared_ptr<pf::ui::Button> currentButton() const { return currentButton_.lock(); }

  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 private:
  std::shared_ptr<NRImageToolBarButton> makeButton(long tag, const std::string& title, double y,
                                                   std::int32_t channelId);
  void placeHandle();
  void setUp();

  std::vector<std::shared_ptr<NRDataChannel>> channelArray_;
  std::shared_ptr<pf::ui::ImageView> vernierView_;
  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  std::shared_ptr<pf::ui::ImageView> handleView_;
  std::weak_ptr<pf::ui::Button> currentButton_;
  int style_ = kStyleFixed;
  std::weak_ptr<NRPictureFlowToolBarDelegate> delegate_;
  pf::gfx::Point beginPoint_;
  bool isMoveEvent_ = false;
};
