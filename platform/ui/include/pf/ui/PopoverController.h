#pragma once
// A popover: a content controller shown in a bordered box with an arrow
// that points at a rectangle of a view (or a bar item), above everything
// else in that view's window. The arrow direction is the first permitted
// one, in the order up, down, left, right, where the content fits on the
// screen (else the one with the most room). The box stays inside the free
// area: the screen below the status bar, less a margin, and while the
// keyboard is up only the part above it (the keyboard's window lies above
// every other). Where the content does not fit, the box is shortened (or
// narrowed) to the room there; where the anchor lies beyond the free area
// (under the keyboard), the box moves up to the area's edge, its arrow still
// on the permitted side. The box is placed again when the keyboard comes or
// goes and after a turn, by where its anchor view is then. A tap outside the
// popover (and outside its passthrough views) asks the delegate whether to
// dismiss; on yes it dismisses and tells the delegate it did. Dismissing in
// code tells no one.

#include <memory>
#include <vector>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"

namespace pf::ui {

class BarButtonItem;
class PopoverController;
class View;
class ViewController;

enum PopoverArrowDirection : unsigned {
  kPopoverArrowDirectionUp = 1u << 0,
  kPopoverArrowDirectionDown = 1u << 1,
  kPopoverArrowDirectionLeft = 1u << 2,
  kPopoverArrowDirectionRight = 1u << 3,
  kPopoverArrowDirectionAny = 0xFu,
  kPopoverArrowDirectionUnknown = 0xFFFFFFFFu,
};

class PopoverControllerDelegate {
 public:
  virtual ~PopoverControllerDelegate();
  virtual bool popoverControllerShouldDismissPopover(PopoverController& popover) { return true; }
  virtual void popoverControllerDidDismissPopover(PopoverController& popover) {}
};

class PopoverController : public pf::core::Object {
 public:
  static constexpr double kArrowLength = 13;
  static constexpr double kBorder = 8;
  static constexpr double kScreenMargin = 10;

  explicit PopoverController(std::shared_ptr<ViewController> content);
  ~PopoverController() override;

  std::shared_ptr<ViewController> contentViewController() const { return content_; }
  void setContentViewController(std::shared_ptr<ViewController> vc, bool animated = false);
  // The content's size; zero: the content controller's size for popovers.
  pf::gfx::Size popoverContentSize() const;
  void setPopoverContentSize(pf::gfx::Size size, bool animated = false);
  std::shared_ptr<PopoverControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { delegate_ = std::move(d); }
  // Views below the popover that keep taking touches while it shows.
  void setPassthroughViews(std::vector<std::shared_ptr<View>> views);
  const std::vector<std::weak_ptr<View>>& passthroughViews() const { return passthrough_; }

  // False when the view is in no window or no direction is permitted.
  bool presentPopoverFromRect(const pf::gfx::Rect& rect, const std::shared_ptr<View>& inView, unsigned arrowDirections,
                              bool animated);
  bool presentPopoverFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, unsigned arrowDirections,
                                       bool animated);
  void dismissPopoverAnimated(bool animated);
  bool isPopoverVisible() const { return visible_; }
  // The direction chosen when presented (Unknown while hidden).
  unsigned popoverArrowDirection() const { return visible_ ? direction_ : kPopoverArrowDirectionUnknown; }
  // The box on screen (window coordinates) and the view that holds the content.
  pf::gfx::Rect popoverFrame() const;
  std::shared_ptr<View> popoverView() const;

  struct Access;

 private:
  friend struct Access;
  void tappedOutside();
  void place();
  void removeViews();
  std::shared_ptr<ViewController> content_;
  pf::gfx::Size size_;
  std::weak_ptr<PopoverControllerDelegate> delegate_;
  std::vector<std::weak_ptr<View>> passthrough_;
  bool visible_ = false;
  unsigned direction_ = kPopoverArrowDirectionUnknown;
  unsigned permitted_ = kPopoverArrowDirectionAny;
  pf::gfx::Rect anchor_;  // window coordinates, as last placed
  std::weak_ptr<View> anchorView_;
  pf::gfx::Rect anchorRect_;  // in the anchor view's coordinates
  std::shared_ptr<View> overlay_;
  std::shared_ptr<View> box_;
};

}  // namespace pf::ui
