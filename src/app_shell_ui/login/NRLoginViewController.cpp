/*
 * Runs the sign-in screen: it shows either a splash while a known account logs in automatically,
 * or a form for typing an account and password, with a web page for registering laid over it.
 * Requests go out through NRLogicService, and the outcome returns through the loginManager
 * callbacks, which take down the progress tip and then show an error, open the verification view
 * or bring up the form. Form, keyboard, registration and rotation code share a few flags: isLogin_
 * means the form has been built, isFirstTime_ means it has yet to slide in, and isRegist_ means
 * the registration page is open. The form must be built before it is slid in or rotated, because
 * those steps use its views without null checks.
 */
#include "app_shell_ui/NRLoginViewController.h"

#include <algorithm>

#include "app_shell/NRShellSettings.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRSplashView.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/net/URLError.h"
#include "pf/net/URLRequest.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/NavigationController.h"
#include "pf/web/WebView.h"
#include "storage/NRDataMigrateManager.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

std::string localizedInLoginViewController(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

int statusBarOrientationInLoginViewController() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }

bool landscape(int orientation) { return pf::ui::isLandscape(orientation); }

// The full screen, status bar included: the screen asks for a full-screen
// layout, so its container starts 20 points above its view, under the status
// bar, and the frames below it count from the top of the screen.
Rect fullScreen(int orientation) {
  return landscape(orientation) ? Rect(0, -20, 1024, 768) : Rect(0, -20, 768, 1024);
}

// Counted inside the container, which starts at -20, so y = 20 here lands at 0 in the controller's
// view. In landscape 20 + 748 = 768, which reaches the container's bottom edge exactly.
Rect backgroundFrame(int orientation) {
  return landscape(orientation) ? Rect(0, 20, 1024, 748) : Rect(0, 20, 768, 1004);
}

const char* backgroundImage(int orientation) {
  return landscape(orientation) ? "Default-Landscape~ipad.png" : "Default-Portrait~ipad.png";
}

// The panel's place with its top at the bottom edge.
Rect panelStart(int orientation) {
  return landscape(orientation) ? Rect(328, 748, 393, 200) : Rect(188, 1004, 393, 200);
}

bool oldVersionAccountExists() { return NRDataMigrateManager::shareInstance()->isExistAccountFromOldVersion(); }

std::shared_ptr<pf::ui::Label> fieldLabel(const Rect& frame, const char* text) {
  auto label = std::make_shared<pf::ui::Label>(frame);
  label->setText(text);
  label->setFont(pf::gfx::Font::boldSystemFont(20));
  label->setTextColor(Color::rgb255(53, 53, 53));
  label->setBackgroundColor(Color::clear());
  return label;
}

}  // namespace

// The delegate is registered here and not in the constructor, because a shared pointer to the
// object exists only once make_shared has returned.
std::shared_ptr<NRLoginViewController> NRLoginViewController::create() {
  auto controller = std::make_shared<NRLoginViewController>();
  NRLogicService::shareService()->LoginManagerSetLoginDelegate(controller);
  return controller;
}

NRLoginViewController::NRLoginViewController() = default;

NRLoginViewController::~NRLoginViewController() {
  // The steps queued by after() hold weak references and could not reach a destroyed screen, but
  // their timers would still be scheduled, so each is cancelled.
  for (auto& t : timers_) t->invalidate();
  // Removal goes by raw address because shared_from_this() throws once destruction has begun, so
  // self() cannot be used here.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The tips view is shared by the whole application, so it is hidden only if this screen recorded
  // having shown something in it.
  if (showedTip_) NRTipsView::shareInstance()->hide();
  // The manager holds its delegate weakly, so this screen is already gone
  // from it; clearing the slot here would drop a newer screen set since.
}

// Works only while a shared_ptr owns the controller, so neither the constructor nor the destructor
// may call it, or anything built on it such as after() or observeKeyboard().
std::shared_ptr<NRLoginViewController> NRLoginViewController::self() {
  return std::static_pointer_cast<NRLoginViewController>(shared_from_this());
}

