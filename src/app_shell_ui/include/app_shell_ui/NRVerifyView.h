#pragma once
// The picture verification-code overlay: a dimmed view over the whole window with a
// 478 x 305 panel holding the code picture (a tap asks for a new one), the
// code input, a hint, and confirm and cancel buttons. It joins the
// verification manager's delegates while it lives and reports to its own
// delegate (the login screen) when the code was accepted or the user
// cancelled. Failures are shown by message key as alerts or 2-second tips.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "logic/NRVerifyManagerProtocol.h"
#include "pf/ui/TextField.h"
#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class Button;
class Control;
class ImageView;
class Label;
}  // namespace pf::ui

class NRVerifyViewDelegate {
 public:
  virtual ~NRVerifyViewDelegate() = default;
  virtual void cancelVerify() {}
  virtual void verifySuccess() {}
};

class NRVerifyView : public pf::ui::View, public NRVerifyManagerDelegate, public pf::ui::TextFieldDelegate {
 public:
  static constexpr double kShowDuration = 0.5;

  static std::shared_ptr<NRVerifyView> create();
  NRVerifyView();  // use create
  ~NRVerifyView() override;

  void setDelegate(std::weak_ptr<NRVerifyViewDelegate> d) { delegate_ = std::move(d); }
  void showVerifyViewWithAnimation(bool animated);
  void close();
  void relayout(int orientation, bool animation);

  // Buttons and the picture tap.
  void sendVerifyCode();
  void cancelVerifyCode();
  void refreshVerifyCode();

  // Verification manager.
  void verifyCodeError(const NROptBytes& picture) override;
  void verifyManagerVerifyDidSuccess() override;
  void verifyManagerVerifyDidFinish() override;
  void verifyManagerVerifyDidCommonError(std::int32_t commonErrorType) override;
  void verifyManagerVerifyDidFailed(std::int32_t ret) override;
  void verifyManagerVerifyRetInvalidParameter() override;
  bool textFieldShouldReturn(pf::ui::TextField& field) override;

  const std::shared_ptr<pf::ui::View>& panel() const { return bgView_; }
  const std::shared_ptr<pf::ui::ImageView>& codePictureView() const { return verifycodeView_; }
  const std::shared_ptr<pf::ui::TextField>& codeField() const { return verifyTextview_; }
  const std::shared_ptr<pf::ui::Button>& confirmButton() const { return confirmBtn_; }
  const std::shared_ptr<pf::ui::Button>& cancelButton() const { return cancelBtn_; }
  bool refreshFlag() const { return refreshFlag_; }
  // The panel's centre in the window for an orientation (with or without
  // animation): (399, 459) portrait, (369, 459) upside down, (512, 248)
  // landscape, (512, 266) while rotating to landscape.
  static std::optional<pf::gfx::Point> panelCentre(int orientation, bool animation);

 private:
  void build();
  void showAlert(const char* messageKey);
  void showFailedTip(const char* key);

  std::weak_ptr<NRVerifyViewDelegate> delegate_;
  std::shared_ptr<pf::ui::View> maskView_;
  std::shared_ptr<pf::ui::View> bgView_;
  std::shared_ptr<pf::ui::ImageView> verifyBkgImage_;
  std::shared_ptr<pf::ui::ImageView> verifycodeView_;
  std::shared_ptr<pf::ui::TextField> verifyTextview_;
  std::shared_ptr<pf::ui::Button> confirmBtn_;
  std::shared_ptr<pf::ui::Button> cancelBtn_;
  std::shared_ptr<pf::ui::Label> verifyTitleLabel_;
  std::shared_ptr<pf::ui::Label> verifyTextLabel_;
  std::int64_t loginUIN_ = 0;
  NROptString loginUN_;
  NROptString loginEmail_;
  bool refreshFlag_ = false;
  bool showedTip_ = false;
};
