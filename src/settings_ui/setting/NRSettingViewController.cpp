/*
 * Runs the main settings table and the pages, alerts and sheets reached from it. rows() describes
 * the table by section and row; the tap handler, the sound switch and the version row find their
 * places by the same numbers. Child pages are kept in members because their Edit buttons act
 * through this screen. Alerts come back through clickedButtonAtIndex, which tells them apart by
 * tag. Handlers stored in buttons, the timer and the notification centre hold the screen weakly,
 * so that none of them keeps it alive.
 */
#include "settings_ui/NRSettingViewController.h"

#include "SettingNotKept.h"

#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRAccountManagePage.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/YLAccountControlProtocol.h"
#include "compose/NREditViewController.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Switch.h"
#include "settings_diagnostics/YLUserProfileManager.h"
#include "settings_ui/NRSettingFontAndPicViewController.h"
#include "settings_ui/NRSettingHelpViewController.h"
#include "settings_ui/NRSettingRemindAndPushViewController.h"
#include "settings_ui/NRSwitchTableViewCell.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Rect;
using pf::ui::IndexPath;

namespace {

using pf::core::localized;

constexpr const char* kSettingSwitchCellId = "kSettingSwitchCellId";

// Chooses how a cell is built: Switch takes a cell class of its own, Version adds the update
// state, Disclosure an arrow, and Plain none of these.
enum class RowKind { Disclosure, Plain, Switch, Version };

// The title is a key for localized(), not text to show; highlight decides whether a tap colours
// the row.
struct Row {
  const char* title;
  RowKind kind;
  bool highlight;
};

// The table by section and row.
const std::vector<std::vector<Row>>& rows() {
  // Positions count: didSelectRowAtIndexPath, switherValueDidChanged and versionUpdateNotify use
  // fixed section and row numbers. Moving the sound row away from section 1, row 0, or the version
  // row from section 3, row 2, means changing those places as well.
  static const std::vector<std::vector<Row>> table = {
      {{"setting_manage_account", RowKind::Disclosure, true}, {"setting_quit_account", RowKind::Plain, true}},
      {{"setting_sound", RowKind::Switch, false},
       {"setting_remind_push", RowKind::Disclosure, true},
       {"setting_fontsize_pic", RowKind::Disclosure, true}},
      {{"setting_draft", RowKind::Disclosure, true}, {"str_setting_clear", RowKind::Plain, true}},
      {{"setting_give_evaluation_appstore", RowKind::Plain, false},
       {"setting_feedback", RowKind::Plain, true},
       {"setting_versionUpdate_tag", RowKind::Version, true},
       {"setting_help", RowKind::Disclosure, true}},
  };
  return table;
}

using nrfacade::facade;

}  // namespace

std::shared_ptr<NRSettingViewController> NRSettingViewController::settingViewController() {
  auto screen = std::make_shared<NRSettingViewController>();
  // The observer is added here and not in the constructor, because a weak pointer can be taken
  // only once a shared_ptr owns the screen. A screen made directly with make_shared hears no
  // update notification.
  std::weak_ptr<NRSettingViewController> weak = screen;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      screen.get(), NRShellHooks::kCheckUpdateNotification, [weak](const pf::core::Notification& n) {
        if (auto s = weak.lock()) s->versionUpdateNotify(n);
      });
  return screen;
}

// Derives the section and row counts from rows(), so the table's shape has one source: the four
// sections get 2, 3, 2 and 4 entries, each holding its own row number.
NRSettingViewController::NRSettingViewController() {
  for (const auto& section : rows()) {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < section.size(); ++i) numbers.push_back(static_cast<int>(i));
    settingOptionArray_.push_back(std::move(numbers));
  }
}

NRSettingViewController::~NRSettingViewController() {
  // The observer was registered under this same address in settingViewController(), which is what
  // lets it be found again.
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  if (cleanTimer_) cleanTimer_->invalidate();
  // An alert still on screen, or a table held by others, must not call back into a destroyed
  // screen.
  if (alert_) alert_->setDelegate({});
  if (tableSettingView_) {
    tableSettingView_->setDataSource({});
    tableSettingView_->setDelegate({});
  }
}

std::shared_ptr<NRSettingViewController> NRSettingViewController::self() {
  // Needs a shared_ptr that owns the screen, so this must not be called from the constructor or
  // the destructor.
  return std::static_pointer_cast<NRSettingViewController>(shared_from_this());
}

