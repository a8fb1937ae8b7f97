#pragma once
// The search page (left side, page type 5). At rest: the search strip (a
// field, the keep-keyword button, the keyword/topic switch) over the area
// below it. While the field is edited: a head with the three result types
// and Cancel, and the result area (history or results). The keep button
// keeps or un-keeps the typed word; its kept look changes only when the
// server accepted. Main thread only.

#include <memory>
#include <string>

#include "app_shell/NRContainerView.h"
#include "discovery_ui/NRSearchTabBar.h"
#include "logic/NRSearchRecordProtocols.h"
#include "pf/ui/TextField.h"

namespace pf::ui {
class Button;
class Control;
class GestureRecognizer;
class ImageView;
class TapGestureRecognizer;
}  // namespace pf::ui
class NRSearchMainController;
class NRSubscribeViewController;

class NRSearchViewController : public NRContainerView,
                               public pf::ui::TextFieldDelegate,
                               public NRSearchTabBarDelegate,
                               public NRKeepSearchRecordManagerDelegate {
 public:
  static constexpr const char* kKeywordSubscribeResultNotification = "kNotificationKeywordSubscribeResult";
  static constexpr const char* kKeywordKey = "KeywordSubscribeNSStringKey";
  static constexpr const char* kKeptKey = "KeywordSubscribeBoolKey";

  static std::shared_ptr<NRSearchViewController> initWithFrame(const pf::gfx::Rect& frame, std::int32_t type,
                                                                const std::shared_ptr<NRContainerViewDelegate>& delegate);
  using NRContainerView::NRContainerView;
  ~NRSearchViewController() override;

  const std::shared_ptr<pf::ui::TextField>& searchField() const { return searchField_; }
  const std::shared_ptr<pf::ui::Button>& subscribeButton() const { return scribeBtn_; }
  const std::shared_ptr<NRSearchTabBar>& tabBar() const { return tabBar_; }
  const std::shared_ptr<pf::ui::View>& headView() const { return headView_; }
  const std::shared_ptr<pf::ui::ImageView>& fieldBackground() const { return fieldBgView_; }
  const std::shared_ptr<pf::ui::View>& resultTypeHead() const { return doSearchHeadView_; }
  const std::shared_ptr<NRSearchMainController>& mainController() const { return mainController_; }
  std::shared_ptr<pf::ui::Button> resultTypeButton(int type) const;
  const std::shared_ptr<pf::ui::Button>& cancelButton() const { return cancelBtn_; }
  const std::shared_ptr<NRSubscribeViewController>& subscribeView() const { return subcribeView_; }
  bool isSubscribeOrCancel() const { return isSubscribeOrCancel_; }
  bool isSearching() const { return doSearchHeadView_ != nullptr; }

  void startRefresh() override;
  // The page brought to the front again: the subscriptions show what the
  // service keeps now (changed, perhaps, in another client of the account).
  void viewWillLoad() override;
  void willRotateToInterfaceOrientation(int orientation) override;

  void scribeBtnPressed(pf::ui::Control& sender);
  void cancelBtnPressed(pf::ui::Control& sender);
  void resultTypePressed(pf::ui::Control& sender);
  // A tap on the field background starts editing.
  void makeSearchTextFieldBecomeFirstRespender(pf::ui::GestureRecognizer& g);

  bool textFieldShouldBeginEditing(pf::ui::TextField& field) override;
  bool textFieldShouldReturn(pf::ui::TextField& field) override;
  void tabDidChanged(NRSearchTabBar& bar, long tag) override;
  void keepSearchRecordManagerOperationSucceed() override;
  void keepSearchRecordManagerOperationFailed(std::int32_t code) override;

 private:
  void build();
  void createDoSearchHeadView();
  void searchTextDidChanged();
  void changeSubcribBtnByType(bool kept);
  void hideKeyboard();
  double pageHeight(int orientation) const;

  std::shared_ptr<NRSubscribeViewController> subcribeView_;
  std::shared_ptr<pf::ui::View> stripView_;
  std::shared_ptr<pf::ui::View> headView_;
  std::shared_ptr<pf::ui::ImageView> fieldBgView_;
  std::shared_ptr<pf::ui::TapGestureRecognizer> fieldTap_;
  std::shared_ptr<pf::ui::TextField> searchField_;
  std::shared_ptr<pf::ui::Button> scribeBtn_;
  std::shared_ptr<NRSearchTabBar> tabBar_;
  std::shared_ptr<pf::ui::View> doSearchHeadView_;
  std::shared_ptr<pf::ui::Button> typeBtns_[3];
  std::shared_ptr<pf::ui::Button> cancelBtn_;
  std::shared_ptr<NRSearchMainController> mainController_;
  bool isSubscribeOrCancel_ = false;
  // The kept state a request would give, applied when it succeeds.
  bool pendingKept_ = false;
  bool requestPending_ = false;
  // Shown once already (the first showing follows the build, which loads).
  bool shownBefore_ = false;
};
