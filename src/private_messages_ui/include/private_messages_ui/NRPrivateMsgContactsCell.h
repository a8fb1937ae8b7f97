#pragma once
// One row of the conversation list: built from the conversation's cell
// layout, it loads the partner's face, shows the unread and failed-send
// marks, and in delete mode lays itself out again at the narrower width.
// The conversation bubbles' cell derives from it. Main thread only.

#include <memory>

#include "timeline_ui/BaseTimelineCell.h"

class NRDataPrivateMsgRecord;
class NRPrivateMsgContactsContent;

class NRPrivateMsgContactsCell : public BaseTimelineCell {
 public:
  static constexpr double kWidth = 480;
  static constexpr double kEditingWidth = 430;

  NRPrivateMsgContactsCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier);
  ~NRPrivateMsgContactsCell() override;

  static std::shared_ptr<NRPrivateMsgContactsCell> initWithStyle(int style, const std::string& reuseIdentifier,
                                                                 const LayoutRef& layout,
                                                                 const std::shared_ptr<NRMsgItemViewProtocol>& delegate);

  std::shared_ptr<NRDataPrivateMsgRecord> privateRecord() const;
  std::shared_ptr<NRPrivateMsgContactsContent> contactsContent() const;

  void buildSubView() override;
  OptText faceIconUrl() const override;
  OptText imageThumbnailUrl() const override;
  OptText videoThumbnailUrl() const override;
  pf::core::ObjectRef requestContext() const override;
  // Whether a returned request context is this row's (its partner id).
  bool responceVerification(const pf::core::ObjectRef& context) const;

  virtual void setFailedMark();
  virtual void setNewMsgMark();
  void setEditing(bool editing, bool animated = false) override;
  virtual void setLayoutIfEditing(bool editing);
  void layoutSubviews() override;

 protected:
  // The row changed into or out of delete mode (the editing flag or the
  // swipe's delete confirmation).
  virtual void editingChanged(bool editing, bool animated);

 private:
  bool deleteMode_ = false;
};
