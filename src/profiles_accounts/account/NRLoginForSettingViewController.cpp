/*
 * Runs the form for adding an account: an account row, a password row and a finish button. The
 * button and the password field's Done key both reach startLogin, which finds the fields by row
 * and tag and passes their texts to loginWithUserName for checking and sending. The form makes
 * itself login delegate just before sending, and the answer arrives in the loginManager methods,
 * which close the form, show a message or open the verify view. That view reports back to
 * verifySuccess or cancelVerify.
 */
#include "profiles_accounts/NRLoginForSettingViewController.h"

#include <algorithm>
#include <cmath>

#include "app_shell/NRTipsView.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::ui::IndexPath;

namespace {

std::string localizedInLoginForSetting(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

Color formTextColor() { return Color::rgba(51 / 255.0, 51 / 255.0, 51 / 255.0, 1); }

// The label takes the row's first 120 points; the field follows after a gap.
constexpr double kAddAccountFieldLeft = 130;
constexpr double kAddAccountFieldRightMargin = 10;
constexpr double kAddAccountFieldHeight = 30;

}  // namespace

std::shared_ptr<NRLoginForSettingViewController> NRLoginForSettingViewController::create() {
  auto form = std::make_shared<NRLoginForSettingViewController>();
  // The navigation bar takes the page's item when the page is pushed.
  form->configureNavigationItem();
  return form;
}

NRLoginForSettingViewController::NRLoginForSettingViewController()
    : pf::ui::TableViewController(pf::ui::TableViewStyle::Grouped) {}

// The login manager holds its login delegate weakly: the form's place lapses
// with it, and a later delegate (the login screen) is left alone.
NRLoginForSettingViewController::~NRLoginForSettingViewController() {
  if (verifyView_) verifyView_->close();
}

// Needs a shared_ptr that already owns the form; in the constructor or destructor shared_from_this
// would throw. That is why create() configures the navigation item only after construction.
std::shared_ptr<NRLoginForSettingViewController> NRLoginForSettingViewController::self() {
  return std::static_pointer_cast<NRLoginForSettingViewController>(shared_from_this());
}

void NRLoginForSettingViewController::viewWillAppear(bool animated) {
  pf::ui::TableViewController::viewWillAppear(animated);
  configureNavigationItem();
}

void NRLoginForSettingViewController::configureNavigationItem() {
  auto finish = std::make_shared<pf::ui::BarButtonItem>(localizedInLoginForSetting("setting_finish"),
                                                        pf::ui::BarButtonItemStyle::Done);
  std::weak_ptr<NRLoginForSettingViewController> weak = self();
  // The form holds this button through its navigation item, so a strong capture would tie the two
  // in a cycle and neither would be freed.
  finish->setTarget(weak_from_this(), [weak](pf::ui::BarButtonItem&) {
    if (auto s = weak.lock()) s->editBtnAction();
  });
  navigationItem()->setRightBarButtonItem(finish);
  setTitle(localizedInLoginForSetting("setting_add_new_account"));
}

// A field takes the keyboard only once it is in the window: the account
// field asks again when the form has appeared.
void NRLoginForSettingViewController::viewDidAppear(bool animated) {
  pf::ui::TableViewController::viewDidAppear(animated);
  if (auto account = fieldOfRow(0, kAccountFieldTag)) account->becomeFirstResponder();
}

void NRLoginForSettingViewController::viewDidDisappear(bool) { NRTipsView::shareInstance()->hide(); }

std::shared_ptr<pf::ui::TableViewCell> NRLoginForSettingViewController::cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                                                              const IndexPath& indexPath) {
  // Both rows share one identifier, so a cell can come back from the other row. Tag, texts, return
  // key and secure entry are therefore set on every call, not just on creation.
  auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
  const long fieldTag = indexPath.row == 0 ? kAccountFieldTag : kPasswordFieldTag;
  if (!cell) {
    cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "Cell");
    cell->setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
    const double height = tableView.rowHeight();
    auto label = std::make_shared<pf::ui::Label>(Rect(0, 2, 120, height - 4));
    label->setTextAlignment(pf::gfx::TextAlignment::Right);
    label->setBackgroundColor(Color::clear());
    label->setFont(pf::gfx::Font::systemFont(18));
    label->setTextColor(formTextColor());
    label->setTag(kLabelTag);
    // The field stands on the label's line (both centred on the row), a
    // little apart from it, and ends inside the row: the grouped row is
    // narrower than the sheet, and the field (its clear button with it)
    // keeps within the row as the row takes its width.
    const double contentWidth = cell->contentView()->bounds().size.width;
    // A content width of 300 gives 300 - 130 - 10 = 160; below 140 the width stops at 0 instead of
    // going negative.
    const double fieldWidth = std::max(0.0, contentWidth - kAddAccountFieldLeft - kAddAccountFieldRightMargin);
    // In a row 44 high the field starts at (44 - 30) / 2 = 7; rounding keeps it on a whole point.
    auto field = std::make_shared<pf::ui::TextField>(
        Rect(kAddAccountFieldLeft, std::round((height - kAddAccountFieldHeight) / 2), fieldWidth, kAddAccountFieldHeight));
    field->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
    field->setBackgroundColor(Color::clear());
    field->setFont(pf::gfx::Font::systemFont(18));
    field->setTextColor(formTextColor());
    field->setDelegate(std::static_pointer_cast<pf::ui::TextFieldDelegate>(self()));
    field->setClearButtonMode(pf::ui::TextFieldViewMode::WhileEditing);
    field->setTag(fieldTag);
    cell->contentView()->addSubview(label);
    cell->contentView()->addSubview(field);
  }
  const auto& views = cell->contentView()->subviews();
  auto label = std::dynamic_pointer_cast<pf::ui::Label>(getViewFormSubviewArray(views, kLabelTag));
  // A reused cell may still carry the tag of its former row, so both tags are tried before the
  // field is retagged for this one.
  auto field = std::dynamic_pointer_cast<pf::ui::TextField>(getViewFormSubviewArray(views, kAccountFieldTag));
  if (!field) field = std::dynamic_pointer_cast<pf::ui::TextField>(getViewFormSubviewArray(views, kPasswordFieldTag));
  if (!label || !field) return cell;
  field->setTag(fieldTag);
  if (indexPath.row == 0) {
    label->setText(localizedInLoginForSetting("setting_usrername"));
    field->setPlaceholder(localizedInLoginForSetting("Login_account_placeholder"));
    field->setReturnKeyType(pf::ui::ReturnKeyType::Next);
    field->setSecureTextEntry(false);
    field->becomeFirstResponder();
  } else {
    label->setText(localizedInLoginForSetting("setting_password"));
    field->setPlaceholder(localizedInLoginForSetting("Login_passwod_placeholder"));
    field->setReturnKeyType(pf::ui::ReturnKeyType::Done);
    field->setSecureTextEntry(true);
  }
  return cell;
}

