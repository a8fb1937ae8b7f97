#pragma once
// One-line text entry. Becoming first responder starts editing and shows
// the simulated keyboard; typing goes through insertText / deleteBackward /
// returnKey (what the keyboard sends). Every typed change asks the
// delegate's change filter first, then posts
// "UITextFieldTextDidChangeNotification" (object: the field) and sends the
// editing-changed control event. Ranges count UTF-16 units, as the
// platform's strings do. Setting the text in code neither asks nor posts.

#include <memory>
#include <optional>
#include <string>

#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Control.h"

namespace pf::ui {

class TextField;

inline constexpr const char* kTextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// A range of UTF-16 units.
struct TextRange16 {
  std::size_t location = 0;
  std::size_t length = 0;
  friend bool operator==(const TextRange16&, const TextRange16&) = default;
};

enum class TextBorderStyle : int { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class ReturnKeyType : int { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
// When the field shows its clear button (a small cross at its right end,
// only while it holds text).
enum class TextFieldViewMode : int { Never = 0, WhileEditing, UnlessEditing, Always };
enum class KeyboardType : int { Default = 0, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress };

// A caret move a key asks for: a character back or on, a line up or down
// (in a multi-line input; a one-line field stays), the start or the end of
// the line. A selection collapses to its start (back, up, line start) or its
// end (the others).
enum class CaretMove : int { Left, Right, Up, Down, LineStart, LineEnd };

// UTF-16 helpers for the editing code (UTF-8 text).
std::size_t utf16Length(const std::string& text);
// The byte offset of a UTF-16 position (clamped to the text).
std::size_t utf8OffsetOfUtf16(const std::string& text, std::size_t position);

// Every operation has a default. Not retained.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate();
  virtual bool textFieldShouldBeginEditing(TextField& field) { return true; }
  virtual void textFieldDidBeginEditing(TextField& field) {}
  virtual bool textFieldShouldEndEditing(TextField& field) { return true; }
  virtual void textFieldDidEndEditing(TextField& field) {}
  virtual bool shouldChangeCharactersInRange(TextField& field, TextRange16 range, const std::string& replacement) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField& field) { return true; }
  virtual bool textFieldShouldReturn(TextField& field) { return true; }
};

class TextField : public Control {
 public:
  TextField();
  explicit TextField(const pf::gfx::Rect& frame);
  ~TextField() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p);
  const pf::gfx::FontRef& font() const { return font_; }
  void setFont(pf::gfx::FontRef font);
  pf::gfx::Color textColor() const { return textColor_; }
  void setTextColor(pf::gfx::Color c);
  pf::gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(pf::gfx::TextAlignment a);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle s);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool v);
  ReturnKeyType returnKeyType() const { return returnKey_; }
  void setReturnKeyType(ReturnKeyType t) { returnKey_ = t; }
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode m);
  // Where the clear button is, in the field's own coordinates; empty when
  // it is not shown now.
  pf::gfx::Rect clearButtonRect() const;
  bool clearsOnBeginEditing() const { return clearsOnBegin_; }
  void setClearsOnBeginEditing(bool v) { clearsOnBegin_ = v; }

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }

  bool isEditing() const { return editing_; }
  TextRange16 selectedRange() const { return selection_; }
  // Clamped to the text.
  void setSelectedRange(TextRange16 range);

  // The caret: its rectangle in the field's coordinates (at the
  // selection's end), the text position nearest a point in the field (a tap
  // puts the caret there), and a move a key asks for (true when it moved).
  pf::gfx::Rect caretRect() const;
  std::size_t caretIndexAtPoint(pf::gfx::Point point) const;
  bool moveCaret(CaretMove move);

  // Keyboard input, at the caret (over the selection). Each returns whether
  // the text changed (or, for returnKey, whether the delegate let the return
  // through).
  bool insertText(const std::string& text);
  bool deleteBackward();
  bool replaceRange(TextRange16 range, const std::string& text);
  bool returnKey();
  // The clear button: empties the text when the delegate agrees.
  bool clear();

  // What is drawn: the text (dots for secure entry) or the placeholder.
  std::string displayText() const;

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool canResignFirstResponder() const override;
  bool resignFirstResponder() override;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;
  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;

 private:
  void post(const char* name);
  bool touchOnClearButton(const TouchSet& touches) const;
  // The box the line of text is drawn in, and where the text starts in it.
  pf::gfx::Rect textLineRect() const;
  double textStartX() const;
  std::string text_, placeholder_;
  pf::gfx::FontRef font_;
  pf::gfx::Color textColor_ = pf::gfx::Color::black();
  pf::gfx::TextAlignment alignment_ = pf::gfx::TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  bool secure_ = false;
  ReturnKeyType returnKey_ = ReturnKeyType::Default;
  KeyboardType keyboardType_ = KeyboardType::Default;
  bool clearsOnBegin_ = false;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool clearPressed_ = false;  // the touch began on the clear button
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
  TextRange16 selection_;
};

}  // namespace pf::ui
