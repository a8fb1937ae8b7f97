#include "settings_ui/NRTimeSettingView.h"

#include "pf/core/Format.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/NavigationBar.h"

using pf::gfx::Rect;

std::shared_ptr<NRTimeSettingView> NRTimeSettingView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRTimeSettingView>(frame);
  view->build();
  return view;
}

NRTimeSettingView::NRTimeSettingView(const Rect& frame) : pf::ui::View(frame) {}

NRTimeSettingView::~NRTimeSettingView() = default;

void NRTimeSettingView::build() {
  const double width = bounds().size.width;
  addtionalToolbar_ = std::make_shared<pf::ui::Toolbar>(Rect(0, 0, width, kToolbarHeight));
  addtionalToolbar_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  addtionalToolbar_->setItems({std::make_shared<pf::ui::BarButtonItem>(pf::ui::BarButtonSystemItem::FlexibleSpace),
                               std::make_shared<pf::ui::BarButtonItem>(pf::ui::BarButtonSystemItem::Done)});
  addSubview(addtionalToolbar_);

  startEndTimePicker_ = std::make_shared<pf::ui::PickerView>(Rect(0, kToolbarHeight, width, kPickerHeight));
  startEndTimePicker_->setShowsSelectionIndicator(true);
  auto self = std::static_pointer_cast<NRTimeSettingView>(shared_from_this());
  startEndTimePicker_->setDataSource(std::static_pointer_cast<pf::ui::PickerViewDataSource>(self));
  startEndTimePicker_->setDelegate(std::static_pointer_cast<pf::ui::PickerViewDelegate>(self));
  addSubview(startEndTimePicker_);
}

void NRTimeSettingView::setToolbarDoneButton(std::weak_ptr<const void> owner, std::function<void()> action) {
  auto done = std::make_shared<pf::ui::BarButtonItem>(pf::ui::BarButtonSystemItem::Done);
  done->setTarget(std::move(owner), [action = std::move(action)](pf::ui::BarButtonItem&) {
    if (action) action();
  });
  auto items = addtionalToolbar_->items();
  if (items.size() >= 2) {
    items[1] = done;
  } else {
    items.push_back(done);
  }
  addtionalToolbar_->setItems(items);
}

long NRTimeSettingView::numberOfComponentsInPickerView(pf::ui::PickerView&) { return 2; }

long NRTimeSettingView::numberOfRowsInComponent(pf::ui::PickerView&, long) { return kHours; }

std::optional<std::string> NRTimeSettingView::titleForRow(pf::ui::PickerView&, long row, long component) {
  return pf::core::format("%02d:00", row + component);
}

void NRTimeSettingView::didSelectRow(pf::ui::PickerView& picker, long row, long component) {
  const long start = picker.selectedRowInComponent(0);
  const long end = picker.selectedRowInComponent(1);
  if (start != end + 1) return;  // start and end hours differ
  if (component == 1) {
    picker.selectRow(row, 0, true);  // start = end - 1
  } else {
    picker.selectRow(row, 1, true);  // end = start + 1
  }
}
