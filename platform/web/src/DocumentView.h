#pragma once
// The view inside a web view's scroll view that shows the page and turns a
// tap (a touch that ends close to where it began) into a call with the
// tapped point.

#include <functional>
#include <memory>
#include <optional>

#include "pf/ui/View.h"

namespace pf::web {

class Page;

class DocumentView : public pf::ui::View {
 public:
  // How far (points) a finger may wander and still tap.
  static constexpr double kTapSlop = 10;

  DocumentView();
  ~DocumentView() override;

  void setPage(std::shared_ptr<Page> page);
  const std::shared_ptr<Page>& page() const { return page_; }
  std::function<void(pf::gfx::Point)> onTap;

  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;
  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 private:
  std::shared_ptr<Page> page_;
  std::optional<pf::gfx::Point> touchStart_;
};

}  // namespace pf::web
