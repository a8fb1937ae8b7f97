/*
 * Declares an overlay view that reports its closing through a one-method delegate, which the owner
 * supplies after creating the view. The delegate is held weakly, so setting it does not keep it
 * alive.
 */
#pragma once
// The one-off guide laid over the pager: a dark veil with the guide picture
// and a close button.

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

class NRRawImageGuideViewDelegate {
 public:
  virtual ~NRRawImageGuideViewDelegate() = default;
  virtual void rawImageGuideViewClosed() = 0;
};

class NRRawImageGuideView : public pf::ui::View {
 public:
  static std::shared_ptr<NRRawImageGuideView> create(const pf::gfx::Rect& frame);
  explicit NRRawImageGuideView(const pf::gfx::Rect& frame);  // use create
  ~NRRawImageGuideView() override;

  void willAnimateRotationToInterfaceOrientation(int orientation);
  void closeButtonClicked();
  // Gives null when no delegate was set or it has since been destroyed, so test the result before
  // calling through it; while held, the returned pointer keeps the delegate alive.
  std::shared_ptr<NRRawImageGuideViewDelegate> rawImageGuideViewDelegate() const { return delegate_.lock(); }
  void setRawImageGuideViewDelegate(std::weak_ptr<NRRawImageGuideViewDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeBtn_; }
  const std::shared_ptr<pf::ui::ImageView>& guideView() const { return guideView_; }

 private:
  void layoutFor(bool landscape);
  std::shared_ptr<pf::ui::Button> closeBtn_;
  std::shared_ptr<pf::ui::ImageView> guideView_;
  std::weak_ptr<NRRawImageGuideViewDelegate> delegate_;
};
