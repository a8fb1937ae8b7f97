/*
 * Gathers the events of five panes by implementing their delegate interfaces, and has one weak
 * delegate of its own for what must go further up; the quoted message has no delegate and only
 * displays. Counting belongs to the NREditControlView inside the toolbar, while the panel has its
 * own leftCount_ and indexOfCutOff_ beside the counter's fields of the same names.
 */
#pragma once
// The editor's writing panel: title bar, text pane, receiver row (private
// messages), toolbar, quoted message and picture thumbnail, laid out for one
// edit type. After every change of the text it runs the word counter, cuts a
// text that reached the hard maximum and decides whether send is enabled.
// User actions on the panes go to its delegate (the editor). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "compose/NREditPanes.h"
#include "compose/NREditToolBarView.h"
#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}
class NRDataMsgRecord;
class NRDataSimpleAccount;

class NREditViewDelegate {
 public:
  virtual ~NREditViewDelegate() = default;
  // NREditContentViewDelegate has a method of the same name and signature. The panel implements
  // that one and calls this one on its delegate, so a change to either signature concerns both
  // steps.
  virtual void textViewDidChangeForContent(pf::ui::TextView& textView) = 0;
  virtual void editViewTitlebarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) = 0;
  virtual void editViewToolbarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) = 0;
  virtual void editViewUserListAddUserButtonClicked(const std::shared_ptr<pf::ui::Button>& button) = 0;
  virtual void picViewImageButtonClicked() = 0;
  virtual void picViewCancelButtonClicked() = 0;
  // Asks instead of tells: NREditViewController answers with its saved text, or an empty string
  // when it has none.
  virtual std::string getShareContent() = 0;
};

class NREditView : public pf::ui::View,
                   public NREditToolBarViewDelegate,
                   public NREditPicViewDelegate,
                   public NREditContentViewDelegate,
                   public NREditTitleViewDelegate,
                   public NREditUserListDelegate {
 public:
  static constexpr double kWidth = 700;
  static constexpr double kHeight = 302;
  // The quoted message adds 70 to the height (372 - 302). The editor's portrait y drops by the
  // same 70, from 381 to 311, so the lower edge stays at 683 in both forms: 381 + 302 = 311 + 372.
  // Change these numbers together.
  static constexpr double kHeightWithOriginal = 372;

  static std::shared_ptr<NREditView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t type, bool originalTextView);
  explicit NREditView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NREditView() override;

  void relayoutViewsWithType(std::int32_t type, bool originalTextView);
  void setTitleView(std::int32_t type, const std::shared_ptr<NRDataMsgRecord>& msgData,
                    const std::shared_ptr<NRDataSimpleAccount>& toAccount);
  void setOriginalText(const std::optional<std::string>& text, std::shared_ptr<const pf::gfx::Image> head);
  std::shared_ptr<pf::ui::TextView> getTextViewOfEditContent() const;
  void setTextToEditContent(const std::optional<std::string>& text);
  void setTextToShareContentLable(const std::string& text);
  std::string getContentViewText() const;
  bool isEditviewTextValid() const;
  bool hasUserInUserList() const;
  bool hasPicImage() const;
  void addPicView(const std::shared_ptr<const pf::gfx::Image>& image);
  void removePicView();
  bool isKeyboardAvailable() const;
  void showKeyboard();
  void hideKeyboard();
  void updateCharacterCounter(pf::ui::TextView& textView);
  // For the share editor, whose label is part of the post: label and typed text count together.
  // Using the other form there would show too many words left.
  void updateCharacterCounter(pf::ui::TextView& textView, const pf::ui::Label& shareLabel);

  // These accessors return references to the panel's own pointers; copy the shared_ptr if the pane
  // must outlast the panel.
  const std::shared_ptr<NREditTitleView>& titleView() const { return titleView_; }
  const std::shared_ptr<NREditContentView>& contentView() const { return contentView_; }
  const std::shared_ptr<NREditUserList>& userList() const { return userList_; }
  const std::shared_ptr<NREditToolBarView>& toolBarView() const { return toolBarView_; }
  const std::shared_ptr<NREditOriginalTextView>& originalTextView() const { return originalTextView_; }
  const std::shared_ptr<NREditPicView>& picView() const { return picView_; }
  std::int32_t leftCount() const { return leftCount_; }
  std::int32_t indexOfCutOff() const { return indexOfCutOff_; }
  bool checked() const { return checked_; }
  // Sets only the panel's flag. The toolbar's checkbox is not touched here; its state is passed
  // separately to showCheckBox.
  void setChecked(bool checked) { checked_ = checked; }
  std::int32_t type() const { return type_; }
  std::shared_ptr<NREditViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NREditViewDelegate> d) { delegate_ = std::move(d); }

  // Pane answers.
  void textViewDidChangeForContent(pf::ui::TextView& textView) override;
  void titlebarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) override;
  void toolbarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) override;
  // NREditViewDelegate has no checkbox callback, so the editor is not told through it and has to
  // read checked() when it needs the state.
  void toolbarCheckBoxClicked(bool checked) override;
  // The pane passes itself, but the panel's delegate expects a button, so this event cannot be
  // handed on unchanged.
  void editUserListaAddUserButtonClicked(NREditUserList& list) override;
  void picViewImageButtonClicked() override;
  void picViewCancelButtonClicked() override;

  // Touches that end on the panel itself are absorbed.
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override {}

 private:
  void build(std::int32_t type, bool originalTextView);
  void runCounter();
  void applyCount(pf::ui::TextView& textView);

  std::shared_ptr<NREditTitleView> titleView_;
  std::shared_ptr<NREditContentView> contentView_;
  std::shared_ptr<NREditUserList> userList_;
  std::shared_ptr<NREditToolBarView> toolBarView_;
  std::shared_ptr<NREditOriginalTextView> originalTextView_;
  std::shared_ptr<NREditPicView> picView_;
  bool picLeaving_ = false;
  // Starts at the full word limit, the same 140 the toolbar's counter starts with, so both agree
  // before any text is counted.
  std::int32_t leftCount_ = 140;
  std::int32_t indexOfCutOff_ = 0;
  bool checked_ = false;
  std::int32_t type_ = 1;
  std::weak_ptr<NREditViewDelegate> delegate_;
};
