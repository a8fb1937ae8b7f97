/*
 * Shows the text body of a private message and gives it a long-press menu. The menu offers copy,
 * and also re-send when the message's state allows it. Re-send is handled here by passing the
 * record to the delegate, while other actions go to the base class. The message record is reached
 * through the cell layout, which may be absent, so users of it test for null.
 */
#include "private_messages_ui/NRPrivateMsgBodyView.h"

#include "PmUiSupport.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/MenuController.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"

using pf::gfx::Rect;

// Fills in a media type only when it is below 1: a record at 0 becomes 2 if its message has a
// picture and 1 otherwise, while a value already set is kept. Both re-send paths, the menu here
// and the buttons in the conversation content, call it before handing the record on.
void fixPrivateMsgMediaType(NRDataPrivateMsgRecord& record) {
  if (record.mediaType() >= 1) return;
  const auto& message = record.messageRecord();
  record.setMediaType(message && message->hasPicture() ? 2 : 1);
}

std::shared_ptr<NRPrivateMsgBodyView> NRPrivateMsgBodyView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRMsgDetailedCellLayout>& layout,
    const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  auto view = std::make_shared<NRPrivateMsgBodyView>(frame);
  view->cellLayout_ = layout;
  view->dataMsgRecord_ = layout ? layout->dataMsgRecord() : nullptr;
  view->setDelegate(delegate);
  view->setBackgroundColor(pf::gfx::Color::clear());
  return view;
}

NRPrivateMsgBodyView::~NRPrivateMsgBodyView() = default;

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMsgBodyView::privateRecord() const {
  auto l = layout();
  return l ? l->dataPrivateMsg() : nullptr;
}

// Uses shared_from_this, so the view must already be owned by a shared_ptr, as it is after
// initWithFrame. It cannot be called from the constructor.
void NRPrivateMsgBodyView::addLongPressMenu() {
  auto press = std::make_shared<pf::ui::LongPressGestureRecognizer>();
  press->addTarget(std::static_pointer_cast<NRPrivateMsgBodyView>(shared_from_this()),
                   &NRPrivateMsgBodyView::showPrivateActionMenu);
  addGestureRecognizer(press);
}

void NRPrivateMsgBodyView::showPrivateActionMenu(pf::ui::GestureRecognizer& recognizer) {
  // A single press reports several states; reacting only to the first keeps the menu from being
  // rebuilt while the finger stays down.
  if (recognizer.state() != pf::ui::GestureState::Began) return;
  std::vector<std::shared_ptr<pf::ui::MenuItem>> items{
      std::make_shared<pf::ui::MenuItem>(pmui::localized("PrivateMessage_copy"), kCopyAction)};
  auto record = privateRecord();
  // States 2 and 4 are the ones for which the conversation content also shows its re-send
  // controls.
  if (record && (record->msgState() == 2 || record->msgState() == 4))
    items.push_back(std::make_shared<pf::ui::MenuItem>(pmui::localized("PrivateMessage_reSend"), kReSendAction));
  auto menu = pf::ui::MenuController::sharedMenuController();
  menu->setMenuItems(std::move(items));
  becomeFirstResponder();
  auto view = recognizer.view();
  const pf::gfx::Point at = recognizer.locationInView(view.get());
  // An empty rectangle at the touch point makes the menu point at the finger rather than at the
  // whole body.
  menu->setTargetRect(Rect(at.x, at.y, 0, 0), view);
  menu->setMenuVisible(true, true);
}

void NRPrivateMsgBodyView::handleReSend() {
  auto record = privateRecord();
  if (!record) return;
  fixPrivateMsgMediaType(*record);
  auto d = delegate();
  // The delegate is asked whether it answers this call first, because handling it is optional.
  if (d && d->answers(NRMsgItemViewProtocol::kReSendPrivateMessage)) d->reSendPrivateMessage(record);
}

// Message state is not tested here; showPrivateActionMenu decides whether the re-send entry
// appears.
bool NRPrivateMsgBodyView::canPerformAction(const std::string& action, const pf::core::Object*) {
  return action == kCopyAction || action == kReSendAction;
}

void NRPrivateMsgBodyView::performAction(const std::string& action, pf::core::Object* sender) {
  if (action == kReSendAction)
    handleReSend();
  else
    MsgBodyView::performAction(action, sender);
}
