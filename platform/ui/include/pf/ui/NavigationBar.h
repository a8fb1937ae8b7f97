#pragma once
// The navigation bar: a stack of navigation items; the top item's title (or
// title view) in the middle, its left item (or a back button titled after
// the item below) on the left and its right item on the right. The back
// button pops the top item, or asks the back handler when one is set (a
// navigation controller pops its controller instead).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pf/ui/BarItems.h"
#include "pf/ui/View.h"

namespace pf::ui {

class Button;
class Label;
class NavigationBar;

enum class BarStyle : int { Default = 0, Black = 1, BlackTranslucent = 2 };

class NavigationBarDelegate {
 public:
  virtual ~NavigationBarDelegate();
  virtual bool shouldPushItem(NavigationBar& bar, NavigationItem& item) { return true; }
  virtual void didPushItem(NavigationBar& bar, NavigationItem& item) {}
  virtual bool shouldPopItem(NavigationBar& bar, NavigationItem& item) { return true; }
  virtual void didPopItem(NavigationBar& bar, NavigationItem& item) {}
};

// Builds the button a bar shows for an item (a custom view is used as it is).
// A navigation bar frames every button, plain ones too; a toolbar draws a
// plain item without a frame.
std::shared_ptr<View> makeBarItemView(const std::shared_ptr<BarButtonItem>& item, bool dark,
                                      bool framePlain = false);

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  NavigationBar();
  explicit NavigationBar(const pf::gfx::Rect& frame);
  ~NavigationBar() override;

  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle s);
  std::optional<pf::gfx::Color> tintColor() const { return tint_; }
  void setTintColor(std::optional<pf::gfx::Color> c);
  std::shared_ptr<NavigationBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NavigationBarDelegate> d) { delegate_ = std::move(d); }

  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
  std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  std::shared_ptr<NavigationItem> backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
  }
  void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated = false);
  std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated = false);
  // Rebuilds the bar's views from the top item (after its items changed).
  void refresh();

  // Replaces what the back button does (null: pop the top item).
  void setBackHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }
  // The views shown now (null when none).
  std::shared_ptr<View> backButton() const { return backButton_; }
  std::shared_ptr<View> leftView() const { return leftView_; }
  std::shared_ptr<View> rightView() const { return rightView_; }
  std::shared_ptr<View> titleView() const { return titleView_; }

  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;
  void layoutSubviews() override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  void backTapped();
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<pf::gfx::Color> tint_;
  std::weak_ptr<NavigationBarDelegate> delegate_;
  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::function<void()> backHandler_;
  std::shared_ptr<View> backButton_, leftView_, rightView_, titleView_;
  std::shared_ptr<BarButtonItem> keepBackItem_;
};

// A toolbar: bar-button items side by side; flexible spaces share the room left.
class Toolbar : public View {
 public:
  static constexpr double kHeight = 44;
  Toolbar();
  explicit Toolbar(const pf::gfx::Rect& frame);
  ~Toolbar() override;
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle s);
  std::optional<pf::gfx::Color> tintColor() const { return tint_; }
  void setTintColor(std::optional<pf::gfx::Color> c);
  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  void layoutSubviews() override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<pf::gfx::Color> tint_;
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::shared_ptr<View>> views_;
};

}  // namespace pf::ui