// Runs a step once after a delay, on the controller passed in as the argument. The timer captures
// a weak pointer, because a strong one would form a cycle through timers_ and keep the screen
// alive. Entries stay in timers_ until the destructor, so a queued step cannot be withdrawn singly
// and has to check for itself whether it is still wanted.
void NRLoginViewController::after(double seconds, std::function<void(NRLoginViewController&)> step) {
  std::weak_ptr<NRLoginViewController> weak = self();
  timers_.push_back(pf::core::Timer::scheduled(seconds, false, [weak, step](pf::core::Timer&) {
    if (auto c = weak.lock()) step(*c);
  }));
}

// The panel's resting place, where slideFormIn ends. The landscape values are repeated as literals
// in keyboardWillHide, so the two must change together.
Rect NRLoginViewController::panelFrame(int orientation) {
  return landscape(orientation) ? Rect(328, 270, 393, 200) : Rect(193, 379, 393, 200);
}

// Centred across the screen: 267 + 490 / 2 = 512 of 1024 in landscape, 139 + 245 = 384 of 768 in
// portrait. The bottom reaches past the panel's top (150 + 152 = 302 against 270 in landscape), so
// the logo has to be stacked above the panel.
Rect NRLoginViewController::logoFrame(int orientation) {
  return landscape(orientation) ? Rect(267, 150, 490, 152) : Rect(139, 260, 490, 152);
}

// Turns the result code of a refused login into a key for the localized strings, not into text to
// show. For example 203, -100 and -101 all give the password message, while an unlisted code such
// as -2 gives the general one.
const char* NRLoginViewController::failureMessageKey(std::int32_t ret) {
  switch (ret) {
    case 203:
    case -100:
    case -101: return "Login_Password error";
    case -10: return "Login_Account is not exist";
    case -4: return "Login_Server Exception";
    case -3: return "Login_Illegal account";
    case -1: return "Login_Please login again";
    default: return "Login_Login failed, please try again";
  }
}

// Returns true when there is an account to try without asking, which makes viewDidLoad show the
// splash instead of the form. The current user comes first, then the last entry of the saved
// users, then an account left by the old version. The second case has a side effect: it loads that
// user's configuration.
bool NRLoginViewController::decideAutoLogin() {
  if (NRConfig::unOfCurrentUser()) return true;
  const auto users = NRConfig::createAllLoginUsers();
  // Three checks in order: the list may be empty, its last entry may be null, and that entry may
  // have no account id. Each must pass before the next is evaluated, and the id is dereferenced
  // below.
  if (!users.empty() && users.back() && users.back()->accountId()) {
    NRConfig::loadConfigByUn(*users.back()->accountId());
    return true;
  }
  return oldVersionAccountExists();
}

void NRLoginViewController::viewDidLoad() {
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
  const int orientation = statusBarOrientationInLoginViewController();
  isPortraitOrientationWhenViewDidLoad_ = pf::ui::isPortrait(orientation);
  mainView_ = std::make_shared<pf::ui::View>(fullScreen(orientation));
  view()->addSubview(mainView_);
  view()->setBackgroundColor(Color::black());
  if (!decideAutoLogin()) {
    // Tells viewDidAppear that the form is waiting for its first slide. On the splash path it
    // stays unset, and fallBackToForm starts the slide itself.
    formAtLoad_ = true;
    CreateLoginView();
    return;
  }
  auto service = NRLogicService::shareService();
  // Read again, since decideAutoLogin may just have loaded the configuration of the last saved
  // user.
  if (const auto current = NRConfig::unOfCurrentUser()) {
    // The cache system, the stored messages of the account and the
    // migration of the previous version's data; no network.
    service->serviceWillBeginAutoLogin(*current);
  } else if (oldVersionAccountExists()) {
    service->AutoLoginUsingAccountFromOldVer();
  }
  if (!splashView_) {
    const Rect frame = landscape(orientation) ? Rect(0, 20, 1024, 748) : Rect(0, 20, 768, 1004);
    splashView_ = NRSplashView::create(frame, isSplashNeedAnimated_);
    mainView_->addSubview(splashView_);
    mainView_->sendSubviewToBack(splashView_);
  }
}

