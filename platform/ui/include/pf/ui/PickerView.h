#pragma once
// A picker of wheels (components), each a vertical list of titled rows that
// turns under a band in the middle: the row in the band is the selected one.
// A wheel turns by a drag (it comes to rest on a row) or by selectRow, with or
// without animation. A selection the user makes is reported to the delegate
// (didSelectRow); selectRow does not report. The data source and the
// delegate are not retained.
// Like the platform's picker, it comes in three heights, 162, 180 and 216
// points: a frame or bounds of another height takes the nearest of them (the
// top edge of a frame stays), so the band stays in the middle of what shows.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/ui/View.h"

namespace pf::ui {

class PickerView;
class ScrollView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource();
  virtual long numberOfComponentsInPickerView(PickerView& picker) = 0;
  virtual long numberOfRowsInComponent(PickerView& picker, long component) = 0;
};

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate();
  virtual std::optional<std::string> titleForRow(PickerView& picker, long row, long component) { return std::nullopt; }
  virtual void didSelectRow(PickerView& picker, long row, long component) {}
};

class PickerView : public View {
 public:
  static constexpr double kRowHeight = 44;
  static constexpr double kSideMargin = 12;
  static constexpr double kWheelGap = 6;
  static constexpr double kHeights[] = {162, 180, 216};
  // The height a picker takes when it is given this one.
  static double fittedHeight(double height);

  PickerView();
  explicit PickerView(const pf::gfx::Rect& frame);
  ~PickerView() override;

  void setDataSource(std::weak_ptr<PickerViewDataSource> d);
  void setDelegate(std::weak_ptr<PickerViewDelegate> d);
  bool showsSelectionIndicator() const { return showsIndicator_; }
  void setShowsSelectionIndicator(bool v);

  long numberOfComponents() const { return static_cast<long>(wheels_.size()); }
  long numberOfRowsInComponent(long component) const;
  // Asks the data source and the delegate again; selections are kept within
  // the new row counts.
  void reloadAllComponents();
  void reloadComponent(long component);

  // -1 for a component out of range or a wheel without rows.
  long selectedRowInComponent(long component) const;
  // Out-of-range rows and components are ignored.
  void selectRow(long row, long component, bool animated);
  // The title shown for a row (empty when the delegate gives none).
  std::string titleForRow(long row, long component) const;
  // The wheel's frame in the picker and its scroll view (for touches).
  pf::gfx::Rect rectForComponent(long component) const;
  std::shared_ptr<ScrollView> wheelForComponent(long component) const;
  // The band that marks the selected rows.
  pf::gfx::Rect selectionIndicatorFrame() const;
  const std::shared_ptr<View>& selectionIndicator() const { return indicator_; }

  void setFrame(const pf::gfx::Rect& frame) override;
  void setBounds(const pf::gfx::Rect& bounds) override;
  void layoutSubviews() override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

  struct Wheel;

 private:
  void build();
  void fillWheel(long component);
  void wheelCameToRest(long component);
  double insetForHeight() const;

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  bool showsIndicator_ = false;
  std::vector<std::shared_ptr<Wheel>> wheels_;
  std::shared_ptr<View> indicator_;
};

}  // namespace pf::ui
