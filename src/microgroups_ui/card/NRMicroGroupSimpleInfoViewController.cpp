/*
 * Owns the group card and refills it whenever a group-changed notification arrives.
 * setupViewAndModel() registers the observer and installs an empty card, and must run before
 * peltoGroupChanged(), which uses the card unchecked.
 */
#include "microgroups_ui/NRMicroGroupSimpleInfoViewController.h"

#include "foundation/GroupRecords.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoView.h"
#include "pf/core/NotificationCenter.h"

NRMicroGroupSimpleInfoViewController::NRMicroGroupSimpleInfoViewController() = default;

NRMicroGroupSimpleInfoViewController::~NRMicroGroupSimpleInfoViewController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// Null while the view is not an NRMicroGroupSimpleInfoView, as before setup.
std::shared_ptr<NRMicroGroupSimpleInfoView> NRMicroGroupSimpleInfoViewController::infoView() const {
  return std::dynamic_pointer_cast<NRMicroGroupSimpleInfoView>(view());
}

void NRMicroGroupSimpleInfoViewController::setupViewAndModel() {
  std::weak_ptr<NRMicroGroupSimpleInfoViewController> weak =
      std::static_pointer_cast<NRMicroGroupSimpleInfoViewController>(shared_from_this());
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), "NotificationForPeltoGroupChanged", [weak](const pf::core::Notification& n) {
        if (auto c = weak.lock()) c->peltoGroupChanged(n);
      });
  auto card = NRMicroGroupSimpleInfoView::initWithFrame(pf::gfx::Rect(0, 97, 480, NRMicroGroupSimpleInfoView::kHeight));
  // The card receives the delegate held at this moment, so it should be set before setup.
  card->setDelegate(delegate());
  card->resetContent();
  setView(card);
}

void NRMicroGroupSimpleInfoViewController::peltoGroupChanged(const pf::core::Notification& notification) {
  // A notification without a group record leaves the present card untouched.
  auto info = notification.userInfo["KeyForPeltoGroupInfo"].objectAs<NRDataWQSmpInf>();
  if (!info) return;
  auto card = infoView();
  // Resetting first clears the old icon; loadContent() comes last because it reads the group just
  // set.
  card->resetContent();
  card->setGroupInfo(info);
  card->loadContent();
}
