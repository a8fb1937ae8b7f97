/*
 * Lists three help entries: the user guide, the official account and the about page. The last two
 * are pushed onto the navigation controller, while the guide is shown by the root page beneath the
 * settings, which has to be found first. Row numbers tie the titles, the cell styles and the
 * actions together.
 */
#include "settings_ui/NRSettingHelpViewController.h"

#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "pf/core/Bundle.h"
#include "pf/ui/Application.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "settings_ui/NRAboutViewController.h"

using pf::gfx::Rect;

namespace {

using pf::core::localized;

// Indexed by row; didSelectRowAtIndexPath tests the same numbers, so a new order here needs the
// same change there.
constexpr const char* kHelpTitles[] = {"setting_guide", "setting_OfficialPelTo", "setting_about"};

// The root page under the settings: the application delegate's, else the one
// that presents the settings.
std::shared_ptr<NRMajorViewController> rootPage(pf::ui::ViewController& page) {
  // The cast gives null when the delegate is of another class, and the search goes on with the
  // presenting page.
  if (auto app = std::dynamic_pointer_cast<PelToAppDelegate>(pf::ui::Application::sharedApplication().delegate()))
    if (app->majorViewController()) return app->majorViewController();
  auto nav = page.navigationController();
  // The settings may be shown without a navigation controller, or not be presented at all. The
  // casts below accept a null pointer and give null, so no further test is needed.
  auto presenting = nav ? nav->presentingViewController() : nullptr;
  if (auto major = std::dynamic_pointer_cast<NRMajorViewController>(presenting)) return major;
  // The presenter may also be a navigation controller with the root page somewhere in its stack;
  // the first match from the bottom is taken.
  if (auto root = std::dynamic_pointer_cast<pf::ui::NavigationController>(presenting))
    for (const auto& vc : root->viewControllers())
      if (auto major = std::dynamic_pointer_cast<NRMajorViewController>(vc)) return major;
  return nullptr;
}

}  // namespace

NRSettingHelpViewController::NRSettingHelpViewController() { setTitle(localized("setting_help")); }

NRSettingHelpViewController::~NRSettingHelpViewController() {
  // The table exists once the view has loaded; it may be held elsewhere for longer than the
  // screen, so it must not keep these links.
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

void NRSettingHelpViewController::viewDidLoad() {
  // The table ends 10 points above the view's lower edge: a view 600 high gets a table of 590. The
  // flexible height keeps that gap when the view is resized.
  tableView_ = std::make_shared<pf::ui::TableView>(Rect(0, 0, 540, view()->bounds().size.height - 10),
                                                   pf::ui::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<NRSettingHelpViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(tableView_);
  // The strip below the table is the table's ground, not the page under the sheet.
  view()->setBackgroundColor(tableView_->backgroundColor());
}

long NRSettingHelpViewController::numberOfRowsInSection(pf::ui::TableView&, long) { return 3; }

std::shared_ptr<pf::ui::TableViewCell> NRSettingHelpViewController::cellForRowAtIndexPath(
    pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kNormalCellId);
  if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, kNormalCellId);
  // A row outside the three titles falls back to 0 instead of reading past the array.
  const auto row = indexPath.row >= 0 && indexPath.row < 3 ? indexPath.row : 0;
  cell->textLabel()->setText(localized(kHelpTitles[row]));
  // Row 0 opens no page in this stack, so it gets neither the highlight nor the arrow of the other
  // two.
  cell->setSelectionStyle(row == 0 ? pf::ui::TableViewCellSelectionStyle::None : pf::ui::TableViewCellSelectionStyle::Blue);
  cell->setAccessoryType(row == 0 ? pf::ui::TableViewCellAccessoryType::None
                                  : pf::ui::TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

void NRSettingHelpViewController::didSelectRowAtIndexPath(pf::ui::TableView& tableView,
                                                          const pf::ui::IndexPath& indexPath) {
  auto nav = navigationController();
  // Leaves before the deselect at the end; the guide row has selection style None, so no highlight
  // remains.
  if (indexPath.row == 0) {
    showUserGuide();
    return;
  }
  std::shared_ptr<pf::ui::ViewController> page;
  if (indexPath.row == 1) {
    // The account page comes from the page factory by kind, so this screen does not need to know
    // its class.
    NRScreenRequest request;
    request.kind = NRScreenKind::OfficialAccount;
    page = NRPageFactory::makeScreen(request);
  } else if (indexPath.row == 2) {
    page = std::make_shared<NRAboutViewController>();
  }
  // Page is null for an unknown row or when the factory makes none, and then the tap just ends
  // with the deselect.
  if (nav && page) nav->pushViewController(page, true);
  tableView.deselectRowAtIndexPath(indexPath, true);
}

void NRSettingHelpViewController::showUserGuide() {
  // The root page closes the settings it presents and presents the guide.
  if (auto major = rootPage(*this)) major->alwaysShowUserGuide();
}
