#pragma once
// A scrolling view of editable multi-line text in one font and colour.
// Becoming first responder (a tap, or code) starts editing and shows the
// simulated keyboard. Typed changes (insertText, deleteBackward, returnKey,
// replaceRange, paste) ask the delegate's change filter first; an accepted
// change posts "UITextViewTextDidChangeNotification" (object: the view) and
// tells the delegate. Return inserts a line break through the same filter.
// The content size follows the text as measured by pf::gfx for the view's
// width, and the caret is kept in view. Ranges count UTF-16 units. Setting
// the text in code neither asks nor posts. The view takes the standard edit
// actions (cut, copy, paste, select all) through the general pasteboard.

#include <memory>
#include <string>

#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/MenuController.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TextField.h"

namespace pf::gfx {
class TextFrame;
}

namespace pf::ui {

class TextView;

inline constexpr const char* kTextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* kTextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Every operation has a default. Not retained. It may also act as the
// view's scroll-view delegate (set both).
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate();
  virtual bool textViewShouldBeginEditing(TextView& textView) { return true; }
  virtual void textViewDidBeginEditing(TextView& textView) {}
  virtual bool textViewShouldEndEditing(TextView& textView) { return true; }
  virtual void textViewDidEndEditing(TextView& textView) {}
  virtual bool shouldChangeTextInRange(TextView& textView, TextRange16 range, const std::string& replacement) {
    return true;
  }
  virtual void textViewDidChange(TextView& textView) {}
  virtual void textViewDidChangeSelection(TextView& textView) {}
};

class TextView : public ScrollView, public ActionResponder {
 public:
  // Room between the view's edges and the text.
  static constexpr double kTextInset = 8;

  TextView();
  explicit TextView(const pf::gfx::Rect& frame);
  ~TextView() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  // Never null: setting null restores the system font of 17 points.
  const pf::gfx::FontRef& font() const { return font_; }
  void setFont(pf::gfx::FontRef font);
  pf::gfx::Color textColor() const { return textColor_; }
  void setTextColor(pf::gfx::Color c);
  pf::gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(pf::gfx::TextAlignment a);
  // A view that is not editable takes no typing and does not become first responder.
  bool isEditable() const { return editable_; }
  void setEditable(bool v);
  ReturnKeyType returnKeyType() const { return returnKey_; }
  void setReturnKeyType(ReturnKeyType t) { returnKey_ = t; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType t) { keyboardType_ = t; }

  std::shared_ptr<TextViewDelegate> textDelegate() const { return textDelegate_.lock(); }
  void setTextDelegate(std::weak_ptr<TextViewDelegate> d) { textDelegate_ = std::move(d); }

  bool isEditing() const { return editing_; }
  TextRange16 selectedRange() const { return selection_; }
  // Clamped to the text; tells the delegate when it changed.
  void setSelectedRange(TextRange16 range);
  std::string selectedText() const;

  // Keyboard input, at the caret (over the selection); each returns whether
  // the text changed. Nothing is typed into a view that is not editable.
  bool insertText(const std::string& text);
  bool deleteBackward();
  bool replaceRange(TextRange16 range, const std::string& text);
  bool returnKey() { return insertText("\n"); }

  // The height the text needs for a width (insets included).
  double textHeightForWidth(double width) const;
  // The caret's rectangle in content coordinates (at the selection's end).
  pf::gfx::Rect caretRect() const;
  // The text position nearest a point in content coordinates: a tap in the
  // text puts the caret there (below the text: its end).
  std::size_t caretIndexAtPoint(pf::gfx::Point point) const;
  // A move a key asks for (arrows, Home, End); true when the caret moved.
  // Up and down keep the caret's x on the line above or below.
  bool moveCaret(CaretMove move);
  // Keeps the caret in view.
  void scrollRangeToVisible(TextRange16 range);

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool canResignFirstResponder() const override;
  bool resignFirstResponder() override;
  // The view handles its own touches (a tap starts editing); none go further up.
  void touchesBegan(const TouchSet& touches, const Event& event) override {}
  void touchesMoved(const TouchSet& touches, const Event& event) override {}
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override {}
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;
  void setFrame(const pf::gfx::Rect& frame) override;
  void setBounds(const pf::gfx::Rect& bounds) override;

  bool canPerformAction(const std::string& action, const pf::core::Object* sender) override;
  void performAction(const std::string& action, pf::core::Object* sender) override;

 private:
  void post(const char* name);
  void updateContentSize();
  // The text laid out as drawn, in the width inside the insets.
  std::shared_ptr<pf::gfx::TextFrame> layoutText() const;
  // The caret's rectangle for a text position (content coordinates).
  pf::gfx::Rect caretRectAt(std::size_t position) const;
  bool change(TextRange16 range, const std::string& text, bool ask);
  std::string text_;
  pf::gfx::FontRef font_;
  pf::gfx::Color textColor_ = pf::gfx::Color::black();
  pf::gfx::TextAlignment alignment_ = pf::gfx::TextAlignment::Left;
  bool editable_ = true;
  ReturnKeyType returnKey_ = ReturnKeyType::Default;
  KeyboardType keyboardType_ = KeyboardType::Default;
  std::weak_ptr<TextViewDelegate> textDelegate_;
  bool editing_ = false;
  TextRange16 selection_;
  double measuredWidth_ = -1;
};

}  // namespace pf::ui
