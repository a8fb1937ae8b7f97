/*
 * Puts a dimmed overlay with a code picture and a number field over the window, and carries the
 * typed code to the verification service. build() must run before the view is shown, since it
 * creates the subviews and registers for results. Button and picture taps go out through
 * NRLogicService, and answers come back through the verifyManager callbacks, which hide the shared
 * tip before they show an alert, a new picture or tell the delegate. refreshFlag_ links the two
 * halves: it records whether the last request was a refresh or a typed code. Success and cancel
 * only inform the delegate; close() is what takes the overlay off.
 */
#include "app_shell_ui/NRVerifyView.h"

#include "app_shell/NRTipsView.h"
#include "logic/NRVerifyManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Window.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

std::string localizedInVerifyView(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

// The message key of a refused verification (no row of its own for -1).
const char* failureKey(std::int32_t ret) {
  // Several codes may share one text: 203, -100 and -101 all give the password message, and an
  // unlisted code such as -7 falls through to the general one. The result is a key, which
  // showAlert localizes.
  switch (ret) {
    case 203:
    case -100:
    case -101: return "Login_Password error";
    case -10: return "Login_Account is not exist";
    case -4: return "Login_Server Exception";
    case -3: return "Login_Illegal account";
    default: return "Login_Login failed, please try again";
  }
}

std::shared_ptr<pf::ui::Button> panelButton(const Rect& frame, const char* background, const char* titleKey,
                                            Color titleColor) {
  auto b = std::make_shared<pf::ui::Button>(frame);
  // A missing picture leaves the button without a background, but title and touch handling still
  // work.
  if (auto image = pf::gfx::imageNamed(background))
    b->setBackgroundImage(image->stretchableImage(12, 0), pf::ui::kControlStateNormal);
  b->setTitle(localizedInVerifyView(titleKey), pf::ui::kControlStateNormal);
  b->titleLabel()->setFont(pf::gfx::Font::boldSystemFont(20));
  b->setTitleColor(titleColor, pf::ui::kControlStateNormal);
  b->setTitleShadowColor(titleColor, pf::ui::kControlStateNormal);
  b->setShowsTouchWhenHighlighted(true);
  return b;
}

}  // namespace

// Building is a second step because build() calls shared_from_this(), which needs an owning
// shared_ptr and would throw inside the constructor. A view made without build() has no subviews,
// so the other methods would meet null members.
std::shared_ptr<NRVerifyView> NRVerifyView::create() {
  auto view = std::make_shared<NRVerifyView>();
  view->build();
  return view;
}

// A portrait starting size only; the relayout at the end of build() replaces it with the screen's
// bounds.
NRVerifyView::NRVerifyView() : pf::ui::View(Rect(0, 0, 768, 1024)) {}

NRVerifyView::~NRVerifyView() {
  // shared_from_this() no longer works in a destructor, so the observer is named by its plain
  // address.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The tip view is shared with other screens, so it is hidden only if this overlay has put up a
  // tip itself.
  if (showedTip_) NRTipsView::shareInstance()->hide();
  // The manager holds its delegates weakly: this overlay is already gone from
  // them, and clearing the single slot would drop a newer overlay set since.
}

