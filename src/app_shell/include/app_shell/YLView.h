#pragma once
// The base of the detail pages that slide in from the right (message detail,
// topic, another user's profile, a conversation, a micro-group profile): a
// page 480 points wide with a white content view that covers it and a soft
// shadow along its left edge. The shadow lies outside the page's bounds, so
// it shows only while the page does not clip (showShadowView: NO). Pages are
// stacked by YLNavigationCtrView. Hooks do nothing here; pages override
// what they need. Main thread only.
//
// Make pages with YLView::create<Page>(frame, ...): the page's subviews are
// built once it is held by a shared pointer.

#include <memory>
#include <string>
#include <utility>

#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
}
class YLNavigationCtrView;

class YLView : public pf::ui::View {
 public:
  static constexpr double kPageWidth = 480;
  static constexpr const char* kShadowImageName = "navigationCtr_shadow.png";

  template <class Page = YLView, class... Args>
  static std::shared_ptr<Page> create(const pf::gfx::Rect& frame, Args&&... args) {
    auto page = std::make_shared<Page>(frame, std::forward<Args>(args)...);
    page->YLView::buildPage();
    return page;
  }

  explicit YLView(const pf::gfx::Rect& frame);  // use create
  ~YLView() override;

  // Every page of the system answers NO: the content covers the whole page.
  virtual bool isNeedNavigationBar() const { return false; }

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  // The stack that holds the page (not retained); set on push.
  std::shared_ptr<YLNavigationCtrView> navigationCtr() const { return navigationCtr_.lock(); }
  void setNavigationCtr(const std::shared_ptr<YLNavigationCtrView>& stack) { navigationCtr_ = stack; }

  const std::shared_ptr<pf::ui::View>& nrContentView() const { return contentView_; }
  const std::shared_ptr<pf::ui::ImageView>& shadowView() const { return shadowView_; }
  // The page's bounds (also kept as the last content bounds).
  pf::gfx::Rect nrContentBounds();
  const pf::gfx::Rect& lastContentBounds() const { return contentBounds_; }
  // The content view's frame: the page's bounds.
  virtual pf::gfx::Rect nrContentFrame() const;

  // Hooks: the stack calls viewShouldLoad when it pushes the page, and
  // layoutFromInterfaceOrientation on the top page after a rotation; pages
  // call viewShouldUnLoad themselves when they go away.
  virtual void viewShouldLoad() {}
  virtual void viewShouldUnLoad() {}
  virtual void layoutFromInterfaceOrientation(int fromOrientation) {}

  // (0, 0, 480, 1004) for portrait and upside down, (0, 0, 480, 748) otherwise.
  static pf::gfx::Rect viewBoundsOfInterfaceOrientation(int orientation);
  // layoutToFitRect with the orientation's rectangle; pages override both
  // to lay out their content, calling the base.
  virtual void layoutToInterfaceOrientation(int orientation);
  // The page's frame becomes the rectangle, the content view's nrContentFrame.
  virtual void layoutToFitRect(const pf::gfx::Rect& rect);

  // The page clips its subviews to its bounds when the flag is set; with NO
  // the left-edge shadow shows.
  void showShadowView(bool clip);

 protected:
  // Builds the content view and the shadow (create calls it once).
  void buildPage();

 private:
  std::string title_;
  std::shared_ptr<pf::ui::View> contentView_;
  std::shared_ptr<pf::ui::ImageView> shadowView_;
  pf::gfx::Rect contentBounds_;
  std::weak_ptr<YLNavigationCtrView> navigationCtr_;
};
