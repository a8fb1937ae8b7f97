/*
 * Lets the user pick accounts from a list and gathers the picks in userSelectedArray_. The list
 * runs inside a nested navigation controller, nc_, onto which searchFromNetwork pushes a result
 * page. Both pages report back to this controller as their delegate. While at least one account is
 * picked, a strip with the picks stands to the left of the list, and the selector delegate is told
 * the new total size whenever the strip comes or goes. okButtonClickedEvent finally hands the
 * picked ids to that delegate.
 */
#include "compose/NRAtSelectedViewController.h"

#include "ComposeSupport.h"
#include "foundation/AccountRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/ui/NavigationController.h"
#include "storage/NRPersonSimpleInfo.h"

using pf::gfx::Rect;

namespace {
// A null on either side never matches, not even another null, so lookups and removals with a null
// account find nothing.
bool sameAccount(const NRAccountRef& a, const NRAccountRef& b) {
  // Exact comparison: ids that differ in letter case are two accounts.
  return a && b && a->accountId() == b->accountId();
}
}  // namespace

std::shared_ptr<NRAtSelectedViewController> NRAtSelectedViewController::atSelectedViewController() {
  return std::make_shared<NRAtSelectedViewController>();
}

NRAtSelectedViewController::NRAtSelectedViewController() { userSelectedArray_.reserve(10); }
NRAtSelectedViewController::~NRAtSelectedViewController() = default;

// New picks go to the front: picking A, B, C stores C, B, A. okButtonClickedEvent relies on this
// when it walks the array backwards.
void NRAtSelectedViewController::addSelectedAccount(const NRAccountRef& account, std::vector<NRAccountRef>& array) {
  if (account) array.insert(array.begin(), account);
}

void NRAtSelectedViewController::removeSelectedAccout(const NRAccountRef& account, std::vector<NRAccountRef>& array) {
  // Drops every entry with the same id, not just the first, and compares ids rather than pointers,
  // so a different record of the same account removes it too.
  std::erase_if(array, [&](const NRAccountRef& r) { return sameAccount(r, account); });
}

bool NRAtSelectedViewController::isExist(const NRAccountRef& account, const std::vector<NRAccountRef>& array) {
  for (auto& r : array)
    if (sameAccount(r, account)) return true;
  return false;
}

void NRAtSelectedViewController::viewDidLoad() {
  view()->setBackgroundColor(compose::rgb(kBackgroundColour));
  auto list = NRAtListViewController::init();
  // shared_from_this needs a shared owner, which atSelectedViewController provides; a controller
  // built on the stack would fail here.
  auto self = std::static_pointer_cast<NRAtSelectedViewController>(shared_from_this());
  list->setDelegate(std::static_pointer_cast<NRAtListViewControllerDelegate>(self));
  nc_ = pf::ui::NavigationController::create(list);
  nc_->view()->setFrame(Rect(0, 0, kListWidth, view()->bounds().size.height));
  view()->addSubview(nc_->view());
  nc_->setNavigationBarHidden(true, false);
}