void NRSettingViewController::installFinishButton() {
  auto finish = std::make_shared<pf::ui::BarButtonItem>(localized("setting_finish"), pf::ui::BarButtonItemStyle::Done);
  // The button belongs to this screen's navigation item, so a strong capture would make the screen
  // own itself.
  std::weak_ptr<NRSettingViewController> weak = self();
  finish->setTarget(weak_from_this(), [weak](pf::ui::BarButtonItem&) {
    if (auto s = weak.lock()) s->finishButtonAction();
  });
  navigationItem()->setLeftBarButtonItem(finish);
}

std::shared_ptr<pf::ui::NavigationController> NRSettingViewController::navigationWithSettingViewController() {
  // Puts the Finish button in place before wrapping, since the sheet opens with this screen as its
  // root. Every call makes a new navigation controller around the same screen.
  installFinishButton();
  auto nav = pf::ui::NavigationController::create(self());
  nav->setModalPresentationStyle(pf::ui::ModalPresentationStyle::FormSheet);
  return nav;
}

void NRSettingViewController::viewDidLoad() {
  setTitle(localized("setting_setting"));
  // A repeated call keeps the existing table, with its state and links, instead of laying a second
  // one over it.
  if (tableSettingView_) return;
  tableSettingView_ = std::make_shared<pf::ui::TableView>(Rect(0, 0, 540, view()->bounds().size.height - 10),
                                                          pf::ui::TableViewStyle::Grouped);
  tableSettingView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  tableSettingView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self()));
  tableSettingView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self()));
  view()->addSubview(tableSettingView_);
  // The strip below the table is the table's ground, not the page under the sheet.
  view()->setBackgroundColor(tableSettingView_->backgroundColor());
}

void NRSettingViewController::viewWillAppear(bool) {
  // Scrolls past the extra kOpeningOffset that heightForHeaderInSection adds to the first header.
  // This happens at each appearance, so coming back from a pushed page also returns the table to
  // its opening position.
  if (tableSettingView_) tableSettingView_->setContentOffset({0, kOpeningOffset}, false);
}

void NRSettingViewController::dismissScreen(bool animated) {
  // The sheet presented is the navigation controller around the screen.
  auto nav = navigationController();
  // Without a presented navigation controller the screen is dismissed itself, through the base
  // class by name.
  if (nav && nav->presentingViewController()) nav->dismissViewControllerAnimated(animated);
  else pf::ui::ViewController::dismissViewControllerAnimated(animated);
}

void NRSettingViewController::finishButtonAction() {
  // The sheet is told to close before the profile sync starts, so closing does not depend on how
  // the sync ends.
  dismissScreen(true);
  YLUserProfileManager::sharedInstance()->synchUserProfileWithServer(1);
}

// ---- table ----

long NRSettingViewController::numberOfSectionsInTableView(pf::ui::TableView&) {
  return static_cast<long>(settingOptionArray_.size());
}