std::shared_ptr<pf::ui::Button> NRLoginViewController::formButton(const Rect& frame, const char* background,
                                                                  const char* titleKey, Color titleColor) {
  auto b = std::make_shared<pf::ui::Button>(frame);
  // A missing image leaves the button without a background but still titled and usable.
  if (auto image = pf::gfx::imageNamed(background))
    b->setBackgroundImage(image->stretchableImage(12, 0), pf::ui::kControlStateNormal);
  b->setTitle(localizedInLoginViewController(titleKey), pf::ui::kControlStateNormal);
  b->titleLabel()->setFont(pf::gfx::Font::boldSystemFont(22));
  b->setTitleColor(titleColor, pf::ui::kControlStateNormal);
  b->setTitleShadowColor(titleColor, pf::ui::kControlStateNormal);
  b->setShowsTouchWhenHighlighted(true);
  return b;
}

// Builds the form's views on the first call and reuses them afterwards, but each call puts them
// back in the container and resets the panel to transparent at its starting place. The form is
// therefore not visible on return: slideFormIn has to follow.
void NRLoginViewController::CreateLoginView() {
  isLogin_ = true;
  const int orientation = statusBarOrientationInLoginViewController();
  // The controller owns these views, so their handlers capture it weakly; a strong capture would
  // make a cycle and the screen would never be destroyed.
  std::weak_ptr<NRLoginViewController> weak = self();
  if (!imageBkgView_) {
    imageBkgView_ = std::make_shared<pf::ui::ImageView>(backgroundFrame(orientation));
    imageBkgView_->setImage(pf::gfx::imageNamed(backgroundImage(orientation)));
  }
  if (!imageLogoView_) {
    imageLogoView_ = std::make_shared<pf::ui::ImageView>(logoFrame(orientation));
    imageLogoView_->setImage(pf::gfx::imageNamed("login_logo.png"));
  }
  if (!loginView_) {
    loginView_ = std::make_shared<pf::ui::View>(panelFrame(orientation));
    imageLoginBkgView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 393, 200));
    imageLoginBkgView_->setImage(pf::gfx::imageNamed("login_bkg.png"));
    loginView_->addSubview(imageLoginBkgView_);
    // One image serves both input rows. The borderless, clear text fields are added after it, so
    // they draw on top of it.
    auto field = pf::gfx::imageNamed("textfield.png");
    auto fieldImage = field ? field->stretchableImage(8, 0) : nullptr;
    imageAccoutFieldBkg_ = std::make_shared<pf::ui::ImageView>(Rect(23, 23, 347, 39));
    imageAccoutFieldBkg_->setImage(fieldImage);
    imagePasswordFieldBkg_ = std::make_shared<pf::ui::ImageView>(Rect(23, 76, 347, 39));
    imagePasswordFieldBkg_->setImage(fieldImage);
    loginView_->addSubview(imageAccoutFieldBkg_);
    loginView_->addSubview(imagePasswordFieldBkg_);
    accountLabel_ = fieldLabel(Rect(33, 34, 50, 20), "帐号:");
    passwordLabel_ = fieldLabel(Rect(33, 86, 50, 20), "密码:");
    loginView_->addSubview(accountLabel_);
    loginView_->addSubview(passwordLabel_);
    auto input = [&](const Rect& frame, const char* placeholderKey) {
      auto f = std::make_shared<pf::ui::TextField>(frame);
      f->setBorderStyle(pf::ui::TextBorderStyle::None);
      f->setTextColor(Color::black());
      f->setFont(pf::gfx::Font::systemFont(20));
      f->setBackgroundColor(Color::clear());
      f->setPlaceholder(localizedInLoginViewController(placeholderKey));
      f->setReturnKeyType(pf::ui::ReturnKeyType::Done);
      f->setClearButtonMode(pf::ui::TextFieldViewMode::WhileEditing);
      f->setDelegate(weak);
      return f;
    };
    accountTextField_ = input(Rect(85, 32, 280, 24), "Login_account_placeholder");
    accountTextField_->setKeyboardType(pf::ui::KeyboardType::ASCIICapable);
    passwordTextField_ = input(Rect(85, 84, 280, 24), "Login_passwod_placeholder");
    passwordTextField_->setSecureTextEntry(true);
    loginView_->addSubview(accountTextField_);
    loginView_->addSubview(passwordTextField_);
    registBtn_ = formButton(Rect(25, 136, 144, 44), "regist_Btn.png", "Login_regist", Color::rgb255(71, 71, 71));
    registBtn_->addTarget(weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
      if (auto c = weak.lock()) c->actionRegister();
    }, pf::ui::kControlEventTouchUpInside);
    loginBtn_ = formButton(Rect(224, 136, 144, 44), "login_Btn.png", "Login_login", Color::white());
    loginBtn_->addTarget(weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
      if (auto c = weak.lock()) c->actionlogin();
    }, pf::ui::kControlEventTouchUpInside);
    loginView_->addSubview(registBtn_);
    loginView_->addSubview(loginBtn_);
  }
  // Stacking order matters: the background goes to the very back, then the panel, then the logo,
  // which overlaps the panel's top edge.
  mainView_->insertSubviewAt(imageBkgView_, 0);
  mainView_->addSubview(loginView_);
  mainView_->addSubview(imageLogoView_);
  view()->setClipsToBounds(true);
  loginView_->setAlpha(0);
  loginView_->setFrame(panelStart(orientation));
}

