#pragma once
// The small controller base of the micro-group pages. It is no system view
// controller: it holds one view and the page that hosts it (not retained;
// message-item taps of the controller's views go to it) and passes the host
// page's life-cycle and rotation calls on to hooks that do nothing here.
// Main thread only.

#include <memory>

#include "pf/core/Object.h"

namespace pf::ui {
class View;
}
class NRMsgItemViewProtocol;

class NRMicroGroupViewController : public pf::core::Object {
 public:
  ~NRMicroGroupViewController() override;

  // make_shared, then setupViewAndModel (which may need shared_from_this).
  template <class T>
  static std::shared_ptr<T> initWithDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
    auto controller = std::make_shared<T>();
    controller->delegate_ = delegate;
    controller->setupViewAndModel();
    return controller;
  }

  std::shared_ptr<NRMsgItemViewProtocol> delegate() const { return delegate_.lock(); }
  const std::shared_ptr<pf::ui::View>& view() const { return view_; }
  void setView(const std::shared_ptr<pf::ui::View>& view) { view_ = view; }

  virtual void setupViewAndModel() {}
  virtual void viewWillLoad() {}
  virtual void viewWillUnload() {}
  virtual void willRotateToInterfaceOrientation(int orientation, double duration) {}
  virtual void willAnimateRotationToInterfaceOrientation(int orientation, double duration) {}
  virtual void didRotateFromInterfaceOrientation(int orientation) {}

 private:
  std::weak_ptr<NRMsgItemViewProtocol> delegate_;
  std::shared_ptr<pf::ui::View> view_;
};