long NRSettingViewController::numberOfRowsInSection(pf::ui::TableView&, long section) {
  // An unknown section has no rows; the test also keeps a negative number from turning into a huge
  // index in the cast.
  if (section < 0 || section >= static_cast<long>(settingOptionArray_.size())) return 0;
  return static_cast<long>(settingOptionArray_[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<pf::ui::TableViewCell> NRSettingViewController::cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                                                    const IndexPath& indexPath) {
  // at() throws on a position outside the table rather than reading past it; the counts given to
  // the table come from the same rows(), so they match.
  const Row& row = rows().at(static_cast<std::size_t>(indexPath.section)).at(static_cast<std::size_t>(indexPath.row));
  if (row.kind == RowKind::Switch) {
    // The switch starts from the stored sound setting, so a reload shows what the configuration
    // holds.
    return NRSwitchTableViewCell::dequeue(tableView, kSettingSwitchCellId, localized(row.title), 0,
                                          NRConfig::getSettingDataParameter(kSoundMask, false), self(),
                                          &NRSettingViewController::switherValueDidChanged);
  }
  auto cell = tableView.dequeueReusableCellWithIdentifier(kNormalCellId);
  if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Value1, kNormalCellId);
  // A reused cell may have served the version row, so its detail text and new-version mark are
  // cleared before the row is filled in.
  cell->detailTextLabel()->setText(std::string());
  cell->setAccessoryView(nullptr);
  cell->textLabel()->setText(localized(row.title));
  cell->setSelectionStyle(row.highlight ? pf::ui::TableViewCellSelectionStyle::Blue
                                        : pf::ui::TableViewCellSelectionStyle::None);
  cell->setAccessoryType(row.kind == RowKind::Disclosure ? pf::ui::TableViewCellAccessoryType::DisclosureIndicator
                                                         : pf::ui::TableViewCellAccessoryType::None);
  // Comes last because configVersionCell sets the detail text, accessory view and accessory type
  // itself and would otherwise be overwritten.
  if (row.kind == RowKind::Version) configVersionCell(*cell);
  return cell;
}

// Called both for a fresh cell and for one already on screen when an update check reports. It
// therefore clears both possible states first, so that the mark and the "latest" text do not stand
// together.
void NRSettingViewController::configVersionCell(pf::ui::TableViewCell& cell) const {
  cell.detailTextLabel()->setText(std::string());
  cell.setAccessoryView(nullptr);
  cell.setAccessoryType(pf::ui::TableViewCellAccessoryType::None);
  if (facade()->updateCheckManagerHasLatestVersion()) {
    auto mark = pf::gfx::imageNamed(kNewVersionMark);
    auto view = std::make_shared<pf::ui::ImageView>(mark);
    // If the image cannot be found, its size cannot be read, and the view keeps its initial frame.
    if (mark) view->setFrame(Rect(0, 0, mark->size().width, mark->size().height));
    cell.setAccessoryView(view);
  } else {
    cell.detailTextLabel()->setText(localized("setting_versionUpdate_latest"));
    cell.detailTextLabel()->setTextColor(pf::gfx::Color::whiteLevel(0.5));
  }
}

std::optional<double> NRSettingViewController::heightForHeaderInSection(pf::ui::TableView&, long section) {
  // No value leaves the other sections without a height from here. The first one gets
  // kOpeningOffset on top, which viewWillAppear scrolls away again: with an offset of 5, the
  // header is 5 taller and the table starts 5 further down.
  if (section != 0) return std::nullopt;
  // Between two groups stand a footer and a header of the grouped spacing.
  return 2 * pf::ui::TableView::kGroupedSpacing + kOpeningOffset;
}

// Section and row numbers here follow rows(). The sound row (section 1, row 0) has no branch,
// since its switch reports through switherValueDidChanged.
void NRSettingViewController::didSelectRowAtIndexPath(pf::ui::TableView& tableView, const IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, false);
  const auto section = indexPath.section;
  const auto row = indexPath.row;
  if (section == 0 && row == 0) {
    NRScreenRequest request;
    request.kind = NRScreenKind::AccountManage;
    accountPage_ = NRPageFactory::makeScreen(request);
    // The factory may return no page; setEditButtonFor dereferences its page, so the tap ends
    // here.
    if (!accountPage_) return;
    // The account page gets the same delegate as this screen, so account actions there reach the
    // same receiver as the quit alert.
    if (auto page = std::dynamic_pointer_cast<NRAccountManagePage>(accountPage_)) page->setDelegate(delegate_);
    setEditButtonFor(accountPage_, &NRSettingViewController::accountManageViewEditBtnAction, true);
    pushPage(accountPage_);
  } else if (section == 0 && row == 1) {
    // With more than one login stored, the question is worded differently and the alert carries
    // its own tag; both tags take the same path once answered.
    const bool many = NRConfig::createAllLoginUsers().size() > 1;
    showAlert("setting_quit", localized(many ? "setting_sure_to_quit_more" : "setting_sure_to_quit"), "setting_cancel",
              "setting_comfire", many ? kQuitManyTag : kQuitOneTag);
  } else if (section == 1 && row == 1) {
    pushPage_ = NRSettingRemindAndPushViewController::create();
    pushPage(pushPage_);
  } else if (section == 1 && row == 2) {
    pushPage(NRSettingFontAndPicViewController::create());
  } else if (section == 2 && row == 0) {
    draftPage_ = NRDraftManageViewController::draftManageViewController();
    // Makes this screen hear of chosen and deleted drafts, which didSelectedDraft and
    // didDeletedDraft then handle.
    draftPage_->setSelectorDelegate(std::static_pointer_cast<NRDraftManageSelectorDelegate>(self()));
    const auto& table = draftPage_->tableView();
    // Edit starts disabled when there are no drafts or no table yet; didDeletedDraft disables it
    // later when the last draft goes.
    setEditButtonFor(draftPage_, &NRSettingViewController::draftManageViewEditBtnAction,
                     table && table->numberOfRowsInSection(0) > 0);
    pushPage(draftPage_);
  } else if (section == 2 && row == 1) {
    showAlert("str_setting_clear_alert_title", std::string(), "setting_cancel", "setting_comfire", kClearCacheTag);
  } else if (section == 3 && row == 0) {
    openStorePage();
  } else if (section == 3 && row == 1) {
    // The sheet leaves without animation because the feedback editor is opened right after it.
    dismissScreen(false);
    NREditViewController::shareShowFeedbackEditViewController();
  } else if (section == 3 && row == 2) {
    // With no newer version known, the tap does nothing; the row already says that the version is
    // the latest.
    if (facade()->updateCheckManagerHasLatestVersion())
      showAlert("str_pelto_upgrade_tip", localized("str_check_has_new_version"), "str_emit", "str_check", kUpdateTag);
  } else if (section == 3 && row == 3) {
    auto help = std::make_shared<NRSettingHelpViewController>();
    pushPage(help);
  }
}

