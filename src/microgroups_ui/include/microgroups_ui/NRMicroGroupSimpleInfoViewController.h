#pragma once
// The controller of the group card: follows "NotificationForPeltoGroupChanged"
// and fills the card with the chosen group. Main thread only.

#include "microgroups_ui/NRMicroGroupViewController.h"

namespace pf::core {
struct Notification;
}
class NRMicroGroupSimpleInfoView;

class NRMicroGroupSimpleInfoViewController : public NRMicroGroupViewController {
 public:
  NRMicroGroupSimpleInfoViewController();  // use initWithDelegate
  ~NRMicroGroupSimpleInfoViewController() override;

  std::shared_ptr<NRMicroGroupSimpleInfoView> infoView() const;
  void setupViewAndModel() override;
  void peltoGroupChanged(const pf::core::Notification& notification);
};
