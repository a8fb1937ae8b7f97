#pragma once
// A comment row of the message detail page: its content goes into the
// cell's content view, it never shows a selection colour, and selecting it
// pops up a sheet of actions (comment, delete or talk, copy). The editor
// actions go through an opener that the editor's owner registers (the detail
// pages link the editor; this library does not). Main thread only.

#include <functional>
#include <memory>

#include "pf/ui/AlertView.h"
#include "timeline_ui/BaseTimelineCell.h"

class NRCommentContentView;
class NRDataMsgRecord;
class NRDataWQSmpInf;

class NRCommentCell : public BaseTimelineCell, public pf::ui::ActionSheetDelegate {
 public:
  // The editors a comment row opens.
  enum class EditorKind { Comment, Rebroadcast, TalkForContent };
  // Opens the editor of the kind for the record, inside the micro-group when given.
  using EditorOpener = std::function<void(EditorKind kind, const std::shared_ptr<NRDataMsgRecord>& record,
                                          const std::shared_ptr<NRDataWQSmpInf>& microGroup)>;
  static void setEditorOpener(EditorOpener opener);
  static void openEditor(EditorKind kind, const std::shared_ptr<NRDataMsgRecord>& record,
                         const std::shared_ptr<NRDataWQSmpInf>& microGroup);

  // Where the sheet points, in the row.
  static pf::gfx::Rect sheetAnchor() { return {300, 20, 20, 20}; }

  using BaseTimelineCell::BaseTimelineCell;
  ~NRCommentCell() override;

  void buildSubView() override;
  void setSelected(bool selected, bool animated = false) override {}
  std::shared_ptr<NRCommentContentView> content() const;

  void popUpCommandList();
  bool shouldActionSheetDisplayed() const;
  const std::shared_ptr<pf::ui::ActionSheet>& commentActionSheet() const { return commentActionSheet_; }
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void didDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;

  void commentButtonTouched();
  void dialogButtonTouched();
  void deleteButtonTouched();
  void copyFulltextButtonTouched();

  // Whether the comment is the current account's own (ids compared ignoring case).
  bool isOwnComment() const;
  // A comment of a micro-group of type 1.
  bool isInTypeOneMicroGroup() const;

 private:
  std::shared_ptr<pf::ui::ActionSheet> commentActionSheet_;
};
