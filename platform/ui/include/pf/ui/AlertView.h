#pragma once
// Alerts and action sheets. Both are views (a tag tells them apart) with a
// title, buttons by index and a delegate that is not retained.
//
// An alert shows in a window of its own above the others; one alert shows at
// a time and the next waits. A button press (a tap, or pressButtonAtIndex)
// calls clicked, then will dismiss and did dismiss with that index.
//
// An action sheet on the pad shows in a popover from a rectangle or a bar
// item (its cancel button is not shown there: a tap outside the popover
// counts as cancel), or in the middle of a view.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/ui/View.h"

namespace pf::ui {

class ActionSheet;
class AlertView;
class BarButtonItem;
class Button;
class PopoverController;
class PopoverControllerDelegate;
class TextField;
class ViewController;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate();
  virtual void clickedButtonAtIndex(AlertView& alert, long index) {}
  virtual void willPresentAlertView(AlertView& alert) {}
  virtual void didPresentAlertView(AlertView& alert) {}
  virtual void alertViewCancel(AlertView& alert) {}
  virtual void willDismissWithButtonIndex(AlertView& alert, long index) {}
  virtual void didDismissWithButtonIndex(AlertView& alert, long index) {}
};

enum class AlertViewStyle : int { Default = 0, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class AlertView : public View {
 public:
  static constexpr double kWidth = 284;
  AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
            std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);
  ~AlertView() override;

  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  const std::string& message() const { return message_; }
  void setMessage(std::string m) { message_ = std::move(m); }
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
  AlertViewStyle alertViewStyle() const { return style_; }
  void setAlertViewStyle(AlertViewStyle s) { style_ = s; }
  // The text fields of the input styles (null outside them).
  std::shared_ptr<TextField> textFieldAtIndex(long index);

  long addButtonWithTitle(std::string title);
  long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
  std::string buttonTitleAtIndex(long index) const;
  long cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(long i) { cancelIndex_ = i; }
  long firstOtherButtonIndex() const;

  void show();
  bool isVisible() const { return visible_; }
  // Dismisses without calling clicked.
  void dismissWithClickedButtonIndex(long index, bool animated);
  // What a tap on the button does; false for an index out of range or a hidden alert.
  bool pressButtonAtIndex(long index);
  std::shared_ptr<Button> buttonAtIndex(long index) const;
  // The alert on screen now, and how many wait.
  static std::shared_ptr<AlertView> visibleAlert();
  static std::size_t queuedAlertCount();
  // Takes every alert away, the one shown and those waiting, without telling
  // their delegates: a new application (Application::resetShared) starts
  // without the alerts of the one before.
  static void forgetAll();

  void layoutSubviews() override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  void present();
  void build();
  std::string title_, message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  AlertViewStyle style_ = AlertViewStyle::Default;
  std::vector<std::string> buttons_;
  long cancelIndex_ = -1;
  bool visible_ = false;
  bool queued_ = false;
  std::vector<std::shared_ptr<Button>> buttonViews_;
  std::vector<std::shared_ptr<TextField>> fields_;
  std::shared_ptr<View> labels_;
  std::shared_ptr<class Window> window_;
  std::weak_ptr<class Window> previousKey_;
};

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate();
  virtual void clickedButtonAtIndex(ActionSheet& sheet, long index) {}
  virtual void willPresentActionSheet(ActionSheet& sheet) {}
  virtual void didPresentActionSheet(ActionSheet& sheet) {}
  virtual void actionSheetCancel(ActionSheet& sheet) {}
  virtual void willDismissWithButtonIndex(ActionSheet& sheet, long index) {}
  virtual void didDismissWithButtonIndex(ActionSheet& sheet, long index) {}
};

class ActionSheet : public View {
 public:
  static constexpr double kWidth = 272;
  static constexpr double kButtonHeight = 44;
  ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
              std::vector<std::string> otherButtonTitles);
  ~ActionSheet() override;

  const std::string& title() const { return title_; }
  std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }
  long addButtonWithTitle(std::string title);
  long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
  std::string buttonTitleAtIndex(long index) const;
  long cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(long i) { cancelIndex_ = i; }
  long destructiveButtonIndex() const { return destructiveIndex_; }
  void setDestructiveButtonIndex(long i) { destructiveIndex_ = i; }
  long firstOtherButtonIndex() const;

  bool showFromRect(const pf::gfx::Rect& rect, const std::shared_ptr<View>& inView, bool animated);
  bool showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);
  bool showInView(const std::shared_ptr<View>& view);
  bool isVisible() const { return visible_; }
  void dismissWithClickedButtonIndex(long index, bool animated);
  bool pressButtonAtIndex(long index);
  // The button shown for an index (null for the cancel button in a popover).
  std::shared_ptr<Button> buttonAtIndex(long index) const;
  std::shared_ptr<PopoverController> popoverController() const { return popover_; }

  void layoutSubviews() override;

  struct Access;

 private:
  friend struct Access;
  void build(bool inPopover);
  bool finishShow();
  void tearDown();
  std::string title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  std::vector<std::string> buttons_;
  long cancelIndex_ = -1;
  long destructiveIndex_ = -1;
  bool visible_ = false;
  bool inPopover_ = false;
  std::vector<std::shared_ptr<Button>> buttonViews_;
  std::shared_ptr<View> titleLabel_;
  std::shared_ptr<PopoverController> popover_;
  std::shared_ptr<ViewController> holder_;
  std::shared_ptr<View> dim_;
  std::shared_ptr<PopoverControllerDelegate> popoverDelegate_;
};

}  // namespace pf::ui
