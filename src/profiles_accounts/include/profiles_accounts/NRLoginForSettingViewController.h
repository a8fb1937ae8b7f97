#pragma once
// The form that adds an account from the account management page: a
// grouped table with the account field (tag 889) and the password field
// (tag 888), a finish button that logs in through the login manager, the
// picture verification code when the server asks for it, and the error texts
// of a failed login. A successful login closes the settings sheet; the
// application delegate finishes the account change. The password lives only
// in its field. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_shell_ui/NRVerifyView.h"
#include "logic/NRLoginManagerProtocol.h"
#include "pf/ui/TableViewController.h"
#include "pf/ui/TextField.h"

class NRLoginForSettingViewController : public pf::ui::TableViewController,
                                        public pf::ui::TextFieldDelegate,
                                        public NRLoginManagerDelegate,
                                        public NRVerifyViewDelegate {
 public:
  static constexpr long kAccountFieldTag = 889;
  static constexpr long kPasswordFieldTag = 888;
  static constexpr long kLabelTag = 999;
  static constexpr std::size_t kPasswordLimit = 16;
  static constexpr std::size_t kAccountLimit = 50;

  static std::shared_ptr<NRLoginForSettingViewController> create();
  NRLoginForSettingViewController();  // use create
  ~NRLoginForSettingViewController() override;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override { return section == 0 ? 2 : 0; }
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) override {}

  void editBtnAction();
  void startLogin();
  // True when the login was sent, false when an alert was shown instead.
  bool loginWithUserName(const std::optional<std::string>& account, const std::optional<std::string>& password);
  static std::shared_ptr<pf::ui::View> getViewFormSubviewArray(const std::vector<std::shared_ptr<pf::ui::View>>& views,
                                                               long tag);
  // The field of a row (null while its cell is not on screen).
  std::shared_ptr<pf::ui::TextField> fieldOfRow(long row, long tag);

  void loginManagerShowTipsView(const std::string& text);
  void loginManagerShowAlertView(const std::string& title, const std::string& message, const std::string& button);

  void loginManagerLoginDidSuccess() override;
  void loginManagerLoginNeedVerify(const std::shared_ptr<NRLoginResponse>& response) override;
  void loginManagerLoginDidCommonError(std::int32_t commonErrorType) override;
  void loginManagerLoginDidFailed(std::int32_t ret, std::int32_t regionError) override;
  void loginManagerLoginRetInvalidParameter() override;

  void verifySuccess() override;
  void cancelVerify() override;

  bool shouldChangeCharactersInRange(pf::ui::TextField& field, pf::ui::TextRange16 range,
                                     const std::string& replacement) override;
  bool textFieldShouldReturn(pf::ui::TextField& field) override;
  bool textFieldShouldEndEditing(pf::ui::TextField& field) override;

  // The message key of a refused login's server code.
  static const char* failureMessageKey(std::int32_t ret);
  const std::shared_ptr<NRVerifyView>& verifyView() const { return verifyView_; }

 private:
  std::shared_ptr<NRLoginForSettingViewController> self();
  void configureNavigationItem();
  void closeVerifyView();
  void dismissSettings();
  void showGenericFailure();

  std::shared_ptr<NRVerifyView> verifyView_;
};