// Places the container, background and logo but leaves the panel to the caller, since slideFormIn
// wants it at its starting place and rotation wants it at rest.
void NRLoginViewController::layoutForOrientation(int orientation) {
  mainView_->setFrame(fullScreen(orientation));
  if (imageBkgView_) {
    imageBkgView_->setFrame(backgroundFrame(orientation));
    imageBkgView_->setImage(pf::gfx::imageNamed(backgroundImage(orientation)));
  }
  if (imageLogoView_) imageLogoView_->setFrame(logoFrame(orientation));
}

// Needs the views made by CreateLoginView. It lays everything out again because the device may
// have turned since they were built, sets the panel at its start without animation, then animates
// it to rest. Clearing isFirstTime_ at the end keeps other queued steps from repeating the slide.
void NRLoginViewController::slideFormIn(bool fadeLogo) {
  const int orientation = statusBarOrientationInLoginViewController();
  loginView_->setAlpha(1);
  layoutForOrientation(orientation);
  loginView_->setFrame(panelStart(orientation));
  if (fadeLogo) imageLogoView_->setAlpha(0);
  // The animation block holds its own references to the views, so it does not depend on the
  // controller or its members when it runs.
  auto panel = loginView_;
  auto logo = imageLogoView_;
  const Rect target = panelFrame(orientation);
  pf::ui::View::animateWithDuration(kFormSlideDuration, [panel, logo, target] {
    logo->setAlpha(1);
    panel->setFrame(target);
  });
  isFirstTime_ = false;
}

// Does something only if viewDidLoad built the form and it has not slid in yet; later appearances
// leave the form where it is.
void NRLoginViewController::viewDidAppear(bool) {
  if (!formAtLoad_ || !isFirstTime_) return;
  after(0.1, [](NRLoginViewController& c) {
    // Checked again when the timer fires, because another queued step may have slid the form in
    // during the delay.
    if (c.isFirstTime_) c.slideFormIn(true);
  });
  observeKeyboard();
}

void NRLoginViewController::observeKeyboard() {
  // Both viewDidAppear and fallBackToForm come here; a second registration would run each handler
  // twice per notification.
  if (observingKeyboard_) return;
  observingKeyboard_ = true;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  std::weak_ptr<NRLoginViewController> weak = self();
  center.addObserver(self(), pf::ui::kKeyboardWillShowNotification, [weak](const pf::core::Notification&) {
    if (auto c = weak.lock()) c->keyboardWillShow();
  });
  center.addObserver(self(), pf::ui::kKeyboardWillHideNotification, [weak](const pf::core::Notification&) {
    if (auto c = weak.lock()) c->keyboardWillHide();
  });
}