void NRSettingViewController::pushPage(const std::shared_ptr<pf::ui::ViewController>& page) {
  // Outside a navigation controller, or without a page, there is nothing to push.
  if (auto nav = navigationController(); nav && page) nav->pushViewController(page, true);
}

// Gives a child page an Edit button whose tap runs a method of this screen. The page must not be
// null, and the caller stores it in a member first, as the action looks it up there.
void NRSettingViewController::setEditButtonFor(const std::shared_ptr<pf::ui::ViewController>& page,
                                               void (NRSettingViewController::*action)(), bool enabled) {
  auto edit = std::make_shared<pf::ui::BarButtonItem>(localized("setting_edit"), pf::ui::BarButtonItemStyle::Done);
  std::weak_ptr<NRSettingViewController> weak = self();
  edit->setTarget(weak_from_this(), [weak, action](pf::ui::BarButtonItem&) {
    // If the settings screen is gone by the time of the tap, the button does nothing.
    if (auto s = weak.lock()) ((*s).*action)();
  });
  edit->setEnabled(enabled);
  page->navigationItem()->setRightBarButtonItem(edit);
}

namespace {

// Switches the table's editing and titles the page's right button after it.
void toggleEditing(pf::ui::ViewController& page, const std::shared_ptr<pf::ui::TableView>& table) {
  // The new state is the opposite of the table's present one, and the title names what the next
  // tap will do. Without a table the state counts as not editing, so the title goes back to Edit.
  const bool editing = table ? !table->isEditing() : false;
  if (table) table->setEditing(editing, true);
  if (auto button = page.navigationItem()->rightBarButtonItem())
    button->setTitle(localized(editing ? "setting_finish" : "setting_edit"));
}

}  // namespace

void NRSettingViewController::accountManageViewEditBtnAction() {
  if (!accountPage_) return;
  // The page is kept as a plain view controller, so its table is reached through a cast; if that
  // fails, toggleEditing gets null.
  auto page = std::dynamic_pointer_cast<NRAccountManagePage>(accountPage_);
  toggleEditing(*accountPage_, page ? page->tableAccountManageView() : nullptr);
}

void NRSettingViewController::draftManageViewEditBtnAction() {
  if (draftPage_) toggleEditing(*draftPage_, draftPage_->tableView());
}

void NRSettingViewController::openStorePage() const {
  // The address comes from the user defaults; if it is absent or the system cannot open it, the
  // tap has no effect.
  auto address = pf::core::UserDefaults::standardUserDefaults()->stringForKey(kStoreRatingUrlKey).value_or("");
  auto& app = pf::ui::Application::sharedApplication();
  if (!address.empty() && app.canOpenURL(address)) app.openURL(address);
}

// ---- switches and notifications ----

void NRSettingViewController::switherValueDidChanged(pf::ui::Control& sender) {
  auto* switcher = dynamic_cast<pf::ui::Switch*>(&sender);
  if (!switcher || !tableSettingView_) return;
  auto cell = tableSettingView_->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 1));
  auto switchCell = std::dynamic_pointer_cast<NRSwitchTableViewCell>(cell);
  // Accepts the event from the switch now shown in section 1, row 0 and from no other, so a switch
  // left in a discarded cell cannot change the setting.
  if (!switchCell || switchCell->switcher().get() != switcher) return;
  // The result tells whether the value was saved. The notification is posted in either case,
  // because listeners need the new state for this run too.
  const bool kept = NRConfig::setSettingDataParameter(kSoundMask, switcher->isOn(), false);
  pf::core::NotificationCenter::defaultCenter().post(kSoundNotification);
  // The switch holds for this run; the user learns the next start will not
  // remember it (and that the disk is full when that is why).
  if (!kept) settings_ui::tellSettingNotKept("setting_sound_save_fail", NRConfig::lastSaveError());
}

