#pragma once
// The hour picker of the push settings: a toolbar with a done button over a
// picker of two wheels of 24 hours, the start wheel reading 00:00 to 23:00 and
// the end wheel 01:00 to 24:00. A choice that makes start and end the same
// hour moves the other wheel by one hour (start after end is allowed: a
// period across midnight).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pf/ui/PickerView.h"
#include "pf/ui/View.h"

namespace pf::ui {
class BarButtonItem;
class TableView;
class Toolbar;
}  // namespace pf::ui

class NRTimeSettingView : public pf::ui::View,
                          public pf::ui::PickerViewDataSource,
                          public pf::ui::PickerViewDelegate {
 public:
  static constexpr double kToolbarHeight = 44;
  static constexpr double kPickerHeight = 300;
  static constexpr long kHours = 24;

  static std::shared_ptr<NRTimeSettingView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRTimeSettingView(const pf::gfx::Rect& frame);
  ~NRTimeSettingView() override;

  // The done button's action, called while `owner` lives.
  void setToolbarDoneButton(std::weak_ptr<const void> owner, std::function<void()> action);
  const std::shared_ptr<pf::ui::PickerView>& startEndTimePicker() const { return startEndTimePicker_; }
  const std::shared_ptr<pf::ui::Toolbar>& toolbar() const { return addtionalToolbar_; }

  // The push pages' use: a picker `height` high (toolbar included) showing
  // the stored hours slides up from the bottom of `host` while its table
  // moves up by as much and stops scrolling.
  static std::shared_ptr<NRTimeSettingView> slideUpOver(const std::shared_ptr<pf::ui::View>& host,
                                                        const std::shared_ptr<pf::ui::TableView>& table, double height,
                                                        double duration);
  // Stores the wheels' hours as the push period.
  void storeHours() const;
  // The wheel rows that show a stored start or end hour.
  static long startRowForHour(std::int32_t hour);
  static long endRowForHour(std::int32_t hour);
  // The push pages' row for a stored period, "HH:00~HH:00", each hour as its
  // wheel shows it: an end of 0 is midnight at the end of the day, 24:00.
  static std::string periodText(std::int32_t startHour, std::int32_t endHour);
  // Slides down out of `host`, the table back in place; at the end the
  // completion runs (the page drops the picker and lets its table scroll).
  void slideDownOutOf(const std::shared_ptr<pf::ui::View>& host, const std::shared_ptr<pf::ui::TableView>& table,
                      double duration, std::function<void()> completion);

  long numberOfComponentsInPickerView(pf::ui::PickerView& picker) override;
  long numberOfRowsInComponent(pf::ui::PickerView& picker, long component) override;
  std::optional<std::string> titleForRow(pf::ui::PickerView& picker, long row, long component) override;
  void didSelectRow(pf::ui::PickerView& picker, long row, long component) override;

 private:
  void build();
  std::shared_ptr<pf::ui::PickerView> startEndTimePicker_;
  std::shared_ptr<pf::ui::Toolbar> addtionalToolbar_;
};
