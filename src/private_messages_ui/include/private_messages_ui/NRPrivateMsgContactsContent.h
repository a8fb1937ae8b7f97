#pragma once
// The content of one conversation row: the partner's face (a tap reports the
// account), the verified mark, the nickname, the newest message's time and
// its first two lines, and the unread and failed-send marks. Every position
// comes from the row's cell layout. Main thread only.

#include <memory>

#include "timeline_ui/GuestTimelineCellContentView.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

class NRPrivateMsgContactsContent : public GuestTimelineCellContentView {
 public:
  static constexpr double kWidth = 480;
  static constexpr const char* kNewMarkName = "t_pelto_letter_icon_new.png";
  static constexpr const char* kErrorMarkName = "t_pelto_letter_list_icon_error.png";

  using GuestTimelineCellContentView::GuestTimelineCellContentView;
  ~NRPrivateMsgContactsContent() override;

  void setViewFrame() override;
  void setVipIconFrame() override;
  void setNickNameFrame() override;
  void setMsgContentFrame() override;
  void nickNameAction() override;

  void showWarningIcon();
  void hideWarningIcon();
  void showNewMsgLabel();
  void hideNewMsgLabel();

  const std::shared_ptr<pf::ui::ImageView>& newMsgMark() const { return newMsgMark_; }
  const std::shared_ptr<pf::ui::ImageView>& warningMark() const { return warningMark_; }
  const std::shared_ptr<pf::ui::Label>& nickNameLabel() const { return nickNameLabel_; }
  const std::shared_ptr<pf::ui::Label>& timeLabel() const { return timeLabel_; }

 private:
  void placeMarks();

  std::shared_ptr<pf::ui::ImageView> newMsgMark_;
  std::shared_ptr<pf::ui::ImageView> warningMark_;
  std::shared_ptr<pf::ui::Label> nickNameLabel_;
  std::shared_ptr<pf::ui::Label> timeLabel_;
};
