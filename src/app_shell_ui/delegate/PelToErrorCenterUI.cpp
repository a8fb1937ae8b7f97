#include "app_shell_ui/PelToErrorCenterUI.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRStatusBarOverlay.h"
#include "logic/NRUnreadController.h"
#include "pf/ui/AlertView.h"

namespace {

// Calls its action once, on the first button tap of its alert; lives until then.
class AlertButtonAction : public pf::core::Object, public pf::ui::AlertViewDelegate {
 public:
  explicit AlertButtonAction(std::function<void()> action) : action_(std::move(action)) {}
  void clickedButtonAtIndex(pf::ui::AlertView&, long) override {
    auto self = shared_from_this();  // the last holder may be the list below
    pending().erase(std::remove(pending().begin(), pending().end(), self), pending().end());
    if (auto action = std::exchange(action_, nullptr)) action();
  }
  static std::vector<std::shared_ptr<pf::core::Object>>& pending() {
    static std::vector<std::shared_ptr<pf::core::Object>> list;
    return list;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

PelToErrorCenterUI::PelToErrorCenterUI(std::function<void()> reLogin) : reLogin_(std::move(reLogin)) {}

void PelToErrorCenterUI::hideTip() { NRTipsView::shareInstance()->hide(); }

void PelToErrorCenterUI::showFailedTip(const std::string& text, double seconds, bool modal) {
  NRTipsView::shareInstance()->showFailedTips(text, seconds, modal);
}

void PelToErrorCenterUI::showFinishTip(const std::string& text, double seconds, bool modal) {
  NRTipsView::shareInstance()->showFinishTips(text, seconds, modal);
}

bool PelToErrorCenterUI::showsResultTip() const { return NRTipsView::shareInstance()->showsResult(); }

void PelToErrorCenterUI::showAlert(const std::string& title, const std::string& message,
                                   const std::string& buttonTitle, int, std::function<void()> onButton) {
  auto action = std::make_shared<AlertButtonAction>(std::move(onButton));
  AlertButtonAction::pending().push_back(action);
  auto alert = std::make_shared<pf::ui::AlertView>(title, message, action, std::optional<std::string>(buttonTitle),
                                                   std::vector<std::string>{});
  alert->show();
}

void PelToErrorCenterUI::showOverlayMessage(const std::string& text) {
  NRStatusBarOverlay::sharedInstance()->showWithMessage(text);
}

void PelToErrorCenterUI::hideOverlay() {
  if (offlineText_)
    NRStatusBarOverlay::sharedInstance()->showWithMessage(*offlineText_);
  else
    NRStatusBarOverlay::sharedInstance()->hide();
}

void PelToErrorCenterUI::showOfflineNotice(const std::string& text) {
  offlineText_ = text;
  NRStatusBarOverlay::sharedInstance()->showWithMessage(text);
}

void PelToErrorCenterUI::hideOfflineNotice() {
  if (!offlineText_) return;
  auto overlay = NRStatusBarOverlay::sharedInstance();
  // A passing message that replaced the notice stays.
  if (overlay->isShown() && overlay->message() == *offlineText_) overlay->hide();
  offlineText_.reset();
}

void PelToErrorCenterUI::probeServer() {
  // An early unread poll, while that poll runs (an account is logged in, the
  // application is in front and no re-login alert stopped it). One still
  // under way is left to end: a new query would cancel it, and a request
  // cancelled each time before its time-out never tells the address lists
  // that their current address fails, so they would never move on.
  // Only its latest-info request, which raises no tip when it fails: the
  // notice says the service is out of reach, and a tip every few seconds
  // would take down the one a failed action showed (a post kept in the
  // drafts).
  auto unread = NRUnreadController::shareInstance();
  if (unread->isPolling() && !unread->netWorkRequest()) unread->queryLatestInfo();
}

void PelToErrorCenterUI::verifyFailureAndReLogin() {
  if (reLogin_) reLogin_();
}

void PelToErrorCenterUI::stopUnreadPoll() { NRUnreadController::shareInstance()->stopTimer(); }