void NRVerifyView::build() {
  auto self = std::static_pointer_cast<NRVerifyView>(shared_from_this());
  auto service = NRLogicService::shareService();
  // The overlay joins the list of delegates and also takes the single delegate slot, which a later
  // overlay can take over.
  service->verifyManagerAddDelegate(self);
  service->verifyManagerSetDelegate(self);
  // The handlers below are kept by objects this view owns. A strong capture would form a ring from
  // view to button to handler and back, and the view would never be destroyed.
  std::weak_ptr<NRVerifyView> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      self, pf::ui::kApplicationWillChangeStatusBarOrientationNotification, [weak](const pf::core::Notification& n) {
        auto view = weak.lock();
        if (!view) return;
        // The notification comes before the turn, so the coming orientation is read from it and
        // not from the application.
        const auto& next = n.userInfo[pf::ui::kApplicationStatusBarOrientationUserInfoKey];
        view->relayout(static_cast<int>(next.toInt64()), true);
      });
  setBackgroundColor(Color::clear());
  // The dimming has a view of its own because alpha also fades subviews; set on the overlay itself
  // it would make the panel half transparent too.
  maskView_ = std::make_shared<pf::ui::View>(bounds());
  maskView_->setBackgroundColor(Color::black());
  maskView_->setAlpha(0.5);
  addSubview(maskView_);
  // Only the size matters here, as relayout places the panel by its centre.
  bgView_ = std::make_shared<pf::ui::View>(Rect(0, 0, 478, 305));
  addSubview(bgView_);
  verifyBkgImage_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 478, 305));
  verifyBkgImage_->setImage(pf::gfx::imageNamed("verify_bg.png"));
  bgView_->addSubview(verifyBkgImage_);

  verifycodeView_ = std::make_shared<pf::ui::ImageView>(Rect(168, 73, 128, 51));
  verifycodeView_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<pf::ui::TapGestureRecognizer>();
  tap->addTarget(weak, [weak](pf::ui::GestureRecognizer&) {
    if (auto view = weak.lock()) view->refreshVerifyCode();
  });
  verifycodeView_->addGestureRecognizer(tap);
  bgView_->addSubview(verifycodeView_);

  verifyTextview_ = std::make_shared<pf::ui::TextField>(Rect(41, 197, 380, 55));
  verifyTextview_->setBorderStyle(pf::ui::TextBorderStyle::None);
  verifyTextview_->setKeyboardType(pf::ui::KeyboardType::NumberPad);
  verifyTextview_->setReturnKeyType(pf::ui::ReturnKeyType::Done);
  verifyTextview_->setFont(pf::gfx::Font::systemFont(20));
  verifyTextview_->setDelegate(weak);
  bgView_->addSubview(verifyTextview_);

  verifyTitleLabel_ = std::make_shared<pf::ui::Label>(Rect(26, 17, 100, 20));
  verifyTitleLabel_->setBackgroundColor(Color::clear());
  verifyTitleLabel_->setFont(pf::gfx::Font::boldSystemFont(18));
  verifyTitleLabel_->setTextColor(Color::black());
  verifyTitleLabel_->setText(localizedInVerifyView("Login_verify_title"));
  bgView_->addSubview(verifyTitleLabel_);

  verifyTextLabel_ = std::make_shared<pf::ui::Label>(Rect(26, 145, 380, 55));
  verifyTextLabel_->setBackgroundColor(Color::clear());
  verifyTextLabel_->setFont(pf::gfx::Font::systemFont(16));
  verifyTextLabel_->setTextColor(Color::black());
  verifyTextLabel_->setText(localizedInVerifyView("Login_verify_tips"));
  bgView_->addSubview(verifyTextLabel_);

  confirmBtn_ = panelButton(Rect(268, 246, 184, 36), "login_Btn.png", "Login_verify_comfirm", Color::white());
  confirmBtn_->addTarget(weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
    if (auto view = weak.lock()) view->sendVerifyCode();
  }, pf::ui::kControlEventTouchUpInside);
  bgView_->addSubview(confirmBtn_);
  cancelBtn_ = panelButton(Rect(28, 246, 184, 36), "regist_Btn.png", "Login_verify_cancel", Color::rgb255(71, 71, 71));
  cancelBtn_->addTarget(weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
    if (auto view = weak.lock()) view->cancelVerifyCode();
  }, pf::ui::kControlEventTouchUpInside);
  bgView_->addSubview(cancelBtn_);

  // The login details and the first picture are read once, here. Later pictures arrive through
  // verifyCodeError.
  auto manager = NRVerifyManager::shareManager();
  loginUIN_ = manager->loginUIN();
  loginUN_ = manager->loginUN();
  loginEmail_ = manager->loginEmail();
  verifycodeView_->setImage(manager->verifyImage());
  // This comes last because relayout uses maskView_ and bgView_. The first placement is not
  // animated, so the panel does not slide in from the corner.
  relayout(pf::ui::Application::sharedApplication().statusBarOrientation(), false);
}

// Gives the panel's centre, or nullopt for an orientation outside 1 to 4. For orientation 1 the
// 478 by 305 panel spans x from 160 to 638 and y from 306.5 to 611.5. In landscape the animated
// centre lies 18 points lower than the first placement.
std::optional<pf::gfx::Point> NRVerifyView::panelCentre(int orientation, bool animation) {
  // Windows here turn with the interface, so the panel is never rotated: the
  // centres are the upright panel's, in the window's own coordinates.
  switch (orientation) {
    case 1: return pf::gfx::Point{399, 459};
    case 2: return pf::gfx::Point{369, 459};
    case 3:
    case 4: return animation ? pf::gfx::Point{512, 266} : pf::gfx::Point{512, 248};
    default: return std::nullopt;
  }
}

void NRVerifyView::relayout(int orientation, bool animation) {
  const auto centre = panelCentre(orientation, animation);
  // An unknown orientation leaves the present layout untouched.
  if (!centre) return;
  const Rect full = pf::ui::Application::screenBounds(orientation);
  // The overlay's own frame must be set first, because the mask then copies its bounds.
  setFrame(Rect(0, 0, full.size.width, full.size.height));
  maskView_->setFrame(bounds());
  // The block holds the panel itself, so it does not depend on the overlay while the move runs.
  // Only the centre is animated; the frames above change at once.
  auto panel = bgView_;
  auto apply = [panel, c = *centre] { panel->setCenter(c); };
  if (animation) {
    pf::ui::View::animateWithDuration(0.4, apply);
  } else {
    apply();
  }
}

