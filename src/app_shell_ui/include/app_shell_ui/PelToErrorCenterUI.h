#pragma once
// The application's side of the error policy (NRErrorCenter): tips on the
// tip panel, one-button alerts, the status-bar overlay message, the forced
// re-login (handed to the application delegate) and stopping the unread
// poll. Main thread only; the error centre holds it weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "protocol/NRErrorCenterUI.h"

class PelToErrorCenterUI : public pf::core::Object, public NRErrorCenterUI {
 public:
  // `reLogin` runs the application delegate's forced re-login.
  explicit PelToErrorCenterUI(std::function<void()> reLogin);

  void hideTip() override;
  void showFailedTip(const std::string& text, double seconds, bool modal) override;
  void showFinishTip(const std::string& text, double seconds, bool modal) override;
  bool showsResultTip() const override;
  void showAlert(const std::string& title, const std::string& message, const std::string& buttonTitle, int tag,
                 std::function<void()> onButton) override;
  void showOverlayMessage(const std::string& text) override;
  // Hides the overlay, or brings the offline notice back while it holds.
  void hideOverlay() override;
  // The offline notice lives on the overlay: a passing message may replace
  // it for a while; hiding the overlay shows it again until it is taken down.
  void showOfflineNotice(const std::string& text) override;
  void hideOfflineNotice() override;
  // Asks for the unread counts while their poll runs and none is under way.
  void probeServer() override;
  void verifyFailureAndReLogin() override;
  void stopUnreadPoll() override;

 private:
  std::function<void()> reLogin_;
  std::optional<std::string> offlineText_;
};
