#pragma once
// A row of dots, one per page, the current page's brighter. A tap on the
// left half of the control goes one page back, on the right half one page
// on; a tap that changes the page sends the value-changed event. With
// hidesForSinglePage a control of one page (or none) shows nothing and takes
// no touches. Setting the page in code sends nothing.

#include "pf/ui/Control.h"

namespace pf::ui {

class PageControl : public Control {
 public:
  static constexpr double kDotDiameter = 7;
  static constexpr double kDotSpacing = 9;
  static constexpr double kHeight = 36;

  PageControl();
  explicit PageControl(const pf::gfx::Rect& frame);
  ~PageControl() override;

  long numberOfPages() const { return pages_; }
  // Negative counts are taken as 0; the current page is clamped to the new count.
  void setNumberOfPages(long n);
  long currentPage() const { return current_; }
  // Clamped to 0 .. numberOfPages - 1.
  void setCurrentPage(long page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool v);
  // With deferring, a tap changes currentPage() at once but the dots show
  // the old page until updateCurrentPageDisplay().
  bool defersCurrentPageDisplay() const { return defers_; }
  void setDefersCurrentPageDisplay(bool v) { defers_ = v; }
  void updateCurrentPageDisplay();
  long displayedPage() const { return displayed_; }

  // The size the dots of a number of pages need.
  pf::gfx::Size sizeForNumberOfPages(long pages) const;
  // Where the dot of a page is drawn (centred in the bounds).
  pf::gfx::Rect rectForDotAtIndex(long index) const;
  // Whether dots are shown (false for one page with hidesForSinglePage).
  bool showsDots() const;

  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;
  bool pointInside(pf::gfx::Point point, const Event* event) const override;
  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  long pages_ = 0;
  long current_ = 0;
  long displayed_ = 0;
  bool hidesForSinglePage_ = false;
  bool defers_ = false;
};

}  // namespace pf::ui
