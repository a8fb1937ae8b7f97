/*
 * Lets a test script one conversation and then inspect the page that shows it. Line entries become
 * an answer packet in conversationPage, ready to be served by the loopback server, and open()
 * builds the window, the panel stack and the page on top of it. RecordingActions is the stack's
 * delegate and keeps the page's requests for later checks. The helpers that turn, scroll or read
 * the table use the stack_ and page_ that open() sets, without a null check, so open() has to come
 * first.
 */
#pragma once
// The conversation page for dave in a panel stack against the loopback
// command server, with pages of the conversation as the server writes them
// and an action delegate that records what the page asks for.
#include "PmUiTestSupport.h"
#include "app_shell/NRNullContentView.h"
#include "app_shell/NRPicPreviewView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "http_server.h"
#include "pf/gfx/ImageCodec.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "compose/NRFaceKeyBoardController.h"
#include "pf/core/NotificationCenter.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/MenuController.h"
#include "pf/ui/ProgressView.h"
#include "pf/ui/TableView.h"
#include "private_messages_ui/NRPrivateMessageDeleteBtnView.h"
#include "private_messages_ui/NRPrivateMessageDetailView.h"
#include "private_messages_ui/NRPrivateMsgBodyView.h"
#include "private_messages_ui/NRPrivateMessageDetailHeadView.h"
#include "private_messages_ui/NRPrivateMsgConversationCell.h"
#include "private_messages_ui/NRPrivateMsgConversationContent.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRLoadFinishTableViewCell.h"

namespace pmui_test {

// A line has no time of its own; conversationPage derives it from the position in the list.
struct Line {
  std::int64_t id;
  std::string text;
  std::int8_t box = 1;  // 1 from dave, 2 from alice
  std::string picture{};  // the picture's address, none by default
};

// A page of the conversation with dave, newest first.
inline AnswerPacket conversationPage(const std::vector<Line>& lines, std::int32_t newest = 1'700'000'000) {
  AnswerPacket answer;
  std::vector<brisel::PrivateMsg> msgs;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    brisel::PrivateMsg p;
    // Each step down the list is ten minutes older: with the default newest, index 2 gets
    // 1,700,000,000 - 2 * 600 = 1,699,998,800.
    p.message = wireMsg(l.id, l.box == 2 ? "alice" : "dave", l.text, newest - static_cast<std::int32_t>(i) * 600);
    // The author of these lines is alice, so parentAuthor is the field that ties the message to
    // dave.
    if (l.box == 2) p.message.parentAuthor = "dave";
    if (!l.picture.empty()) p.message.imageUrls = {l.picture};
    p.msgBox = l.box;
    msgs.push_back(p);
  }
  putList(answer, "privateMsgList", msgs);
  putList(answer, "privateUserList", std::vector<brisel::PrivateUser>{wirePrivateUser("dave", "大卫")});
  putList(answer, "refAccountList", std::vector<brisel::SimpleAccount>{wireAccount("dave", "大卫")});
  // Set whatever the length of lines, so even a page of one message announces older ones.
  answer.body().set("hasNext", static_cast<std::int8_t>(1));
  return answer;
}

// The ids fall together with the times: 505 gets the newest time, 501 one that is 4 * 600 = 2400
// seconds earlier. Keep that order when adding lines.
inline const std::vector<Line> kLines{
    {505, "好的，那就周六早上八点在地铁站见，不见不散！", 1},
    {504, "嗯", 2},
    {503, "山顶的照片", 1, "http://pic.example/mountain.jpg"},
    {502, "我把路线图发给你了 #爬山# 看看怎么样", 2},
    {501, "周末一起去爬山吗？", 1},
};

// The action delegate of the stack: records what the page asks of the base page controller.
class RecordingActions : public NRRightSideActionDelegate {
 public:
  // A missing address is stored as an empty string, so the size of webs still equals the number of
  // calls.
  void openWebView(const std::optional<std::string>& url) override { webs.push_back(url.value_or("")); }
  void openLargeImage(const std::optional<std::string>&, const std::shared_ptr<NRDataMsgRecord>&,
                      const pf::core::ObjectRef&, int) override {}
  void openLargeImage(const std::optional<std::string>&, std::int64_t, int, const pf::core::ObjectRef&) override {}
  void openMapWithLatitude(double, double) override {}
  void openEmailSharing(const std::optional<std::string>&) override {}
  void openPhotoAlbum(const std::shared_ptr<NRDataAccount>&, const std::optional<std::string>&) override {}
  void openAudio(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>&,
                 const std::optional<std::string>&, const std::optional<std::string>&,
                 const pf::core::ObjectRef&) override {}
  void openFaceBoard() override {
    // Counts openings only; closeFaceBoard leaves the number alone.
    ++boards;
    pf::core::Dictionary info;
    // No board is built: listeners learn the height from the notification alone. A test can change
    // boardHeight beforehand to simulate another size.
    info[kUserInfoFaceKeyBoardHeight] = pf::core::Value(boardHeight);
    pf::core::NotificationCenter::defaultCenter().post(kNotificationFaceKeyBoardWillShow, pf::core::Value(),
                                                       pf::core::Value(info));
  }
  void closeFaceBoard() override {
    pf::core::NotificationCenter::defaultCenter().post(kNotificationFaceKeyBoardWillHide);
  }
  // The picture overlay as the base page controller makes it (with the
  // editor's preview inside once NRPreviewView registered its maker).
  void openPreview(std::shared_ptr<const pf::gfx::Image> picture, std::weak_ptr<NRPreviewViewDelegate> d) override {
    // The overlay starts with an empty frame. This reference keeps it alive until closePreview,
    // while the delegate is passed on weakly and is not kept alive by it.
    preview = NRPicPreviewView::initWithFrame(pf::gfx::Rect(), std::move(picture), std::move(d));
  }
  void closePreview() override { preview.reset(); }
  std::shared_ptr<NRPicPreviewView> getPicPreview() const override { return preview; }
  std::shared_ptr<NRPicPreviewView> preview;
  std::vector<std::string> webs;
  int boards = 0;
  double boardHeight = 300;
};