void NRVerifyView::showVerifyViewWithAnimation(bool animated) {
  auto& app = pf::ui::Application::sharedApplication();
  // The application delegate's window is preferred and the key window is the fallback. With
  // neither, the overlay is not attached to anything.
  std::shared_ptr<pf::ui::Window> window = app.delegate() ? app.delegate()->window() : nullptr;
  if (!window) window = app.keyWindow();
  auto self = std::static_pointer_cast<pf::ui::View>(shared_from_this());
  if (window) window->addSubview(self);
  verifyTextview_->becomeFirstResponder();
  if (!animated) {
    setAlpha(1);
    return;
  }
  // Alpha has to be 0 before the animation starts, or there would be nothing to fade in from.
  setAlpha(0);
  pf::ui::View::animateWithDuration(kShowDuration, [self] { self->setAlpha(1); });
}

void NRVerifyView::close() {
  // The check makes a second call harmless. The superview may hold the last reference, so a caller
  // that goes on using the view needs its own.
  if (superview()) removeFromSuperview();
}

void NRVerifyView::sendVerifyCode() {
  showedTip_ = true;
  NRTipsView::shareInstance()->showTips(localizedInVerifyView("Login_verify_ing"), true);
  // Cleared before sending, so that a rejected code raises the alert in verifyCodeError. The tip
  // shown above stays up until a result callback hides it.
  refreshFlag_ = false;
  verifyTextview_->resignFirstResponder();
  // The text is sent as it stands, even when the field is empty.
  NRLogicService::shareService()->verifyManagerSendVerifyCode(verifyTextview_->text());
}

void NRVerifyView::cancelVerifyCode() {
  // The overlay stays on screen and a request under way is not withdrawn here; what follows is up
  // to the delegate.
  if (auto d = delegate_.lock()) d->cancelVerify();
}

void NRVerifyView::refreshVerifyCode() {
  // A refresh uses the same send call as a typed code, with a special value in place of the text.
  // The flag lets verifyCodeError take the new picture without reporting a wrong code.
  refreshFlag_ = true;
  NRLogicService::shareService()->verifyManagerSendVerifyCode(kNRVerifyCodeRefresh);
}

bool NRVerifyView::textFieldShouldReturn(pf::ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void NRVerifyView::showAlert(const char* messageKey) {
  auto alert = std::make_shared<pf::ui::AlertView>(localizedInVerifyView("Login_error"), localizedInVerifyView(messageKey),
                                                   std::weak_ptr<pf::ui::AlertViewDelegate>(),
                                                   localizedInVerifyView("Login_OK"), std::vector<std::string>{});
  alert->show();
}

void NRVerifyView::showFailedTip(const char* key) {
  // Recorded so that the destructor also takes this tip down.
  showedTip_ = true;
  NRTipsView::shareInstance()->showFailedTips(localizedInVerifyView(key), 2, false);
}

// Serves both a wrong code and a requested refresh; only the first shows an alert. Without picture
// bytes the old picture is cleared, and the field is emptied because its text belonged to the
// previous picture.
void NRVerifyView::verifyCodeError(const NROptBytes& picture) {
  NRTipsView::shareInstance()->hide();
  if (!refreshFlag_) showAlert("Login_verify_error");
  verifycodeView_->setImage(picture ? pf::gfx::decodeImage(*picture) : nullptr);
  verifyTextview_->setText("");
}

void NRVerifyView::verifyManagerVerifyDidSuccess() {
  NRTipsView::shareInstance()->hide();
  if (auto d = delegate_.lock()) d->verifySuccess();
}

void NRVerifyView::verifyManagerVerifyDidFinish() { NRTipsView::shareInstance()->hide(); }

void NRVerifyView::verifyManagerVerifyDidCommonError(std::int32_t type) {
  // Hiding comes first, since showFailedTip below uses the same shared view and a later hide would
  // remove the new message. As an example, -10001 and -10003 carry the same text, but the first is
  // a passing tip and the second an alert with an OK button.
  NRTipsView::shareInstance()->hide();
  if (type == -10004) {
    verifyManagerVerifyDidFinish();
    showAlert("Login_Please login again");
  } else if (type == -10002) {
    showFailedTip("str_data_load_error");
  } else if (type == -10001) {
    showFailedTip("str_net_error_retry");
  } else if (type == -10003) {
    showAlert("str_net_error_retry");  // no answer in time, or one broken off
  } else {
    showAlert("Login_Login failed, please try again");
  }
}

void NRVerifyView::verifyManagerVerifyDidFailed(std::int32_t ret) {
  // The progress tip from sendVerifyCode goes before the alert appears; a ret of -4, for instance,
  // then shows the server exception text.
  NRTipsView::shareInstance()->hide();
  showAlert(failureKey(ret));
}

void NRVerifyView::verifyManagerVerifyRetInvalidParameter() {
  NRTipsView::shareInstance()->hide();
  showAlert("Login_Login failed, please try again");
}
