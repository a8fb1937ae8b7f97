// Bar-button and navigation items.
#include "pf/ui/BarItems.h"

#include "pf/core/Bundle.h"
#include "pf/ui/View.h"

namespace pf::ui {

namespace {
const char* systemTitle(BarButtonSystemItem s) {
  switch (s) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Add: return "+";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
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
  auto keep = shared_from_this();
  if (owned_) {
    auto owner = owner_.lock();
    if (!owner) return;
    auto action = action_;
    action(*this);
  } else {
    auto action = action_;
    action(*this);
  }
}

NavigationItem::NavigationItem(std::string title) : title_(std::move(title)) {}
NavigationItem::~NavigationItem() = default;

}  // namespace pf::ui