void NRAtSelectedViewController::viewWillAppear(bool animated) {
  pf::ui::ViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void NRAtSelectedViewController::viewDidLayoutSubviews() {
  // The chooser's frame changed: the list keeps its place beside the strip.
  if (!nc_) return;
  const auto b = view()->bounds();
  if (selectedShowView_) {
    nc_->view()->setFrame(Rect(kStripWidth + kGap, 0, b.size.width - kStripWidth - kGap, b.size.height));
    // Only the height follows the new bounds; the strip keeps its position and width.
    const Rect s = selectedShowView_->frame();
    selectedShowView_->setFrame(Rect(s.origin.x, s.origin.y, s.size.width, b.size.height));
  } else {
    nc_->view()->setFrame(Rect(0, 0, b.size.width, b.size.height));
  }
}

// Reads selectedShowView_ to choose the offset, so call it after the strip was added or reset,
// never before. Only x changes here; the width is set in viewDidLayoutSubviews.
void NRAtSelectedViewController::relayoutForSelectedView() {
  Rect f = nc_->view()->frame();
  f.origin.x = selectedShowView_ ? kStripWidth + kGap : 0;
  nc_->view()->setFrame(f);
}

void NRAtSelectedViewController::addSelectedShowView() {
  selectedShowView_ = NRAtListSelectedShowView::initWithFrame(Rect(0, 0, kStripWidth, view()->bounds().size.height));
  selectedShowView_->setDelegate(
      std::static_pointer_cast<NRAtListSelectedShowViewDelegate>(std::static_pointer_cast<NRAtSelectedViewController>(shared_from_this())));
  view()->addSubview(selectedShowView_);
  view()->sendSubviewToBack(selectedShowView_);
}

void NRAtSelectedViewController::removeSelectedShowView() {
  if (selectedShowView_) selectedShowView_->removeFromSuperview();
  // The empty pointer is what tells the layout methods that the strip is gone.
  selectedShowView_.reset();
}

// The cast picks the page type on top, so the marks in the visible rows follow a pick cancelled
// elsewhere, for example in the strip.
void NRAtSelectedViewController::reloadDataForNavicatonController() {
  if (!nc_) return;
  auto top = nc_->visibleViewController();
  if (auto list = std::dynamic_pointer_cast<NRAtListViewController>(top)) list->reloadData();
  if (auto results = std::dynamic_pointer_cast<NRAtlistSearchResultViewController>(top)) results->reloadData();
}

bool NRAtSelectedViewController::userIsSelectedAccout(const NRAccountRef& account) {
  return isExist(account, userSelectedArray_);
}

void NRAtSelectedViewController::userSelectedWithAccount(const NRAccountRef& account) {
  if (!account) return;
  // The test must come before the insertion: only the change from no picks to one opens the strip
  // and reports the wider size.
  if (userSelectedArray_.empty()) {
    addSelectedShowView();
    relayoutForSelectedView();
    if (auto d = selectorDelegate())
      d->atSelectedViewControllerRelayut({kStripWidth + kListWidth + kGap, view()->bounds().size.height});
  }
  addSelectedAccount(account, userSelectedArray_);
  if (selectedShowView_) selectedShowView_->reloadData();
}

void NRAtSelectedViewController::userCancelSelectedWithAccout(const NRAccountRef& account) {
  removeSelectedAccout(account, userSelectedArray_);
  // The strip is reloaded while it still exists; it is taken away below once the last pick is
  // gone.
  if (selectedShowView_) selectedShowView_->reloadData();
  reloadDataForNavicatonController();
  // The check for the strip keeps a cancel with nothing picked from reporting the narrow size
  // again.
  if (userSelectedArray_.empty() && selectedShowView_) {
    removeSelectedShowView();
    relayoutForSelectedView();
    if (auto d = selectorDelegate()) d->atSelectedViewControllerRelayut({kListWidth, view()->bounds().size.height});
  }
}

void NRAtSelectedViewController::searchFromNetwork(const std::string& text) {
  const auto f = nc_->view()->frame();
  auto results = NRAtlistSearchResultViewController::initWithFrame(Rect(0, 0, f.size.width, f.size.height), text);
  // initWithFrame has already started the search by now; until this line the page has no delegate
  // and treats no account as picked.
  results->setDelegate(std::static_pointer_cast<NRAtlistSearchResultViewDelegate>(
      std::static_pointer_cast<NRAtSelectedViewController>(shared_from_this())));
  nc_->pushViewController(results, true);
  // The bar was hidden for the list; the pushed page has a title and needs a way back.
  nc_->setNavigationBarHidden(false, true);
}

void NRAtSelectedViewController::userSearchBarTextWillEndEditing() {
  if (auto d = selectorDelegate()) d->userSearchBarTextWillEndEditing();
}

void NRAtSelectedViewController::userSearchBarTextDidEndEditing(pf::ui::SearchBar& bar) {
  if (auto d = selectorDelegate()) d->userSearchBarTextDidEndEditing(bar);
}

void NRAtSelectedViewController::okButtonClickedEvent() {
  auto d = selectorDelegate();
  if (!d) return;
  std::vector<std::string> ids;
  auto service = NRLogicService::shareService();
  // Backwards through a newest-first array gives the order of picking, so stored C, B, A is sent
  // as A, B, C and the latest pick is also the last one added to the recent contacts.
  for (auto it = userSelectedArray_.rbegin(); it != userSelectedArray_.rend(); ++it) {
    const auto& r = *it;
    // A missing id becomes an empty string, so the result still has one entry per pick.
    ids.push_back(r->accountId().value_or(""));
    auto person = std::make_shared<NRPersonSimpleInfo>();
    person->setAccountId(r->accountId());
    person->setFaceUrl(r->faceUrl());
    person->setNickName(r->nickName());
    person->setIsVIP(r->isVIP());
    service->idolsManagerAddRecentContact(person);
  }
  d->userDidSelectedWithAccountArray(ids);
}