void NRSettingViewController::versionUpdateNotify(const pf::core::Notification&) {
  // The observer is active from creation, so a notification can arrive before the view has loaded.
  if (!tableSettingView_) return;
  // If the table has no cell for the row at this moment, nothing is lost: cellForRowAtIndexPath
  // asks for the update state when it builds one.
  if (auto cell = tableSettingView_->cellForRowAtIndexPath(IndexPath::indexPathForRow(2, 3))) {
    configVersionCell(*cell);
    cell->setNeedsLayout();
  }
}

// ---- alerts ----

void NRSettingViewController::showAlert(const char* title, const std::string& message, const char* cancel,
                                        const char* other, long tag) {
  // One alert is tracked at a time; an earlier one loses its delegate, so a late answer to it is
  // not taken for an answer to the new one.
  if (alert_) alert_->setDelegate({});
  alert_ = std::make_shared<pf::ui::AlertView>(localized(title), message, self(), localized(cancel),
                                               std::vector<std::string>{localized(other)});
  // The tag is how clickedButtonAtIndex learns which question was asked, so it is set before the
  // alert is shown.
  alert_->setTag(tag);
  alert_->show();
}

void NRSettingViewController::clickedButtonAtIndex(pf::ui::AlertView& alert, long index) {
  // An answer from an alert that has been replaced is ignored.
  if (alert_.get() != &alert) return;
  // Empties alert_ so that the actions below may show another alert, while the local pointer keeps
  // this one alive: the reference is still read for its button index and tag.
  auto keep = std::move(alert_);
  const bool cancelled = index == alert.cancelButtonIndex();
  switch (alert.tag()) {
    case kQuitManyTag:
    case kQuitOneTag:
      if (cancelled) {
        const auto quitRow = IndexPath::indexPathForRow(1, 0);
        // Takes the highlight off the quit row if it is still the selected one.
        if (tableSettingView_ && tableSettingView_->indexPathForSelectedRow() == quitRow)
          tableSettingView_->deselectRowAtIndexPath(quitRow, true);
        return;
      }
      // The delegate is told to log out before the sheet is dismissed; without a delegate the
      // sheet just closes.
      if (auto d = delegate()) d->accountControlShouldLogOutAccount();
      dismissScreen(true);
      return;
    case kClearCacheTag:
      if (cancelled) return;
      NRTipsView::shareInstance()->showTips(localized("str_setting_now_clean_cache"), kCleanTipDuration, true);
      if (auto images = NRImagesManagerV2::sharedInstance()) images->cleanAllCache();
      // The finished tip comes a second later, whether or not the deletion is done.
      if (cleanTimer_) cleanTimer_->invalidate();
      {
        std::weak_ptr<NRSettingViewController> weak = self();
        // Confirming twice within the delay cancels the first timer, so the finished tip comes
        // once, counted from the last confirmation. The member keeps the timer for the destructor
        // to stop.
        cleanTimer_ = pf::core::Timer::scheduled(kCleanFinishDelay, false, [weak](pf::core::Timer&) {
          if (auto s = weak.lock()) s->cleanFinish();
        });
      }
      return;
    case kUpdateTag:
      if (cancelled) return;
      // An empty address means there is no update page to open.
      if (auto url = facade()->updateCheckManagerUpdateUrl(); !url.empty()) pf::ui::Application::sharedApplication().openURL(url);
      return;
    default: return;
  }
}

void NRSettingViewController::cleanFinish() {
  // The timer fires once and is spent, so it is released before the tip is shown.
  cleanTimer_.reset();
  NRTipsView::shareInstance()->showFinishTips(localized("str_setting_clean_cache_complete"), 1, false);
}

// ---- drafts ----

void NRSettingViewController::didSelectedDraft(const std::shared_ptr<NRDraftType>& draft) {
  // The settings leave at once, without animation, so that the editor for the chosen draft does
  // not open over a closing sheet.
  dismissScreen(false);
  NREditViewController::shareShowEditViewController(draft);
}

void NRSettingViewController::didDeletedDraft(const std::shared_ptr<NRDraftType>&) {
  if (!draftPage_ || !draftPage_->tableView()) return;
  // Asks the table for its count after the deletion: once it reaches 0 there is nothing left to
  // edit, and the button set by setEditButtonFor is disabled.
  if (draftPage_->tableView()->numberOfRowsInSection(0) == 0)
    if (auto button = draftPage_->navigationItem()->rightBarButtonItem()) button->setEnabled(false);
}
