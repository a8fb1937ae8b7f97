#pragma once
// The hot-spot bar at the bottom of the map (134 points high): a tab button
// and a horizontally scrolling row of hot-spot tiles, one per location
// banner whose message record is known, 139 points apart. Only its top 42
// points show until the tab, a tap or an upward swipe slides it up; the tab,
// a tap or a downward swipe slides it back. Showing it loads the tiles and
// marks the hot spots as seen.

#include <memory>

#include "pf/ui/GestureRecognizer.h"
#include "pf/ui/View.h"

class NRMapHotSpotItemDelegate;
class NRMapHotSpotItemView;
namespace pf::ui {
class Button;
class ScrollView;
}  // namespace pf::ui

class NRMapHotSpotNavigationBar : public pf::ui::View, public pf::ui::GestureRecognizerDelegate {
 public:
  static constexpr double kHeight = 134;
  static constexpr double kPartialHeight = 42;
  static constexpr double kTileStep = 139;
  static constexpr double kSlideDuration = 0.5;

  static std::shared_ptr<NRMapHotSpotNavigationBar> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRMapHotSpotNavigationBar(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRMapHotSpotNavigationBar() override;

  void setDelegate(std::weak_ptr<NRMapHotSpotItemDelegate> d) { delegate_ = std::move(d); }
  void reLayoutWithMapsBounds(const pf::gfx::Rect& mapBounds);
  void hideNavigationBar();
  void showNavigationBar();
  void loadHotSpotItems();
  // The map refreshed (its ↻): tiles still showing their placeholder ask for
  // their thumbnails again.
  void loadLackingThumbnails();
  std::shared_ptr<NRMapHotSpotItemView> hotSpotViewForIndex(std::size_t index);
  void buttonClicked();
  void handleGesture(pf::ui::GestureRecognizer& g);
  bool shouldReceiveTouch(pf::ui::GestureRecognizer& recognizer, const pf::ui::Touch& touch) override;

  bool isPartialVisible() const { return isPartialVisible_; }
  const std::shared_ptr<pf::ui::ScrollView>& navigationView() const { return navigationView_; }
  const std::shared_ptr<pf::ui::Button>& tabButton() const { return tabButton_; }

 private:
  void buildSubview();
  std::weak_ptr<NRMapHotSpotItemDelegate> delegate_;
  std::shared_ptr<pf::ui::ScrollView> navigationView_;
  std::shared_ptr<pf::ui::Button> tabButton_;
  bool isPartialVisible_ = true;
};
