#pragma once
// The edit menu: a callout of buttons pointing at a rectangle of a view.
// Its buttons are the standard edit actions and then the custom items, each
// shown only when the responder that would take it can perform it: the menu
// asks the first responder's chain (canPerformAction, next responder on a
// refusal) and a tapped button sends the action to the first responder that
// accepts it. A menu with no button to show does not appear. Showing posts
// the will-show notification at once and did-show when the fade ends; hiding
// likewise; a touch anywhere outside the menu, or the start of a turn of the
// screen, hides it. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"

namespace pf::ui {

class GestureRecognizer;
class Responder;
class View;
class Window;

inline constexpr const char* kMenuControllerWillShowMenuNotification = "UIMenuControllerWillShowMenuNotification";
inline constexpr const char* kMenuControllerDidShowMenuNotification = "UIMenuControllerDidShowMenuNotification";
inline constexpr const char* kMenuControllerWillHideMenuNotification = "UIMenuControllerWillHideMenuNotification";
inline constexpr const char* kMenuControllerDidHideMenuNotification = "UIMenuControllerDidHideMenuNotification";

// The standard edit actions, in the order the menu shows them.
inline constexpr const char* kActionCut = "cut:";
inline constexpr const char* kActionCopy = "copy:";
inline constexpr const char* kActionPaste = "paste:";
inline constexpr const char* kActionSelect = "select:";
inline constexpr const char* kActionSelectAll = "selectAll:";
inline constexpr const char* kActionDelete = "delete:";

// Mixed into responders that take named actions. A responder without it
// passes every action to its next responder.
class ActionResponder {
 public:
  virtual ~ActionResponder();
  // False passes the question to the next responder.
  virtual bool canPerformAction(const std::string& action, const pf::core::Object* sender) = 0;
  virtual void performAction(const std::string& action, pf::core::Object* sender) = 0;
};

// The responder of the chain starting at `from` that can perform the action
// (null when none).
std::shared_ptr<Responder> targetForAction(const std::shared_ptr<Responder>& from, const std::string& action,
                                           const pf::core::Object* sender);

class MenuItem : public pf::core::Object {
 public:
  MenuItem(std::string title, std::string action);
  ~MenuItem() override;
  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  const std::string& action() const { return action_; }

 private:
  std::string title_;
  std::string action_;
};

class MenuController : public pf::core::Object {
 public:
  static constexpr double kFadeDuration = 0.15;
  static constexpr double kHeight = 38;
  static constexpr double kArrowHeight = 10;

  static std::shared_ptr<MenuController> sharedMenuController();
  // Hides the shared menu without notifications and starts afresh (tests, a restarted host).
  static void resetShared();
  MenuController();
  ~MenuController() override;

  const std::vector<std::shared_ptr<MenuItem>>& menuItems() const { return items_; }
  void setMenuItems(std::vector<std::shared_ptr<MenuItem>> items) { items_ = std::move(items); }
  // The rectangle (in the view's coordinates) the menu points at; the view is not retained.
  void setTargetRect(const pf::gfx::Rect& rect, const std::shared_ptr<View>& view);

  bool isMenuVisible() const { return visible_; }
  void setMenuVisible(bool visible, bool animated = false);
  // Rebuilds a shown menu for the current first responder.
  void update();

  // While shown: the menu's frame in its window's coordinates, its view, and
  // the actions of its buttons from left to right.
  pf::gfx::Rect menuFrame() const;
  std::shared_ptr<View> menuView() const { return view_; }
  std::vector<std::string> visibleActions() const;
  // Whether the menu points down at the target (it sits above it).
  bool pointsDown() const { return pointsDown_; }

  // Standard title of a standard action (empty for another).
  static std::string titleForStandardAction(const std::string& action);

 private:
  struct Entry {
    std::string title, action;
  };
  std::vector<Entry> entries() const;
  bool build(const std::vector<Entry>& entries);
  void show(bool animated);
  void hide(bool animated);
  void tapped(const std::string& action);
  void removeView();
  void observeTurns();

  std::vector<std::shared_ptr<MenuItem>> items_;
  pf::gfx::Rect targetRect_;
  std::weak_ptr<View> targetView_;
  bool visible_ = false;
  bool pointsDown_ = true;
  std::vector<std::string> actions_;
  std::shared_ptr<View> view_;
  std::shared_ptr<GestureRecognizer> watcher_;
  std::weak_ptr<Window> window_;
  std::shared_ptr<unsigned> generation_;
  bool observingTurns_ = false;
};

}  // namespace pf::ui
