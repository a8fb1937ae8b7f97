/*
 * Shows a sheet with a Done toolbar above a two-wheel picker for the start and end hour of the
 * push period. slideUpOver creates it, fills the wheels from the stored push values and moves it
 * into the host; storeHours writes the wheels back, and slideDownOutOf moves it away again. The
 * view is its own picker data source and delegate. Wheel rows and hours differ by one on the end
 * wheel, so the conversions here have to stay in step with the titles and with storeHours.
 */
#include "settings_ui/NRTimeSettingView.h"

#include "logic_facade/NRLogicService.h"
#include "pf/core/Format.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/TableView.h"

using pf::gfx::Rect;

std::shared_ptr<NRTimeSettingView> NRTimeSettingView::initWithFrame(const Rect& frame) {
  // Building is a second step because build() calls shared_from_this(), which needs a shared_ptr
  // that already owns the view; inside the constructor it would throw.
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

// Replaces the Done item that build() placed at index 1 behind the flexible space, which keeps the
// button at the right edge. The new item gets the owner as a weak pointer, and an empty action is
// ignored.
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
  // The component number is the hour offset: row 23 reads 23:00 on the start wheel and 24:00 on
  // the end wheel.
  return pf::core::format("%02d:00", row + component);
}

// Keeps the period from being empty by moving the wheel the user did not touch. Start row 9 and
// end row 8 both read 09:00: if the end was turned, the start goes to row 8 (08:00~09:00); if the
// start was turned, the end goes to row 9 (09:00~10:00). A period over midnight such as
// 22:00~07:00 passes unchanged.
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

// ---- the push pages' picker ----

// The wheels hold the hours 00:00 to 23:00 (start) and 01:00 to 24:00 (end).
// A stored hour outside them is read on the clock: an end of 0 is midnight,
// the end wheel's 24:00, so that Done without a touch stores what was shown.
long NRTimeSettingView::startRowForHour(std::int32_t hour) { return ((hour % kHours) + kHours) % kHours; }

// In C++ the remainder of a negative number is negative, hence the added kHours: hour 0 gives -1
// and then row 23, hour 24 gives 23 and hour 1 gives 0.
long NRTimeSettingView::endRowForHour(std::int32_t hour) {
  return (((hour - 1) % kHours) + kHours) % kHours;
}

std::string NRTimeSettingView::periodText(std::int32_t startHour, std::int32_t endHour) {
  return pf::core::format("%02li:00~%02li:00", startRowForHour(startHour), endRowForHour(endHour) + 1);
}

namespace {
std::int32_t pushValueInTimeSettingView(const char* key) {
  return NRLogicService::shareService()->getPushConfigValueWithKey(std::string(key));
}
}  // namespace

std::shared_ptr<NRTimeSettingView> NRTimeSettingView::slideUpOver(const std::shared_ptr<pf::ui::View>& host,
                                                                  const std::shared_ptr<pf::ui::TableView>& table,
                                                                  double height, double duration) {
  const Rect bounds = host->bounds();
  // The sheet starts just below the host's lower edge, and its wheels are set without animation
  // before it is added. In a host 480 high with height 260 it travels from y 480 to 220, while the
  // table goes to y -260.
  auto picker = initWithFrame(Rect(0, bounds.maxY(), bounds.size.width, height));
  picker->startEndTimePicker()->selectRow(startRowForHour(pushValueInTimeSettingView("pushStrtTime")), 0, false);
  picker->startEndTimePicker()->selectRow(endRowForHour(pushValueInTimeSettingView("pushEndTime")), 1, false);
  host->addSubview(picker);
  table->setScrollEnabled(false);
  pf::ui::View::animateWithDuration(duration, [table, picker, bounds, height] {
    Rect t = table->frame();
    t.origin.y = -height;
    table->setFrame(t);
    Rect p = picker->frame();
    p.origin.y = bounds.maxY() - height;
    picker->setFrame(p);
  });
  return picker;
}

// The end wheel's row 0 means 01:00, so one is added: rows 0 to 23 are stored as 1 to 24, and an
// end of 0 is not written from here.
void NRTimeSettingView::storeHours() const {
  auto logic = NRLogicService::shareService();
  logic->setPushConfigValueWithKey(std::string("pushStrtTime"),
                                   static_cast<std::int32_t>(startEndTimePicker_->selectedRowInComponent(0)));
  logic->setPushConfigValueWithKey(std::string("pushEndTime"),
                                   static_cast<std::int32_t>(startEndTimePicker_->selectedRowInComponent(1) + 1));
}

// Gives the table the host's full bounds and drops the sheet below the edge. The sheet stays a
// subview and table scrolling stays off; undoing both is left to the completion.
void NRTimeSettingView::slideDownOutOf(const std::shared_ptr<pf::ui::View>& host,
                                       const std::shared_ptr<pf::ui::TableView>& table, double duration,
                                       std::function<void()> completion) {
  const Rect bounds = host->bounds();
  auto self = std::static_pointer_cast<NRTimeSettingView>(shared_from_this());
  pf::ui::View::animateWithDuration(
      duration,
      [table, self, bounds] {
        table->setFrame(bounds);
        Rect p = self->frame();
        p.origin.y = bounds.maxY();
        self->setFrame(p);
      },
      [completion = std::move(completion)](bool) {
        if (completion) completion();
      });
}