// Lifts the form only in landscape; portrait frames are left alone. The panel rises by 162, from
// 270 to 108, and the logo goes to -168, so its bottom is at -168 + 152 = -16, above the top edge.
// The frames are absolute, so a repeated call ends in the same place.
void NRLoginViewController::keyboardWillShow() {
  if (!landscape(interfaceOrientation()) || !loginView_) return;
  auto panel = loginView_;
  auto logo = imageLogoView_;
  pf::ui::View::animateWithDuration(kKeyboardShiftDuration, [panel, logo] {
    logo->setFrame(Rect(267, -168, 490, 152));
    panel->setFrame(Rect(328, 108, 393, 200));
  });
}

void NRLoginViewController::keyboardWillHide() {
  if (!landscape(interfaceOrientation()) || !loginView_) return;
  auto panel = loginView_;
  auto logo = imageLogoView_;
  pf::ui::View::animateWithDuration(kKeyboardShiftDuration, [panel, logo] {
    logo->setFrame(Rect(267, 150, 490, 152));
    panel->setFrame(Rect(328, 270, 393, 200));
  });
}

// Applies the length limits in UTF-16 units, the same units as the range. Deleting still works in
// a full field: the last character is at limit - 1 and the empty replacement leaves the length at
// the limit, so both tests pass. Fields other than these two are not restricted.
bool NRLoginViewController::shouldChangeCharactersInRange(pf::ui::TextField& field, pf::ui::TextRange16 range,
                                                          const std::string& replacement) {
  // The length counts the current text and the replacement; a selection
  // being replaced is not subtracted, so a full field refuses any paste.
  const std::size_t length = pf::ui::utf16Length(field.text()) + pf::ui::utf16Length(replacement);
  if (&field == passwordTextField_.get()) return !(range.location > kPasswordLimit - 1 || length > kPasswordLimit);
  if (&field == accountTextField_.get()) return !(range.location > kAccountLimit - 1 || length > kAccountLimit);
  return true;
}