// Looks only at the views given, not at their own subviews, and returns the first match or null.
std::shared_ptr<pf::ui::View> NRLoginForSettingViewController::getViewFormSubviewArray(
    const std::vector<std::shared_ptr<pf::ui::View>>& views, long tag) {
  for (const auto& view : views)
    if (view && view->tag() == tag) return view;
  return nullptr;
}

// Null when the table has no cell for the row or the cell has no text field with this tag, so
// callers must check.
std::shared_ptr<pf::ui::TextField> NRLoginForSettingViewController::fieldOfRow(long row, long tag) {
  auto table = tableView();
  auto cell = table ? table->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, 0)) : nullptr;
  if (!cell) return nullptr;
  return std::dynamic_pointer_cast<pf::ui::TextField>(getViewFormSubviewArray(cell->contentView()->subviews(), tag));
}

void NRLoginForSettingViewController::editBtnAction() { startLogin(); }

// A field that can't be found is passed as nullopt, which loginWithUserName treats like an empty
// one.
void NRLoginForSettingViewController::startLogin() {
  auto account = fieldOfRow(0, kAccountFieldTag);
  auto password = fieldOfRow(1, kPasswordFieldTag);
  loginWithUserName(account ? std::optional<std::string>(account->text()) : std::nullopt,
                    password ? std::optional<std::string>(password->text()) : std::nullopt);
}

