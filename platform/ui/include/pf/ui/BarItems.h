#pragma once
// Bar items: bar-button items (a title, an image, a system item, a custom
// view, flexible or fixed space) with a weakly held target, and navigation
// items (title, title view, left, right and back items) for navigation bars.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"

namespace pf::gfx {
class Image;
}

namespace pf::ui {

class View;

enum class BarButtonItemStyle : int { Plain = 0, Bordered = 1, Done = 2 };
enum class BarButtonSystemItem : int {
  None = -1, Done = 0, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action, Organize,
  Bookmarks, Search, Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward, Undo, Redo
};

class BarButtonItem : public pf::core::Object {
 public:
  using Action = std::function<void(BarButtonItem&)>;
  BarButtonItem(std::string title, BarButtonItemStyle style);
  BarButtonItem(std::shared_ptr<const pf::gfx::Image> image, BarButtonItemStyle style);
  explicit BarButtonItem(BarButtonSystemItem system);
  explicit BarButtonItem(std::shared_ptr<View> customView);
  ~BarButtonItem() override;

  const std::optional<std::string>& title() const { return title_; }
  // A title or enabled state changed while the item is in a bar shows at
  // once on the bar's button.
  void setTitle(std::optional<std::string> t);
  const std::shared_ptr<const pf::gfx::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const pf::gfx::Image> i) { image_ = std::move(i); }
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle s) { style_ = s; }
  BarButtonSystemItem systemItem() const { return system_; }
  bool isSpace() const { return system_ == BarButtonSystemItem::FlexibleSpace || system_ == BarButtonSystemItem::FixedSpace; }
  // Fixed spaces and items with a width; 0: sized by the content.
  double width() const { return width_; }
  void setWidth(double w) { width_ = w; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  long tag() const { return tag_; }
  void setTag(long t) { tag_ = t; }
  const std::shared_ptr<View>& customView() const { return customView_; }

  // An action called while the owner lives (not retained).
  void setTarget(std::weak_ptr<const void> owner, Action action);
  void setAction(Action action);  // without an owner
  // What a tap on the item does.
  void perform();

  // The view a bar made for the item (set by the bar; null while not in a bar).
  std::shared_ptr<View> view() const { return view_.lock(); }
  void setView(std::weak_ptr<View> v) { view_ = std::move(v); }

 private:
  void syncView();
  std::optional<std::string> title_;
  std::shared_ptr<const pf::gfx::Image> image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  BarButtonSystemItem system_ = BarButtonSystemItem::None;
  double width_ = 0;
  bool enabled_ = true;
  long tag_ = 0;
  std::shared_ptr<View> customView_;
  bool owned_ = false;
  std::weak_ptr<const void> owner_;
  Action action_;
  std::weak_ptr<View> view_;
};

// A navigation item changed while a bar shows it (as its top item, or as the
// item below, which titles the back button) has the bar rebuilt at once: a
// button set after the item was pushed is the one shown and the one pressed.
class NavigationItem : public pf::core::Object {
 public:
  explicit NavigationItem(std::string title = {});
  ~NavigationItem() override;
  // A change made while a bar shows the item (a page titled or given its
  // buttons after it was pushed) shows on the bar at once.
  const std::string& title() const { return title_; }
  void setTitle(std::string t);
  std::shared_ptr<View> titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> v);
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> i);
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> i);
  // The item shown on the next item's back button (null: the title).
  std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> i);
  bool hidesBackButton() const { return hidesBack_; }
  void setHidesBackButton(bool v);

  // The bars that show this item (kept by the bars themselves).
  void addShowingBar(const std::weak_ptr<View>& bar);

 private:
  void changed();
  std::string title_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<BarButtonItem> left_, right_, back_;
  bool hidesBack_ = false;
  std::vector<std::weak_ptr<View>> bars_;
};

}  // namespace pf::ui
