#pragma once
// The login screen. On loading it either logs a stored account in
// automatically behind the splash (the form is never built), logs the
// previous version's account in over the network behind the splash (and
// falls back to the form when that fails), or shows the form: account and
// password fields, a login button and a register button that opens the
// register page (address from NRShellSettings). Every failure is shown by
// message key, as an alert or a failed tip; a picture verification code
// asked by the server opens NRVerifyView. A successful login reaches the
// application delegate through the login manager's listeners; this screen
// does not finish it.
//
// Frames (window 768 x 1024 portrait, 1024 x 768 landscape): background
// (0, 20, W, H - 20); logo (267, 150, 490, 152) landscape, (139, 260, ...)
// portrait; form panel 393 x 200 at (328, 270) landscape, (193, 379)
// portrait, sliding in from the bottom edge in 1 second. Main thread only;
// delays are run-loop timers on the injectable clock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app_shell_ui/NRVerifyView.h"
#include "logic/NRLoginManagerProtocol.h"
#include "pf/ui/TextField.h"
#include "pf/ui/ViewController.h"
#include "pf/web/WebViewDelegate.h"

namespace pf::core {
class Timer;
}
namespace pf::ui {
class Button;
class ImageView;
class Label;
class NavigationBar;
}  // namespace pf::ui
namespace pf::web {
class WebView;
}
class NRSplashView;

class NRLoginViewController : public pf::ui::ViewController,
                              public NRLoginManagerDelegate,
                              public NRVerifyViewDelegate,
                              public pf::ui::TextFieldDelegate,
                              public pf::web::WebViewDelegate {
 public:
  static constexpr double kFormSlideDuration = 1.0;
  static constexpr double kKeyboardShiftDuration = 0.3;
  static constexpr std::size_t kPasswordLimit = 16;
  static constexpr std::size_t kAccountLimit = 50;

  static std::shared_ptr<NRLoginViewController> create();
  NRLoginViewController();  // use create
  ~NRLoginViewController() override;

  void setIsSplashNeedAnimated(bool animated) { isSplashNeedAnimated_ = animated; }
  bool isSplashNeedAnimated() const { return isSplashNeedAnimated_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
  void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;

  // Form actions.
  void actionlogin();
  void actionRegister();
  void backButtonAction();

  // Login manager.
  void loginManagerLoginDidSuccess() override;
  void loginManagerLoginNeedVerify(const std::shared_ptr<NRLoginResponse>& response) override;
  void loginManagerLoginDidCommonError(std::int32_t commonErrorType) override;
  void loginManagerLoginDidFailed(std::int32_t ret, std::int32_t regionError) override;
  void loginManagerLoginRetInvalidParameter() override;
  void loginManagerShowTipsView(const std::string& text);
  void loginManagerShowAlertView(const std::string& title, const std::string& message, const std::string& button);

  // Verification overlay.
  void cancelVerify() override;
  void verifySuccess() override;

  // Text fields.
  bool shouldChangeCharactersInRange(pf::ui::TextField& field, pf::ui::TextRange16 range,
                                     const std::string& replacement) override;
  bool textFieldShouldReturn(pf::ui::TextField& field) override;

  // The register page: a page that cannot load leaves what failed and why in
  // its place (the address and the reason), as the web panel does.
  void webViewDidStartLoad(pf::web::WebView& webView) override;
  void didFailLoadWithError(pf::web::WebView& webView, const pf::net::URLError& error) override;

  // The message key of a refused login's result code.
  static const char* failureMessageKey(std::int32_t ret);
  static pf::gfx::Rect panelFrame(int orientation);
  static pf::gfx::Rect logoFrame(int orientation);

  bool isLogin() const { return isLogin_; }
  bool isRegist() const { return isRegist_; }
  bool isFirstTime() const { return isFirstTime_; }
  const std::shared_ptr<pf::ui::View>& mainView() const { return mainView_; }
  const std::shared_ptr<NRSplashView>& splashView() const { return splashView_; }
  const std::shared_ptr<pf::ui::View>& loginView() const { return loginView_; }
  const std::shared_ptr<pf::ui::ImageView>& logoView() const { return imageLogoView_; }
  const std::shared_ptr<pf::ui::TextField>& accountField() const { return accountTextField_; }
  const std::shared_ptr<pf::ui::TextField>& passwordField() const { return passwordTextField_; }
  const std::shared_ptr<pf::ui::Button>& loginButton() const { return loginBtn_; }
  const std::shared_ptr<pf::ui::Button>& registerButton() const { return registBtn_; }
  const std::shared_ptr<pf::ui::View>& registerPage() const { return registView_; }
  const std::shared_ptr<pf::web::WebView>& registerWebView() const { return webView_; }
  const std::shared_ptr<pf::ui::View>& registerFailure() const { return registFailure_; }
  const std::shared_ptr<NRVerifyView>& verifyView() const { return verifyView_; }

 private:
  std::shared_ptr<NRLoginViewController> self();
  bool decideAutoLogin();
  void CreateLoginView();
  void layoutForOrientation(int orientation);
  void slideFormIn(bool fadeLogo);
  void observeKeyboard();
  void keyboardWillShow();
  void keyboardWillHide();
  void fallBackToForm();
  void layoutRegisterPage(const pf::gfx::Rect& frame);
  void closeVerifyView();
  void after(double seconds, std::function<void(NRLoginViewController&)> step);
  std::shared_ptr<pf::ui::Button> formButton(const pf::gfx::Rect& frame, const char* background, const char* titleKey,
                                             pf::gfx::Color titleColor);

  bool isSplashNeedAnimated_ = false;
  bool isFirstTime_ = true;
  bool isLogin_ = false;
  bool isRegist_ = false;
  bool observingKeyboard_ = false;
  bool formAtLoad_ = false;
  bool showedTip_ = false;
  std::uint8_t viewFlag_ = 255;
  bool isPortraitOrientationWhenViewDidLoad_ = true;
  std::shared_ptr<pf::ui::View> mainView_;
  std::shared_ptr<NRSplashView> splashView_;
  std::shared_ptr<pf::ui::ImageView> imageBkgView_;
  std::shared_ptr<pf::ui::ImageView> imageLogoView_;
  std::shared_ptr<pf::ui::View> loginView_;
  std::shared_ptr<pf::ui::ImageView> imageLoginBkgView_;
  std::shared_ptr<pf::ui::ImageView> imageAccoutFieldBkg_;
  std::shared_ptr<pf::ui::ImageView> imagePasswordFieldBkg_;
  std::shared_ptr<pf::ui::Label> accountLabel_;
  std::shared_ptr<pf::ui::Label> passwordLabel_;
  std::shared_ptr<pf::ui::TextField> accountTextField_;
  std::shared_ptr<pf::ui::TextField> passwordTextField_;
  std::shared_ptr<pf::ui::Button> registBtn_;
  std::shared_ptr<pf::ui::Button> loginBtn_;
  std::shared_ptr<pf::ui::View> registView_;
  std::shared_ptr<pf::ui::NavigationBar> naviBar_;
  std::shared_ptr<pf::web::WebView> webView_;
  std::shared_ptr<pf::ui::View> registFailure_;
  std::shared_ptr<pf::ui::Label> registFailureTitle_;
  std::shared_ptr<pf::ui::Label> registFailureAddress_;
  std::shared_ptr<pf::ui::Label> registFailureReason_;
  std::shared_ptr<NRVerifyView> verifyView_;
  std::vector<std::shared_ptr<pf::core::Timer>> timers_;
};