// The account is checked first, so with both texts empty only the account alert appears. True
// means the request was handed to the service, not that the login succeeded.
bool NRLoginForSettingViewController::loginWithUserName(const std::optional<std::string>& account,
                                                        const std::optional<std::string>& password) {
  if (!account || account->empty()) {
    loginManagerShowAlertView(localizedInLoginForSetting("Login_error"),
                              localizedInLoginForSetting("Login_Please enter your account"),
                              localizedInLoginForSetting("Login_OK"));
    return false;
  }
  if (!password || password->empty()) {
    loginManagerShowAlertView(localizedInLoginForSetting("Login_error"),
                              localizedInLoginForSetting("Login_Please enter your password"),
                              localizedInLoginForSetting("Login_OK"));
    return false;
  }
  NRTipsView::shareInstance()->showTips(localizedInLoginForSetting("Login_Logining"), true);
  auto service = NRLogicService::shareService();
  // Set before sending, so an answer finds the form as delegate even if it comes during the call.
  service->LoginManagerSetLoginDelegate(self());
  service->LoginManagerSendRequest(*account, *password);
  return true;
}

void NRLoginForSettingViewController::loginManagerShowTipsView(const std::string& text) {
  NRTipsView::shareInstance()->showFailedTips(text, 2.0, false);
}

void NRLoginForSettingViewController::loginManagerShowAlertView(const std::string& title, const std::string& message,
                                                                const std::string& button) {
  auto alert = std::make_shared<pf::ui::AlertView>(title, message, std::weak_ptr<pf::ui::AlertViewDelegate>(), button,
                                                   std::vector<std::string>{});
  alert->show();
}