// The Done key only closes the keyboard; it does not submit the form.
bool NRLoginViewController::textFieldShouldReturn(pf::ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

// The alert gets an empty delegate, so pressing its button reports nothing back to this screen.
void NRLoginViewController::loginManagerShowAlertView(const std::string& title, const std::string& message,
                                                      const std::string& button) {
  auto alert = std::make_shared<pf::ui::AlertView>(title, message, std::weak_ptr<pf::ui::AlertViewDelegate>(), button,
                                                   std::vector<std::string>{});
  alert->show();
}

void NRLoginViewController::loginManagerShowTipsView(const std::string& text) {
  showedTip_ = true;
  auto tips = NRTipsView::shareInstance();
  // The same shared view may still show the login progress, which must go before the failure text
  // appears.
  tips->hide();
  tips->showFailedTips(text, 2, false);
}

// Checks the input before anything is sent. The account is tested first, so with both fields empty
// only the account alert appears.
void NRLoginViewController::actionlogin() {
  const std::string account = accountTextField_ ? accountTextField_->text() : std::string();
  const std::string password = passwordTextField_ ? passwordTextField_->text() : std::string();
  if (account.empty()) {
    loginManagerShowAlertView(localizedInLoginViewController("Login_error"), localizedInLoginViewController("Login_Please enter your account"),
                              localizedInLoginViewController("Login_OK"));
    return;
  }
  if (password.empty()) {
    loginManagerShowAlertView(localizedInLoginViewController("Login_error"), localizedInLoginViewController("Login_Please enter your password"),
                              localizedInLoginViewController("Login_OK"));
    return;
  }
  // The registration page is dropped together with its web view, bar and failure cover, so the
  // next visit to registration builds and loads it afresh.
  if (registView_) {
    registView_->removeFromSuperview();
    registView_.reset();
    webView_.reset();
    naviBar_.reset();
    registFailure_.reset();
  }
  showedTip_ = true;
  NRTipsView::shareInstance()->showTips(localizedInLoginViewController("Login_Logining"), true);
  auto service = NRLogicService::shareService();
  // Claims the delegate slot just before sending, since another screen may have taken it after
  // create() and would otherwise receive the answer.
  service->LoginManagerSetLoginDelegate(self());
  service->LoginManagerSendRequest(account, password);
  accountTextField_->resignFirstResponder();
  passwordTextField_->resignFirstResponder();
}

// Swaps the splash for the form after a failed automatic login. It does nothing if the form
// already exists, so a failed manual login keeps the typed text, and nothing unless an account
// from the old version exists.
void NRLoginViewController::fallBackToForm() {
  if (isLogin_ || !oldVersionAccountExists()) return;
  if (splashView_) {
    splashView_->removeFromSuperview();
    splashView_.reset();
  }
  CreateLoginView();
  // Arms the first slide again and hides the logo, which CreateLoginView leaves visible, so that
  // it fades in along with the panel.
  isFirstTime_ = true;
  imageLogoView_->setAlpha(0);
  observeKeyboard();
  after(0.01, [](NRLoginViewController& c) {
    if (c.isFirstTime_ && c.interfaceOrientation() != pf::ui::kOrientationPortraitUpsideDown) c.slideFormIn(true);
  });
}

void NRLoginViewController::loginManagerLoginDidSuccess() { NRTipsView::shareInstance()->hide(); }

// The response is handed to the service before the verification view is created and shown. Any
// earlier view is closed first, so this screen holds at most one.
void NRLoginViewController::loginManagerLoginNeedVerify(const std::shared_ptr<NRLoginResponse>& response) {
  NRTipsView::shareInstance()->hide();
  NRLogicService::shareService()->verifyManagerInitData(response);
  closeVerifyView();
  verifyView_ = NRVerifyView::create();
  verifyView_->setDelegate(self());
  verifyView_->showVerifyViewWithAnimation(true);
}

// Handles failures that carry a general error type instead of a login result code. Types -10002
// and -10001 show a passing tip, while -10003 and the rest raise an alert. The progress tip is
// hidden first in every case, and the form is brought back last if needed.
void NRLoginViewController::loginManagerLoginDidCommonError(std::int32_t type) {
  NRTipsView::shareInstance()->hide();
  if (type == -10002) {
    NRTipsView::shareInstance()->showFailedTips(localizedInLoginViewController("str_data_load_error"), 2, false);
  } else if (type == -10001) {
    NRTipsView::shareInstance()->showFailedTips(localizedInLoginViewController("str_net_error_retry"), 2, false);
  } else if (type == -10003) {
    // The server took no part in the failure (no answer in time, or one
    // broken off): the alert says it was the connection.
    loginManagerShowAlertView(localizedInLoginViewController("Login_error"), localizedInLoginViewController("str_net_error_retry"),
                              localizedInLoginViewController("Login_OK"));
  } else {
    loginManagerShowAlertView(localizedInLoginViewController("Login_error"), localizedInLoginViewController("Login_Login failed, please try again"),
                              localizedInLoginViewController("Login_OK"));
  }
  fallBackToForm();
}

void NRLoginViewController::loginManagerLoginDidFailed(std::int32_t ret, std::int32_t) {
  NRTipsView::shareInstance()->hide();
  loginManagerShowAlertView(localizedInLoginViewController("Login_error"), localizedInLoginViewController(failureMessageKey(ret)), localizedInLoginViewController("Login_OK"));
  fallBackToForm();
}

void NRLoginViewController::loginManagerLoginRetInvalidParameter() {
  NRTipsView::shareInstance()->hide();
  loginManagerShowAlertView(localizedInLoginViewController("Login_error"), localizedInLoginViewController("Login_Login failed, please try again"),
                            localizedInLoginViewController("Login_OK"));
  fallBackToForm();
}

void NRLoginViewController::closeVerifyView() {
  if (!verifyView_) return;
  verifyView_->close();
  verifyView_.reset();
}

// The service is told before the view is closed; cancelVerify closes the view without telling it
// anything.
void NRLoginViewController::verifySuccess() {
  NRLogicService::shareService()->LoginManagerVerifyDidSuccess();
  closeVerifyView();
}

void NRLoginViewController::cancelVerify() { closeVerifyView(); }

void NRLoginViewController::actionRegister() {
  isRegist_ = true;
  // Remembers which field had the keyboard so backButtonAction can return it: 0 for the account, 1
  // for the password, 255 for neither. It must be recorded before resigning, as afterwards neither
  // field is first responder.
  viewFlag_ = 255;
  if (accountTextField_ && accountTextField_->isFirstResponder()) {
    viewFlag_ = 0;
    accountTextField_->resignFirstResponder();
  } else if (passwordTextField_ && passwordTextField_->isFirstResponder()) {
    viewFlag_ = 1;
    passwordTextField_->resignFirstResponder();
  }
  if (!registView_) {
    // The page's parts are created together here, with portrait sizes that layoutRegisterPage
    // replaces before this method returns.
    registView_ = std::make_shared<pf::ui::View>(Rect(0, 20, 768, 1004));
    registView_->setBackgroundColor(Color::white());
    naviBar_ = std::make_shared<pf::ui::NavigationBar>(Rect(0, 0, 768, 44));
    auto item = std::make_shared<pf::ui::NavigationItem>("注册新帐号，加入微博");
    auto back = std::make_shared<pf::ui::BarButtonItem>("返回登录", pf::ui::BarButtonItemStyle::Done);
    std::weak_ptr<NRLoginViewController> weak = self();
    back->setTarget(weak, [weak](pf::ui::BarButtonItem&) {
      if (auto c = weak.lock()) c->backButtonAction();
    });
    item->setLeftBarButtonItem(back);
    naviBar_->pushNavigationItem(item);
    registView_->addSubview(naviBar_);
    webView_ = std::make_shared<pf::web::WebView>(Rect(0, 44, 768, 1004));
    webView_->setDelegate(std::static_pointer_cast<pf::web::WebViewDelegate>(self()));
    registView_->addSubview(webView_);
    // A white cover over the web view, hidden until a load fails. Its labels start with empty
    // frames and get their places in layoutRegisterPage.
    registFailure_ = std::make_shared<pf::ui::View>(webView_->frame());
    registFailure_->setBackgroundColor(Color::white());
    registFailure_->setHidden(true);
    auto label = [&](double size, bool bold, Color color) {
      auto l = std::make_shared<pf::ui::Label>(Rect());
      l->setFont(bold ? pf::gfx::Font::boldSystemFont(size) : pf::gfx::Font::systemFont(size));
      l->setTextColor(color);
      l->setBackgroundColor(Color::clear());
      l->setTextAlignment(pf::gfx::TextAlignment::Center);
      registFailure_->addSubview(l);
      return l;
    };
    registFailureTitle_ = label(20, true, Color::rgb255(80, 80, 80));
    registFailureAddress_ = label(15, false, Color::rgb255(140, 140, 140));
    registFailureAddress_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
    registFailureReason_ = label(15, false, Color::rgb255(110, 110, 110));
    registView_->addSubview(registFailure_);
    webView_->loadRequest(pf::net::URLRequest(NRShellSettings::registerUrl()));
    view()->addSubview(registView_);
  } else {
    // On a repeat visit the page stays behind the container and shows through as the container
    // fades to transparent below.
    view()->sendSubviewToBack(registView_);
  }
  auto main = mainView_;
  auto page = registView_;
  pf::ui::View::animateWithDuration(kFormSlideDuration, [main] { main->setAlpha(0); });
  page->setAlpha(1);
  const int orientation = statusBarOrientationInLoginViewController();
  const Rect frame = backgroundFrame(orientation);
  layoutRegisterPage(frame);
}

// Requires the registration page to exist, as nothing here is checked for null. The text widths
// are kept from going negative; at a width of 768 they are 728 for the title and 688 for the two
// lines under it.
void NRLoginViewController::layoutRegisterPage(const Rect& frame) {
  registView_->setFrame(frame);
  webView_->setFrame(Rect(0, 44, frame.size.width, frame.size.height));
  naviBar_->setFrame(Rect(0, 0, frame.size.width, 44));
  const double w = frame.size.width;
  registFailure_->setFrame(Rect(0, 44, w, frame.size.height - 44));
  registFailureTitle_->setFrame(Rect(20, 100, std::max(0.0, w - 40), 28));
  registFailureAddress_->setFrame(Rect(40, 138, std::max(0.0, w - 80), 22));
  registFailureReason_->setFrame(Rect(40, 162, std::max(0.0, w - 80), 22));
}

void NRLoginViewController::webViewDidStartLoad(pf::web::WebView&) {
  // Takes away the cover left by an earlier failure as soon as a new load begins.
  if (registFailure_) registFailure_->setHidden(true);
}

void NRLoginViewController::didFailLoadWithError(pf::web::WebView&, const pf::net::URLError& error) {
  // A cancelled load is not a failed page, so it must not raise the cover. The null check covers
  // callbacks that come after actionlogin has dropped the page.
  if (!registFailure_ || error.code == pf::net::kURLErrorCancelled) return;
  registFailureTitle_->setText(localizedInLoginViewController(error.code == pf::net::kURLErrorNotConnectedToInternet
                                                                  ? "webview_network_error_notConnectedToInternet"
                                                                  : "webview_page_load_fail"));
  registFailureAddress_->setText(NRShellSettings::registerUrl());
  registFailureReason_->setText(pf::net::localizedFailureReason(error));
  registFailure_->setHidden(false);
  registView_->bringSubviewToFront(registFailure_);
}

void NRLoginViewController::backButtonAction() {
  if (accountTextField_) accountTextField_->resignFirstResponder();
  if (passwordTextField_) passwordTextField_->resignFirstResponder();
  after(0.1, [](NRLoginViewController& c) {
    // Slides the form in only if that has not happened yet; normally it is already in place and
    // fading the container back is enough.
    if (c.isFirstTime_ && c.interfaceOrientation() != pf::ui::kOrientationPortraitUpsideDown) c.slideFormIn(true);
  });
  isRegist_ = false;
  // The page is kept and moved behind the container, ready for another visit, and the container
  // then fades in over it.
  if (registView_) view()->sendSubviewToBack(registView_);
  auto main = mainView_;
  pf::ui::View::animateWithDuration(kFormSlideDuration, [main] { main->setAlpha(1); });
  if (viewFlag_ == 0 || viewFlag_ == 1) {
    auto field = viewFlag_ == 0 ? accountTextField_ : passwordTextField_;
    if (field) field->becomeFirstResponder();
    // Applies the landscape lift directly as well as through the keyboard notification; if both
    // happen, they set the same frames.
    after(0.1, [](NRLoginViewController& c) { c.keyboardWillShow(); });
  }
  viewFlag_ = 255;
}

void NRLoginViewController::willAnimateRotationToInterfaceOrientation(int orientation, double) {
  // Orientation values that are neither portrait nor landscape leave the layout as it was.
  if (!pf::ui::isPortrait(orientation) && !landscape(orientation)) return;
  const Rect full = backgroundFrame(orientation);
  // A closed registration page is skipped, because actionRegister lays it out again each time it
  // opens.
  if (registView_ && isRegist_) layoutRegisterPage(full);
  mainView_->setFrame(fullScreen(orientation));
  if (isLogin_) {
    layoutForOrientation(orientation);
    // Goes straight to the resting place, even if the first slide is still pending; the panel is
    // transparent until then, and slideFormIn moves it back to its start.
    loginView_->setFrame(panelFrame(orientation));
    if (loginView_->superview() != mainView_) mainView_->addSubview(loginView_);
    if (imageBkgView_->superview() != mainView_) mainView_->insertSubviewAt(imageBkgView_, 0);
    if (imageLogoView_->superview() != mainView_) mainView_->addSubview(imageLogoView_);
  }
  if (splashView_) {
    splashView_->setFrame(full);
    splashView_->willAnimateRotationToInterfaceOrientation(orientation);
  }
}
