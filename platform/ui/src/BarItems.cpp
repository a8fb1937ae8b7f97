// Bar-button and navigation items.
#include "pf/ui/BarItems.h"

#include "pf/core/Bundle.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/View.h"

namespace pf::ui {

namespace {
// Holds the state behind bar buttons and navigation items, and passes taps and changes on. A
// button item stores its content and one action, which perform() runs when its button is tapped.
// The setters of a navigation item compare first and call changed() only for a different value;
// changed() then refreshes the bars registered through addShowingBar(). Those bars are held
// weakly, so an item never keeps a bar alive.
const char* systemTitle(BarButtonSystemItem s) {
  switch (s) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Add: return "+";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
    // Kinds without a word, the flexible and fixed spaces among them, give null, and the
    // constructor then leaves title_ unset.
    default: return nullptr;
  }
}
}  // namespace

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style) : title_(std::move(title)), style_(style) {}
BarButtonItem::BarButtonItem(std::shared_ptr<const pf::gfx::Image> image, BarButtonItemStyle style)
    : image_(std::move(image)), style_(style) {}
BarButtonItem::BarButtonItem(BarButtonSystemItem system) : style_(BarButtonItemStyle::Bordered), system_(system) {
  // The toolkit's own words come from the program's string table under their
  // English text, which stays where the table has no entry.
  if (auto t = systemTitle(system)) title_ = pf::core::Bundle::mainBundle()->localizedStringForKey(t, t);
  if (system == BarButtonSystemItem::Done) style_ = BarButtonItemStyle::Done;
}
BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}
BarButtonItem::~BarButtonItem() = default;

void BarButtonItem::setTarget(std::weak_ptr<const void> owner, Action action) {
  // Lets perform() tell an owner that has died from an action that never had one, since the weak
  // pointer locks to null in both cases.
  owned_ = true;
  owner_ = std::move(owner);
  action_ = std::move(action);
}

void BarButtonItem::setAction(Action action) {
  owned_ = false;
  owner_.reset();
  action_ = std::move(action);
}

void BarButtonItem::perform() {
  if (!enabled_ || !action_) return;
  // The action may replace the bar's items and so drop the last outside reference to this one. The
  // item must be owned by a shared_ptr here, or shared_from_this() throws.
  auto keep = shared_from_this();
  if (owned_) {
    auto owner = owner_.lock();
    if (!owner) return;
    // Runs a copy, because the action may call setAction() or setTarget() on this item and so
    // replace the function being executed.
    auto action = action_;
    action(*this);
  } else {
    auto action = action_;
    action(*this);
  }
}

NavigationItem::NavigationItem(std::string title) : title_(std::move(title)) {}
NavigationItem::~NavigationItem() = default;

void NavigationItem::setTitle(std::string t) {
  if (t == title_) return;
  title_ = std::move(t);
  changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> v) {
  if (v == titleView_) return;
  titleView_ = std::move(v);
  changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> i) {
  if (i == left_) return;
  left_ = std::move(i);
  changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> i) {
  if (i == right_) return;
  right_ = std::move(i);
  changed();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> i) {
  if (i == back_) return;
  back_ = std::move(i);
  changed();
}

void NavigationItem::setHidesBackButton(bool v) {
  if (v == hidesBack_) return;
  hidesBack_ = v;
  changed();
}

void NavigationItem::addShowingBar(const std::weak_ptr<View>& bar) {
  // Bars that have died are dropped on each call, and a bar already listed is not added twice, so
  // repeated refreshes do not make the list grow.
  std::erase_if(bars_, [](const std::weak_ptr<View>& b) { return b.expired(); });
  auto shown = bar.lock();
  for (auto& b : bars_)
    if (b.lock() == shown) return;
  if (shown) bars_.push_back(bar);
}

// Each bar that still shows the item on top or below the top rebuilds its
// views (a bar that has moved on forgets the item).
void NavigationItem::changed() {
  // The setters also work on an item that no shared_ptr owns yet, where shared_from_this() would
  // throw.
  auto keep = weak_from_this().expired() ? nullptr : shared_from_this();
  // Walks a copy, because refresh() calls addShowingBar(), which erases from and appends to bars_.
  for (auto& b : std::vector<std::weak_ptr<View>>(bars_)) {
    auto bar = std::dynamic_pointer_cast<NavigationBar>(b.lock());
    if (bar && (bar->topItem().get() == this || bar->backItem().get() == this)) bar->refresh();
  }
  std::erase_if(bars_, [this](const std::weak_ptr<View>& b) {
    auto bar = std::dynamic_pointer_cast<NavigationBar>(b.lock());
    return !bar || (bar->topItem().get() != this && bar->backItem().get() != this);
  });
}

}  // namespace pf::ui
