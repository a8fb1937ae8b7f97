#pragma once
// A text view that grows with its text between a minimum and a maximum
// number of lines (measured at run time from probe texts in its font), inside
// a frame picture that shows whether it is being edited; beyond the maximum
// its inner text view scrolls. Height changes are reported to the delegate
// before (willChangeHeight) and after (didChangeHeight) they happen.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/TextField.h"
#include "pf/ui/TextView.h"
#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
}
class UIExpandingTextView;

class UIExpandingTextViewDelegate {
 public:
  virtual ~UIExpandingTextViewDelegate() = default;
  virtual bool expandingTextViewShouldBeginEditing(UIExpandingTextView& view) { return true; }
  virtual bool expandingTextViewShouldEndEditing(UIExpandingTextView& view) { return true; }
  virtual void expandingTextViewDidBeginEditing(UIExpandingTextView& view) {}
  virtual void expandingTextViewDidEndEditing(UIExpandingTextView& view) {}
  virtual void expandingTextViewDidChange(UIExpandingTextView& view) {}
  virtual void expandingTextViewDidChangeSelection(UIExpandingTextView& view) {}
  virtual void expandingTextViewWillChangeHeight(UIExpandingTextView& view, float height) {}
  virtual void expandingTextViewDidChangeHeight(UIExpandingTextView& view, float height) {}
  virtual bool expandingTextViewShouldReturn(UIExpandingTextView& view) { return true; }
};

// The inner text view: content insets keep a zero top and a small bottom.
class UIExpandingTextViewInternal : public pf::ui::TextView {
 public:
  using pf::ui::TextView::TextView;
  // The offset, after dropping the insets when the user drags or the
  // content would be pushed past its end.
  void setContentOffsetKeepingInsets(pf::gfx::Point offset);
  // Top inset 0; a bottom inset above 12 becomes 4.
  void setContentInsetClamped(pf::gfx::EdgeInsets inset);
};

class UIExpandingTextView : public pf::ui::View, public pf::ui::TextViewDelegate {
 public:
  static constexpr double kFontSize = 19;
  static constexpr const char* kFrameDefault = "t_pelto_letter_content_textframe_default.png";
  static constexpr const char* kFrameFocus = "t_pelto_letter_content_textframe_focus.png";

  static std::shared_ptr<UIExpandingTextView> initWithFrame(const pf::gfx::Rect& frame);
  explicit UIExpandingTextView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~UIExpandingTextView() override;

  std::shared_ptr<UIExpandingTextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UIExpandingTextViewDelegate>& d) { delegate_ = d; }

  void setMinimumNumberOfLines(int n);
  void setMaximumNumberOfLines(int n);
  int minimumNumberOfLines() const { return minimumNumberOfLines_; }
  int maximumNumberOfLines() const { return maximumNumberOfLines_; }
  int minimumHeight() const { return minimumHeight_; }
  int maximumHeight() const { return maximumHeight_; }
  bool animateHeightChange() const { return animateHeightChange_; }
  void setAnimateHeightChange(bool v) { animateHeightChange_ = v; }
  bool forceSizeUpdate() const { return forceSizeUpdate_; }
  void setForceSizeUpdate(bool v) { forceSizeUpdate_ = v; }

  void setFrame(const pf::gfx::Rect& frame) override;
  void sizeToFit();
  void clearText();
  void setText(const std::string& text);
  void setFont(pf::gfx::FontRef font);
  bool resignFirstResponder() override;

  const std::shared_ptr<UIExpandingTextViewInternal>& internalTextView() const { return internal_; }
  const std::shared_ptr<pf::ui::ImageView>& textViewBackgroundImage() const { return frameImage_; }

  // Forwarded to the inner text view.
  const std::string& text() const;
  bool hasText() const;
  pf::gfx::FontRef font() const;
  pf::ui::TextRange16 selectedRange() const;
  void setSelectedRange(pf::ui::TextRange16 range);
  bool isEditable() const;
  void setEditable(bool v);
  void setReturnKeyType(pf::ui::ReturnKeyType t);
  void scrollRangeToVisible(pf::ui::TextRange16 range);

  // Inner text view's delegate.
  bool textViewShouldBeginEditing(pf::ui::TextView& textView) override;
  void textViewDidBeginEditing(pf::ui::TextView& textView) override;
  bool textViewShouldEndEditing(pf::ui::TextView& textView) override;
  void textViewDidEndEditing(pf::ui::TextView& textView) override;
  bool shouldChangeTextInRange(pf::ui::TextView& textView, pf::ui::TextRange16 range,
                               const std::string& replacement) override;
  void textViewDidChange(pf::ui::TextView& textView) override;
  void textViewDidChangeSelection(pf::ui::TextView& textView) override;

 private:
  void build();
  // The content height of a probe text of n lines.
  int probeHeight(int lines);
  void growDidStop();

  std::shared_ptr<UIExpandingTextViewInternal> internal_;
  std::shared_ptr<pf::ui::ImageView> frameImage_;
  std::weak_ptr<UIExpandingTextViewDelegate> delegate_;
  int minimumHeight_ = 0;
  int maximumHeight_ = 0;
  int minimumNumberOfLines_ = 0;
  int maximumNumberOfLines_ = 0;
  bool animateHeightChange_ = true;
  bool forceSizeUpdate_ = false;
};