class ConversationPage : public PmUiFixture {
 protected:
  // The page goes before the stack, and the stack leaves the window before its reference is
  // dropped. stack_ is null when a test never called open(). The base runs last because it
  // destroys the window and the virtual clock.
  void TearDown() override {
    page_.reset();
    if (stack_) stack_->removeFromSuperview();
    stack_.reset();
    pf::ui::MenuController::resetShared();
    PmUiFixture::TearDown();
  }
  // The page for dave in a panel stack, as the right panel shows it.
  // newestId: the newest message of the conversation as its list row shows it.
  std::shared_ptr<NRPrivateMessageDetailView> open(int orientation, std::int32_t unread = 0,
                                                   std::optional<std::string> faceUrl = std::nullopt,
                                                   std::int64_t newestId = 0) {
    // Creates window_, which the stack is added to below.
    start(orientation);
    const auto screen = pf::ui::Application::screenBounds(orientation);
    // A panel 480 wide at the right edge, below the 20 points of the status bar: a 768 by 1024
    // screen gives x 288, y 20 and height 1004. turn() repeats this formula, so change both
    // together.
    stack_ = YLNavigationCtrView::initWithFrame(pf::gfx::Rect(screen.size.width - 480, 20, 480, screen.size.height - 20));
    // Set before the push, so that requests the page makes while it appears are recorded too.
    stack_->setActionDelegate(actions_);
    window_->addSubview(stack_);
    auto record = std::make_shared<NRDataPrivateMsgRecord>();
    auto user = std::make_shared<NRDataPrivateUser>();
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(std::string("dave"));
    account->setNickName(std::string("大卫"));
    account->setIsVIP(1);
    account->setFaceUrl(faceUrl);
    user->setSimpleAccount(account);
    user->setTargetUnreadCount(unread);
    record->setPrivateUser(user);
    // With 0 the record has no message object at all, which differs from a message whose id is 0.
    if (newestId != 0) {
      auto newest = std::make_shared<NRDataMsgRecord>();
      newest->setMsgId(newestId);
      record->setMessageRecord(newest);
    }
    page_ = NRPrivateMessageDetailView::msgViewWithMsgRecord(record);
    page_->layoutToInterfaceOrientation(orientation);
    stack_->pushView(page_, false);
    // Work already due runs first, at the current virtual time; the second that follows lets short
    // timers and animations finish before the test looks at the page.
    settle();
    advance(1);
    return page_;
  }
  long rows() { return page_->tableView()->timelineView()->numberOfRowsInSection(0); }
  void scrollViewToEnd() {
    page_->scrollViewToButtom();
    advance(1);
  }
  // The turn as the application makes it: the status bar turns (the keyboard
  // follows), then the panel and the page are laid out for the new size.
  void turn(int orientation) {
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    const auto screen = pf::ui::Application::screenBounds(orientation);
    // The new bounds must be read after the status bar has turned, and the panel resized before
    // the page is laid out inside it.
    stack_->setFrame(pf::gfx::Rect(screen.size.width - 480, 20, 480, screen.size.height - 20));
    page_->layoutToInterfaceOrientation(orientation);
    settle();
    advance(1);
  }
  std::shared_ptr<NRPrivateMsgConversationCell> cellAt(long r) {
    auto table = page_->tableView()->timelineView();
    // A table holds cells only for rows near the visible area, so the row is scrolled into view
    // first. This moves the table, so read any scroll offset of interest beforehand. The result is
    // null when the row shows another kind of cell, and callers need to check it.
    table->scrollToRowAtIndexPath({0, r}, pf::ui::TableViewScrollPosition::Middle, false);
    settle();
    return std::dynamic_pointer_cast<NRPrivateMsgConversationCell>(table->cellForRowAtIndexPath({0, r}));
  }
  // The count covers the server's whole command log, so compare the values before and after an
  // action. A request without msgType is not counted.
  std::size_t sessionRequests() {
    std::size_t n = 0;
    for (auto& c : listRequests())
      if (c.body->int8("msgType") == 2) ++n;
    return n;
  }
  void postKeyboard(const char* name, double height) {
    pf::core::Dictionary info;
    // Portrait only: the frame is 768 wide and ends at y 1004, so a height of 264 starts at 740.
    // It travels as a string, and no keyboard is shown, only the notification posted.
    info[pf::ui::kKeyboardFrameEndUserInfoKey] =
        pf::core::Value(pf::ui::stringFromRect(pf::gfx::Rect(0, 1004 - height, 768, height)));
    pf::core::NotificationCenter::defaultCenter().post(name, pf::core::Value(), pf::core::Value(info));
  }

  std::shared_ptr<YLNavigationCtrView> stack_;
  std::shared_ptr<NRPrivateMessageDetailView> page_;
  // The fixture's own reference keeps the recorder readable for the whole test, whether or not the
  // stack holds one.
  std::shared_ptr<RecordingActions> actions_ = std::make_shared<RecordingActions>();
};

}  // namespace pmui_test