// Returns the key of a message, not its text; loginManagerLoginDidFailed localizes it. Several
// results can share a key: 203, -100 and -101 give the password message, and a value not listed,
// such as 7, falls to the general one.
const char* NRLoginForSettingViewController::failureMessageKey(std::int32_t ret) {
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

// If the form sits in a navigation controller that was presented, that whole controller is
// dismissed; otherwise the form dismisses itself.
void NRLoginForSettingViewController::dismissSettings() {
  auto nav = navigationController();
  if (nav && nav->presentingViewController()) nav->dismissViewControllerAnimated(false);
  else dismissViewControllerAnimated(false);
}

void NRLoginForSettingViewController::showGenericFailure() {
  loginManagerShowAlertView(localizedInLoginForSetting("Login_error"),
                            localizedInLoginForSetting("Login_Login failed, please try again"),
                            localizedInLoginForSetting("Login_OK"));
}

void NRLoginForSettingViewController::loginManagerLoginDidSuccess() {
  NRTipsView::shareInstance()->hide();
  dismissSettings();
  NRLogicService::shareService()->LoginManagerSetLoginDelegate(nullptr);
}

void NRLoginForSettingViewController::loginManagerLoginNeedVerify(const std::shared_ptr<NRLoginResponse>& response) {
  NRTipsView::shareInstance()->hide();
  NRLogicService::shareService()->verifyManagerInitData(response);
  // A view left from an earlier demand is closed first, so verifyView_ points to the only one this
  // form has open.
  closeVerifyView();
  verifyView_ = NRVerifyView::create();
  verifyView_->setDelegate(std::static_pointer_cast<NRVerifyViewDelegate>(self()));
  verifyView_->showVerifyViewWithAnimation(true);
}

// Clearing the pointer makes a repeated call return at once and leaves the destructor nothing to
// close.
void NRLoginForSettingViewController::closeVerifyView() {
  if (!verifyView_) return;
  verifyView_->close();
  verifyView_->removeFromSuperview();
  verifyView_.reset();
}

void NRLoginForSettingViewController::verifySuccess() {
  // Closing the view and dismissing the form can release the last other owner of this object; keep
  // holds it until the service call is done.
  auto keep = self();
  closeVerifyView();
  dismissSettings();
  NRLogicService::shareService()->LoginManagerVerifyDidSuccess();
}

// Only the verify view goes; the form stays open for another try.
void NRLoginForSettingViewController::cancelVerify() { closeVerifyView(); }

void NRLoginForSettingViewController::loginManagerLoginDidCommonError(std::int32_t commonErrorType) {
  // The hide must come first: the failure tip below uses the same shared tips view and would
  // vanish with it. Errors -10002 and -10001 show such a tip, the others an alert; -10001 and
  // -10003 share one text and differ only in that.
  NRTipsView::shareInstance()->hide();
  if (commonErrorType == -10002) loginManagerShowTipsView(localizedInLoginForSetting("str_data_load_error"));
  else if (commonErrorType == -10001) loginManagerShowTipsView(localizedInLoginForSetting("str_net_error_retry"));
  // No answer in time, or one broken off: the alert says it was the connection.
  else if (commonErrorType == -10003)
    loginManagerShowAlertView(localizedInLoginForSetting("Login_error"), localizedInLoginForSetting("str_net_error_retry"),
                              localizedInLoginForSetting("Login_OK"));
  else showGenericFailure();
}

void NRLoginForSettingViewController::loginManagerLoginRetInvalidParameter() {
  NRTipsView::shareInstance()->hide();
  showGenericFailure();
}

void NRLoginForSettingViewController::loginManagerLoginDidFailed(std::int32_t ret, std::int32_t) {
  NRTipsView::shareInstance()->hide();
  // The form is taken off the login manager here; the next attempt sets it as delegate again in
  // loginWithUserName.
  NRLogicService::shareService()->LoginManagerRemoveDelegate(self());
  NRTipsView::shareInstance()->hide();
  loginManagerShowAlertView(localizedInLoginForSetting("Login_error"), localizedInLoginForSetting(failureMessageKey(ret)),
                            localizedInLoginForSetting("Login_OK"));
}

// Lengths count UTF-16 units, as the range does, so a character outside the basic plane, such as
// most emoji, counts as two. Fields with other tags are not limited.
bool NRLoginForSettingViewController::shouldChangeCharactersInRange(pf::ui::TextField& field, pf::ui::TextRange16 range,
                                                                    const std::string& replacement) {
  std::size_t limit = 0;
  if (field.tag() == kPasswordFieldTag) limit = kPasswordLimit;
  else if (field.tag() == kAccountFieldTag) limit = kAccountLimit;
  else return true;
  // The text after the change: the replaced range goes, the replacement comes.
  const std::size_t present = pf::ui::utf16Length(field.text());
  // The range is cut to the text that exists, and the comparison keeps the unsigned subtraction
  // from wrapping: with 5 units present, a range at 3 of length 10 replaces 2, and one starting at
  // 5 or later replaces 0.
  const std::size_t replaced = std::min(range.length, present > range.location ? present - range.location : 0);
  const std::size_t after = present - replaced + pf::ui::utf16Length(replacement);
  // If the limit were 16 with 16 units present, replacing 3 units at 10 by 3 others would leave 16
  // and be allowed, while inserting one there would make 17 and be refused. A change starting at
  // 16 or later would be refused as well.
  return !(range.location > limit - 1 || after > limit);
}

bool NRLoginForSettingViewController::textFieldShouldReturn(pf::ui::TextField& field) {
  // The return key type, set per row in cellForRowAtIndexPath, decides: Next moves the focus to
  // the password field, Done starts the login just as the button does.
  if (field.returnKeyType() == pf::ui::ReturnKeyType::Next) {
    if (auto password = fieldOfRow(1, kPasswordFieldTag)) password->becomeFirstResponder();
  } else if (field.returnKeyType() == pf::ui::ReturnKeyType::Done) {
    startLogin();
  }
  return true;
}

// Asked while the field resigns: it lets the field go.
bool NRLoginForSettingViewController::textFieldShouldEndEditing(pf::ui::TextField&) { return true; }
