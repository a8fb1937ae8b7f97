#pragma once
// The operation area beside the left-side pages of the root page: the four
// entries on top and the operation banners below. The entries' taps go to
// the delegate (the root page). Registered as the root page's operation
// area by registerDiscoveryUi(). Main thread only.

#include <memory>

#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}  // namespace pf::core
namespace pf::ui {
class Control;
class GestureRecognizer;
class SwipeGestureRecognizer;
}  // namespace pf::ui
class NROperationAreaHeadView;
class NROperationBannerView;

class NROperationAreaHeadProtocol {
 public:
  virtual ~NROperationAreaHeadProtocol();
  virtual void onMyMicroGroupClicked(pf::ui::Control& sender) = 0;
  virtual void onPictureBlogClicked(pf::ui::Control& sender) = 0;
  virtual void onMyArroundClicked(pf::ui::Control& sender) = 0;
  virtual void onSkinClicked(pf::ui::Control& sender) = 0;
};

class NROperationAreaRootView : public pf::ui::View {
 public:
  static std::shared_ptr<NROperationAreaRootView> initWithFrame(const pf::gfx::Rect& frame);
  using pf::ui::View::View;
  ~NROperationAreaRootView() override;

  // Without a delegate the entries open their screens through the root page
  // that holds the area.
  void setDelegate(const std::shared_ptr<NROperationAreaHeadProtocol>& d) { delegate_ = d; }
  void willRotateToInterfaceOrientation(int orientation);
  void layoutAdjustOrientation(int orientation);
  void serviceWillEnterForeground() {}
  void layoutSubviews() override;
  // Tells the web container host which root page shows the area.
  void didMoveToSuperview() override;

  void onMyMicroGroupClicked(pf::ui::Control& sender);
  void onPictureBlogClicked(pf::ui::Control& sender);
  void onMyArroundClicked(pf::ui::Control& sender);
  void onSkinClicked(pf::ui::Control& sender);

  const std::shared_ptr<NROperationAreaHeadView>& headView() const { return operationAreaHeadView_; }
  const std::shared_ptr<NROperationBannerView>& bannerView() const { return operationBannerView_; }
  static double headHeight(int orientation);

 private:
  void build();
  void onGetBannerArrayNotification(const pf::core::Notification& n);
  void handleSwipeGuesture(pf::ui::GestureRecognizer& g);

  std::shared_ptr<NROperationAreaHeadView> operationAreaHeadView_;
  std::shared_ptr<NROperationBannerView> operationBannerView_;
  std::shared_ptr<pf::ui::SwipeGestureRecognizer> swipes_[2];
  std::weak_ptr<NROperationAreaHeadProtocol> delegate_;
  pf::gfx::Size laidOutSize_{};
};
