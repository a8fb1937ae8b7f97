#pragma once
// The text of one bubble: the styled message text with its tap areas, and a
// long-press menu to copy the text and, after a failed send, to send it
// again. Main thread only.

#include <memory>

#include "timeline_ui/MsgBodyView.h"

class NRDataPrivateMsgRecord;

class NRPrivateMsgBodyView : public MsgBodyView {
 public:
  static constexpr const char* kReSendAction = "handleReSend:";

  static std::shared_ptr<NRPrivateMsgBodyView> initWithFrame(const pf::gfx::Rect& frame,
                                                             const std::shared_ptr<NRMsgDetailedCellLayout>& layout,
                                                             const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  using MsgBodyView::MsgBodyView;
  ~NRPrivateMsgBodyView() override;

  std::shared_ptr<NRDataPrivateMsgRecord> privateRecord() const;
  // Adds the long-press recogniser.
  void addLongPressMenu();
  void showPrivateActionMenu(pf::ui::GestureRecognizer& recognizer);
  void handleReSend();

  bool canPerformAction(const std::string& action, const pf::core::Object* sender) override;
  void performAction(const std::string& action, pf::core::Object* sender) override;
};

// Fixes a record's undecided media type before a resend: 2 with a picture,
// 1 otherwise.
void fixPrivateMsgMediaType(NRDataPrivateMsgRecord& record);
