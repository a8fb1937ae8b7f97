#pragma once
// The input bar of a conversation: a growing text view, the send button, the
// words-left counter with its clear button, and a row of five buttons (topic,
// @, emoticon, camera, picture). It counts by the service's weighted measure
// (140 words; a character outside ASCII weighs a word, an ASCII character
// half), offers to cut or clear an over-long text, inserts emoticon, @name
// and topic texts at the remembered cursor, and reports growth and every
// button to its delegate (the conversation page). Main thread only.

#include <memory>
#include <string>

#include "compose/NREditControlView.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/TextField.h"
#include "pf/ui/View.h"
#include "private_messages_ui/UIExpandingTextView.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui
class YLPrivateMessageInputView;

class YLPrivateMessageInputViewDelegate {
 public:
  virtual ~YLPrivateMessageInputViewDelegate() = default;
  virtual void sendButtonAction(const std::string& text) {}
  // d = old text-view height - new height (negative when it grows).
  virtual void viewRectChange(float d) {}
  virtual void topicButtonAction() {}
  virtual void referButtonAction() {}
  virtual void faceSelectButtonAction() {}
  virtual void cameraButtonAction() {}
  virtual void picButtonAction() {}
  virtual bool inputViewShouldBeginEditing(YLPrivateMessageInputView& bar) { return true; }
  virtual bool inputViewShouldEndEditing(YLPrivateMessageInputView& bar) { return true; }
  virtual void inputViewDidBeginEditing(YLPrivateMessageInputView& bar) {}
  virtual void inputViewDidEndEditing(YLPrivateMessageInputView& bar) {}
  // The input's text changed (typed, inserted, cut or cleared).
  virtual void inputTextDidChange(YLPrivateMessageInputView& bar) {}
};

class YLPrivateMessageInputView : public pf::ui::View,
                                  public UIExpandingTextViewDelegate,
                                  public NREditControlDelegate,
                                  public pf::ui::ActionSheetDelegate {
 public:
  static constexpr double kRowHeight = 68;
  static constexpr double kFullHeight = 108;
  static constexpr long kCutSheetTag = 70;
  static constexpr long kClearSheetTag = 71;
  static constexpr int kMaxLines = 4;

  static std::shared_ptr<YLPrivateMessageInputView> initWithFrame(const pf::gfx::Rect& frame);
  explicit YLPrivateMessageInputView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~YLPrivateMessageInputView() override;

  std::shared_ptr<YLPrivateMessageInputViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<YLPrivateMessageInputViewDelegate>& d) { delegate_ = d; }

  // ---- Used by the page ----
  void openKeyboard();
  void closeKeyboard();
  bool isKeyboardAvailable() const;
  void insertText(const std::string& text);
  void clearText();
  void updateFaceButton(bool keyboard);
  void layoutFromInterfaceOrientation(int orientation);

  // The bar shows its button row only where the row lies wholly inside the
  // page: at rest the row stands below the page's bottom edge, and a row cut
  // by that edge is not shown.
  void setFrame(const pf::gfx::Rect& frame) override;
  void didMoveToSuperview() override;

  const std::shared_ptr<UIExpandingTextView>& textView() const { return textView_; }
  const std::shared_ptr<pf::ui::Button>& sendButton() const { return sendBtn_; }
  const std::shared_ptr<NREditControlView>& counter() const { return editControlView_; }
  const std::shared_ptr<pf::ui::Button>& sharpBtn() const { return sharpBtn_; }
  const std::shared_ptr<pf::ui::Button>& atBtn() const { return atBtn_; }
  const std::shared_ptr<pf::ui::Button>& faceBtn() const { return faceBtn_; }
  const std::shared_ptr<pf::ui::Button>& cameraButton() const { return cameraBtn_; }
  const std::shared_ptr<pf::ui::Button>& picButton() const { return picBtn_; }
  const std::shared_ptr<pf::ui::ActionSheet>& actionSheet() const { return actionSheet_; }
  long actionSheetTag() const { return actionSheetTag_; }
  pf::ui::TextRange16 textLocation() const { return textLocation_; }

  // ---- Actions ----
  void sendBtnAction();
  void sharpBtnAction();
  void atBtnAction();
  void faceBtnAction();
  void cameraBtnAction();
  void picBtnAction();
  void updateCharacterCounter();

  // ---- Text view ----
  bool expandingTextViewShouldBeginEditing(UIExpandingTextView& view) override;
  bool expandingTextViewShouldEndEditing(UIExpandingTextView& view) override;
  void expandingTextViewDidBeginEditing(UIExpandingTextView& view) override;
  void expandingTextViewDidEndEditing(UIExpandingTextView& view) override;
  void expandingTextViewDidChange(UIExpandingTextView& view) override;
  void expandingTextViewWillChangeHeight(UIExpandingTextView& view, float height) override;
  bool expandingTextViewShouldReturn(UIExpandingTextView& view) override;

  // ---- Counter and sheets ----
  void buttonClicked(const std::shared_ptr<pf::ui::Button>& button) override;
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void willDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;

 private:
  void buildSubView();
  void updateButtonRow();
  std::shared_ptr<pf::ui::Button> rowButton(double x, const char* normal, const char* pressed,
                                            void (YLPrivateMessageInputView::*action)());
  void showCutSheet();
  void showClearSheet();
  void dismissSheet();
  void rememberSelection();

  std::weak_ptr<YLPrivateMessageInputViewDelegate> delegate_;
  std::shared_ptr<UIExpandingTextView> textView_;
  std::shared_ptr<pf::ui::Button> sendBtn_;
  std::shared_ptr<NREditControlView> editControlView_;
  std::shared_ptr<pf::ui::Button> sharpBtn_, atBtn_, faceBtn_, cameraBtn_, picBtn_;
  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  std::shared_ptr<pf::ui::ActionSheet> actionSheet_;
  long actionSheetTag_ = 0;
  pf::ui::TextRange16 textLocation_;
};
