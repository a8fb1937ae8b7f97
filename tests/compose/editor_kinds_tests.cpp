// The editor on the real app shell: every kind of post opened by its class
// operation, sending (the draft handed over, the post reaching the loopback
// server), the over-limit and close questions, keeping a draft, keyboards,
// rotation, emoticons and location.
#include "EditorTestSupport.h"

#include "app_shell/NRTipsView.h"
#include "compose/NREditUtilities.h"
#include "compose/NRFaceKeyBoard.h"
#include "compose/NRLocationButton.h"
#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "http_server.h"
#include "pf/core/Reachability.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/TableView.h"
#include "app_shell_ui/NRScreenRequest.h"

namespace compose_test {
namespace {

// Records every draft handed to it, then keeps and sends it as the real manager does.
class RecordingDrafts : public NRDraftManager {
 public:
  // The draft is copied before the base class sees it, so the record shows the fields as the
  // editor set them, whatever happens to the original later. The copy is shallow where the draft
  // holds pointers: the share tests still find the very same share record in it. The base call
  // then does the real keeping and sending, and its result is passed back unchanged.
  bool draftmanagerSaveDraft(const NRDraftRef& draft, bool needSend) override {
    handed.push_back({std::make_shared<NRDraftType>(*draft), needSend});
    return NRDraftManager::draftmanagerSaveDraft(draft, needSend);
  }
  // One hand-over: the copied draft, and whether the editor asked for it to be sent (true) or only
  // kept (false).
  struct Handed {
    std::shared_ptr<NRDraftType> draft;
    bool send;
  };
  // In order of arrival. Tests clear it before a new round, so a size of 1 proves that one tap
  // handed over one draft, neither none nor two.
  std::vector<Handed> handed;
};

// A nick name or face left as nullopt stays absent in the record. That matters to the titles: an
// account "bob" without a nick name is shown by its id, as in "对bob说", while "lihua" with one is
// shown as 李华.
std::shared_ptr<NRDataSimpleAccount> account(const std::string& id, std::optional<std::string> nick,
                                             std::optional<std::string> face = std::nullopt) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName(std::move(nick));
  a->setFaceUrl(std::move(face));
  return a;
}

// The record type decides what a comment opens with: type 2 is carried along as text behind the
// cursor, type 1 leaves the comment empty. The time is fixed so that a draft's relMessageDate can
// be compared with a known number.
std::shared_ptr<NRDataMsgRecord> message(std::int64_t id, std::uint8_t recordType, const std::string& text,
                                         std::shared_ptr<NRDataSimpleAccount> author) {
  auto m = std::make_shared<NRDataMsgRecord>();
  m->setMsgId(id);
  m->setType(recordType);
  m->setContent(text);
  m->setTime(1'700'000'000);
  m->setAccount(std::move(author));
  return m;
}

// Appends whole strings, so a multi-byte character such as 字 is never split; a count of zero or
// less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Puts the recorder in place of the shared draft manager, so a test can look at what the editor
// handed over and still see the draft stored or posted.
class EditorKinds : public EditorTest {
 protected:
  // The base set-up runs first, then the shared manager is replaced. This has to come before an
  // editor saves anything, or the draft would go past the recorder.
  void SetUp() override {
    EditorTest::SetUp();
    recorder_ = std::make_shared<RecordingDrafts>();
    NRDraftManager::setSharedManager(recorder_);
  }
  std::shared_ptr<RecordingDrafts> recorder_;
};

// A table of expectations, run through one loop: every row opens an editor, checks title, visible
// parts, text, cursor and frames, tries to open a second editor, and closes the first again.
TEST_F(EditorKinds, EveryKindOpenedByItsClassOperation) {
  start(1);
  auto bob = account("bob", std::nullopt);
  auto lihua = account("lihua", std::string("李华"));
  auto quoted = message(77, 2, "原文内容", lihua);
  auto group0 = std::make_shared<NRDataWQSmpInf>();
  group0->setWqId(9);
  group0->setWqType(0);
  group0->setWqName(std::string("读书会"));
  auto share = std::make_shared<NRDataShareInfo>();
  share->setShareAccId(std::string("album_owner"));
  auto picture = pf::gfx::Image::filled(200, 100, pf::gfx::Color::rgba(0.2, 0.5, 0.8, 1));
  // One row gives the way to open the editor and what must then be seen. The flags stand for parts
  // that must be shown; a false flag demands that the part is hidden, not merely that it is
  // ignored.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<NREditViewController>()> open;
    int type;
    const char* title;
    bool receiver, quote, location, checkbox, picture;
    // The text expected in the edit view. A carried-on message names its author by account id, "
    // || @lihua: 原文内容", although the window title uses the nick name 李华.
    std::string text;
    // Counted in characters, not in UTF-8 bytes: "你好" takes six bytes but puts the cursor at 2.
    // Behind a text of the user's own or an "@bob " the cursor stands at the end; before a
    // carried-on " || @lihua: ..." it stands at 0, so new words go in front.
    std::size_t cursor;
  } cases[] = {
      {"new", [] { return NREditViewController::shareShowNewEditViewController(); }, 1, "发广播", false, false, true,
       false, false, "", 0},
      {"new with text", [] { return NREditViewController::shareShowNewEditViewController("你好"); }, 1, "发广播", false,
       false, true, false, false, "你好", 2},
      {"comment", [&] { return NREditViewController::shareShowCommentEditViewController(quoted); }, 2, "评论", false,
       true, false, true, false, " || @lihua: 原文内容", 0},
      {"talk to", [&] { return NREditViewController::shareShowTalkForUserEditViewController(bob); }, 3, "对bob说", false,
       false, false, false, false, "@bob ", 5},
      {"talk about", [&] { return NREditViewController::shareShowTalkForContentEditViewController(quoted); }, 4,
       "对李华说", false, true, false, false, false, "", 0},
      {"rebroadcast", [&] { return NREditViewController::shareShowRebroadcastEditViewController(quoted); }, 5, "转播",
       false, true, false, false, false, " || @lihua: 原文内容", 0},
      {"private", [&] { return NREditViewController::shareShowPrivateEditViewController(lihua); }, 6, "私信给李华", true,
       false, false, false, false, "", 0},
      {"feedback", [] { return NREditViewController::shareShowFeedbackEditViewController(); }, 7, "意见反馈", false,
       false, true, false, false, "#", 0},
      {"micro-group", [&] { return NREditViewController::shareShowNewEditViewControllerWithMicroGroupInf(group0); }, 8,
       "发微群话题", false, false, true, true, false, "", 0},
      {"share", [&] { return NREditViewController::shareShowShareInfoViewController("unused", picture, share); }, 9,
       "发广播", false, false, true, false, true, "", 0},
      {"background", [&] { return NREditViewController::shareShowBgImageEditViewController("换了新背景", picture); },
       10, "发广播", false, false, true, false, true, "换了新背景", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto editor = c.open();
    ASSERT_TRUE(editor);
    // The editor must be the current one as soon as the class operation returns. The layout is
    // read only after another second has gone by.
    ASSERT_EQ(currentEditor(), editor);
    advance(1);
    auto view = editor->editView();
    EXPECT_EQ(editor->type(), c.type);
    EXPECT_EQ(view->titleView()->titleLable()->text(), c.title);
    // The expected flags say "shown" and the view says "hidden", hence the negation in these four
    // checks.
    EXPECT_EQ(!view->userList()->isHidden(), c.receiver);
    EXPECT_EQ(!view->originalTextView()->isHidden(), c.quote);
    EXPECT_EQ(!view->toolBarView()->locationControlView()->isHidden(), c.location);
    EXPECT_EQ(!view->toolBarView()->checkbox()->isHidden(), c.checkbox);
    EXPECT_EQ(view->hasPicImage(), c.picture);
    const std::string& text = view->getTextViewOfEditContent()->text();
    // The feedback text is only partly fixed: it must start with the tag (rfind from position 0
    // finds it at 0) and contain no comma. The "#" in the table row is therefore not compared, nor
    // is its cursor.
    if (c.type == 7) {
      EXPECT_EQ(text.rfind("#平板客户端意见反馈#", 0), 0u) << text;
      EXPECT_EQ(text.find(','), std::string::npos);
    } else {
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(view->getTextViewOfEditContent()->selectedRange().location, c.cursor);
    }
    // Panel frames by the quoted message, above the 264-point keyboard.
    const double height = c.quote ? 372 : 302;
    // The x of 34 centres a panel 700 wide on a screen 768 wide. The y is what is left above
    // keyboard, panel and a gap of 23: 1024 - 264 - 302 - 23 = 435 without a quote, and 365 with
    // one.
    EXPECT_EQ(view->frame(), pf::gfx::Rect(34, 1024 - 264 - height - 23, 700, height));
    EXPECT_EQ(view->titleView()->frame(), pf::gfx::Rect(0, 0, 700, 51));
    // The row for the receiver pushes the content down by 50 points, from 48 to 98.
    EXPECT_EQ(view->contentView()->frame().origin.y, c.receiver ? 98 : 48);
    // The tool bar keeps its place in both panel heights; the 70 points that a quote adds do not
    // move it.
    EXPECT_EQ(view->toolBarView()->frame(), pf::gfx::Rect(0, 254, 700, 52));
    // The share's words are held in a label, built from the account id in the share record, and
    // the edit view itself stays empty. The text "unused" given on opening must not turn up there.
    if (c.type == 9) {
      EXPECT_EQ(view->contentView()->shareContentLable()->text(), "分享了相册图片 @album_owner ");
      EXPECT_EQ(view->picView()->frame(), pf::gfx::Rect(575, 185, 110, 117));
    }
    // The background share has no such label, and its picture sits in a frame of its own, smaller
    // than the one of the album share.
    if (c.type == 10) {
      EXPECT_EQ(view->picView()->frame(), pf::gfx::Rect(580, 206, 105, 90));
    }
    // A second editor while this one shows is dropped.
    auto second = NREditViewController::shareShowNewEditViewController("不该出现");
    EXPECT_EQ(currentEditor(), editor);
    // Closing is needed before the next row, since an editor still showing would make the next
    // opening be dropped. The ASSERT stops the test here instead of letting all later rows fail
    // for that reason.
    editor->close();
    advance(1);
    ASSERT_FALSE(currentEditor());
  }
}

TEST_F(EditorKinds, QuotedMessageShowsItsAuthorsFaceFromThePictureServer) {
  // A loopback server plays the picture server, so the face is really fetched and decoded, not
  // just set on the view.
  nrtest::HttpServer pictures;
  auto face = pf::gfx::Image::filled(50, 50, pf::gfx::Color::rgba(0.9, 0.1, 0.1, 1));
  const auto png = pf::gfx::encodePNG(*face);
  ASSERT_TRUE(png);
  pictures.setHandler([&](const nrtest::HttpRequestRecord&) {
    return nrtest::HttpReply::ok(std::string(png->begin(), png->end())).header("Content-Type", "image/png");
  });
  // The argument is the orientation: 1 is portrait, 3 is landscape.
  start(1);
  auto author = account("lihua", std::string("李华"), pictures.url("/face/lihua.png"));
  auto editor = NREditViewController::shareShowCommentEditViewController(message(5, 1, "有图有真相", author));
  ASSERT_TRUE(editor);
  auto head = editor->editView()->originalTextView()->head();
  // Read before anything is pumped, so the default head must still be there: the face comes in
  // later and opening does not wait for it.
  EXPECT_EQ(head->image(), pf::gfx::imageNamed("defultHead_original.png"));
  ASSERT_TRUE(pumpUntil([&] { return head->image() && head->image() != pf::gfx::imageNamed("defultHead_original.png"); }));
  auto ctx = pf::gfx::BitmapContext::create(50, 50);
  ctx->drawImage(*head->image(), pf::gfx::Rect(0, 0, 50, 50));
  // The image is drawn into a bitmap and judged by its middle pixel, which shows that the server's
  // picture arrived and not just some other image. The face was filled with red 0.9; the bound of
  // 0.8 leaves room for rounding.
  EXPECT_GT(ctx->pixelColor(25, 25).r, 0.8);
  EXPECT_EQ(editor->editView()->originalTextView()->originalText()->text(), "李华: 有图有真相");
  // Record type 1: the comment opens empty.
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "");
}

TEST_F(EditorKinds, SendHandsTheDraftOverAndThePostReachesTheServer) {
  start(1);
  // Fixed here so that the JPEG quality checked at the end of the test does not depend on the
  // network of the machine it runs on.
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWWAN);
  auto lihua = account("lihua", std::string("李华"), std::string("http://faces.example/l.png"));
  auto original = message(901, 0, "被转的原文", lihua);
  original->setImageUrl(std::string("http://pics.example/1.jpg"));
  auto repost = message(902, 2, "转发理由", account("zhang", std::string("张三")));
  // The nesting tells the two ids apart. Commenting on or rebroadcasting record 902 must refer to
  // the innermost original, 901 by lihua, while talking about it must refer to 902 itself, by
  // zhang.
  repost->setRefMsgRecord(original);
  struct Case {
    const char* name;
    std::function<std::shared_ptr<NREditViewController>()> open;
    bool check;
    // The post type is what the server receives; the real type is the editor's own kind. They do
    // not map one to one: a comment has real type 2 in both rows but goes out as 4, or as 2 once
    // the checkbox is ticked, the same post type as a rebroadcast.
    std::uint8_t postType;
    std::uint8_t realType;
    // Zero stands for a post that refers to no message.
    std::int64_t relMessageId;
    // The title stored in the draft, which need not be the one on the window: a post addressed to
    // a user opens as "对...说" but is kept as "广播".
    const char* title;
  } cases[] = {
      {"new", [] { return NREditViewController::shareShowNewEditViewController("新广播"); }, false, 0, 1, 0, "发广播"},
      {"comment", [&] { return NREditViewController::shareShowCommentEditViewController(repost); }, false, 4, 2, 901,
       "评论"},
      {"comment and rebroadcast", [&] { return NREditViewController::shareShowCommentEditViewController(repost); }, true,
       2, 2, 901, "评论"},
      {"talk to", [&] { return NREditViewController::shareShowTalkForUserEditViewController(lihua); }, false, 0, 3, 0,
       "广播"},
      {"talk about", [&] { return NREditViewController::shareShowTalkForContentEditViewController(repost); }, false, 1, 4,
       902, "对张三说"},
      {"rebroadcast", [&] { return NREditViewController::shareShowRebroadcastEditViewController(repost); }, false, 2, 5,
       901, "转播"},
      {"feedback", [] { return NREditViewController::shareShowFeedbackEditViewController(); }, false, 0, 7, 0, "意见反馈"},
  };
  // Draft indexes must rise from one draft to the next. The first draft has nothing to be compared
  // with, so the flag skips the check once.
  std::uint32_t lastIdx = 0;
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's answer is queued before the editor opens, so it is ready when the post comes
    // in.
    server_.enqueue(CommandReply::answer());
    recorder_->handed.clear();
    auto editor = c.open();
    ASSERT_TRUE(editor);
    advance(1);
    // The row's name makes the content unique. The search below goes through all postMsg commands
    // received so far, those of earlier rows included, and can tell them apart only by content.
    editor->editView()->getTextViewOfEditContent()->insertText(c.name);
    if (c.check) tapView(editor->editView()->toolBarView()->checkbox()->checkboxButton());
    tapView(editor->editView()->titleView()->sendButton());
    ASSERT_EQ(recorder_->handed.size(), 1u);
    const auto& d = recorder_->handed[0].draft;
    EXPECT_TRUE(recorder_->handed[0].send);
    EXPECT_EQ(d->postType(), c.postType);
    EXPECT_EQ(d->realType(), c.realType);
    EXPECT_EQ(d->title(), std::optional<std::string>(c.title));
    EXPECT_EQ(d->relMessageId(), c.relMessageId);
    EXPECT_EQ(d->hasChecked(), c.check);
    EXPECT_TRUE(d->isTriggerSend());
    EXPECT_TRUE(d->isSaveDraft());
    if (!first) {
      EXPECT_GT(d->idx(), lastIdx);
    }
    first = false;
    lastIdx = d->idx();
    EXPECT_EQ(d->content(), std::optional<std::string>(editor->editView()->getContentViewText()));
    // Both ids occur in the table, so these fields prove that author, face, text and date were
    // taken from the inner original and not from the repost around it. The image flag is true
    // because the original has an image address.
    if (c.relMessageId == 901) {
      EXPECT_EQ(d->relAccountId(), std::optional<std::string>("lihua"));
      EXPECT_EQ(d->relAccountNickName(), std::optional<std::string>("李华"));
      EXPECT_EQ(d->relFaceUrl(), std::optional<std::string>("http://faces.example/l.png"));
      EXPECT_EQ(d->relContent(), std::optional<std::string>("被转的原文"));
      EXPECT_EQ(d->relMessageDate(), 1'700'000'000);
      EXPECT_TRUE(d->relMsgHasImage());
    }
    // Locked while it closes; the post goes out.
    EXPECT_TRUE(editor->isLock());
    // This copy is the key for the search among the commands that have reached the server. Sending
    // runs on after the tap, so the test pumps until a postMsg with this content is there, and
    // keeps that command's body for the checks.
    const std::string content = *d->content();
    std::optional<nrtest::CommandAttrs> body;
    ASSERT_TRUE(pumpUntil([&] {
      for (const auto& command : commandsNamed("postMsg"))
        if (command.body && command.body->string("content") == content) body = *command.body;
      return body.has_value();
    }));
    EXPECT_EQ(body->int8("postType"), std::optional<std::int8_t>(c.postType));
    // A command without the field counts as 0, so posts that refer to no message pass whether the
    // id is left out or sent as zero.
    EXPECT_EQ(body->int64("relMsgId").value_or(0), c.relMessageId);
    advance(1);
    EXPECT_FALSE(currentEditor());
  }
  // A picture on a cellular network at the default quality setting: JPEG 0.6;
  // the background share always at 1.0.
  auto big = pf::gfx::Image::filled(64, 64, pf::gfx::Color::rgba(0.3, 0.6, 0.2, 1));
  std::vector<std::size_t> sizes;
  for (int type : {1, 10}) {
    server_.enqueue(CommandReply::answer());
    recorder_->handed.clear();
    auto editor = type == 1 ? NREditViewController::shareShowNewEditViewController("图") : nullptr;
    // A plain post gets its picture in two steps, once on the controller and once on the view. The
    // background share takes it as an argument of its class operation.
    if (type == 1) editor->setPicView(big);
    if (type == 1) editor->editView()->addPicView(big);
    if (type == 10) editor = NREditViewController::shareShowBgImageEditViewController("背景", big);
    advance(1);
    // Only kept, not sent: the encoded picture can be read from the recorded draft without a trip
    // to the server.
    editor->saveToDraftWithSend(false);
    ASSERT_EQ(recorder_->handed.size(), 1u);
    ASSERT_TRUE(recorder_->handed[0].draft->image());
    sizes.push_back(recorder_->handed[0].draft->image()->size());
    // Equal byte for byte to an encoding of the picture itself, so it was neither scaled nor
    // encoded at another quality on the way.
    EXPECT_EQ(*recorder_->handed[0].draft->image(), *pf::gfx::encodeJPEG(*big, type == 1 ? 0.6 : 1.0));
    // Saving by a direct call leaves the editor open, so it is closed by hand to make room for the
    // next one.
    editor->close();
    advance(1);
  }
}

// Screens of other subsystems open the editor through the page factory; a
// picture handed along (the skin chooser's share) must reach the post.
TEST_F(EditorKinds, TheFactoryEditorKeepsAHandedPictureAndSendsIt) {
  start(1);
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWWAN);
  auto photo = pf::gfx::Image::filled(48, 32, pf::gfx::Color::rgba(0.7, 0.2, 0.4, 1));
  struct Case {
    const char* name;
    bool withPicture;
    // The same request leads to two kinds: with a picture it opens the background share (10),
    // without one a plain new post (1).
    int type;
  } cases[] = {{"text and picture", true, 10}, {"text only", false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.enqueue(CommandReply::answer());
    recorder_->handed.clear();
    NRScreenRequest request;
    request.kind = NRScreenKind::Editor;
    request.text = std::string("我换了新背景");
    if (c.withPicture) request.defaultImage = photo;
    // The factory returns a general screen, so the cast proves that it made an editor. That editor
    // is already showing: nothing presents it here, yet it is the current one.
    auto made = std::dynamic_pointer_cast<NREditViewController>(NRPageFactory::makeScreen(request));
    ASSERT_TRUE(made);
    ASSERT_EQ(currentEditor(), made);
    advance(1);
    EXPECT_EQ(made->type(), c.type);
    EXPECT_EQ(made->editView()->hasPicImage(), c.withPicture);
    EXPECT_EQ(made->editView()->getTextViewOfEditContent()->text(), "我换了新背景");
    tapView(made->editView()->titleView()->sendButton());
    ASSERT_EQ(recorder_->handed.size(), 1u);
    const auto& draft = recorder_->handed[0].draft;
    EXPECT_EQ(static_cast<bool>(draft->image()), c.withPicture);
    if (c.withPicture) {
      // The post is handed over to be sent with the picture itself (the draft
      // manager uploads it before the post).
      EXPECT_EQ(*draft->image(), *pf::gfx::encodeJPEG(*photo, 1.0));
      // With a picture the check ends at the hand-over. Only the row without a picture waits for
      // postMsg to reach the server.
      EXPECT_TRUE(recorder_->handed[0].send);
    } else {
      EXPECT_TRUE(pumpUntil([&] {
        for (const auto& command : commandsNamed("postMsg"))
          if (command.body && command.body->string("content") == std::optional<std::string>("我换了新背景")) return true;
        return false;
      }));
    }
    advance(1);
    EXPECT_FALSE(currentEditor());
  }
}

TEST_F(EditorKinds, AnAlertThatIsKeyKeepsNoEditorFromOpeningOrClosingAndASentPostLeavesThePageAnswering) {
  start(1);
  // An alert up (the key window now), as the update question after a login.
  auto alert = std::make_shared<pf::ui::AlertView>("升级提示", "发现新版本，是否查看？", std::weak_ptr<pf::ui::AlertViewDelegate>(),
                                                   std::string("取消"), std::vector<std::string>{"查看"});
  alert->show();
  // Confirms the premise. If the application window were still key, the rest of the test would
  // pass without proving anything about an alert.
  ASSERT_NE(pf::ui::Application::sharedApplication().keyWindow(), window_);
  auto page = major_->view();
  // Every round ends in the other orientation: the comment opens in portrait and turns to 3, the
  // rebroadcast opens in 3 and turns back to 1, the new post turns to 3 again. So the turn is a
  // real one each time.
  for (int type : {2, 5, 1}) {
    SCOPED_TRACE(type);
    recorder_->handed.clear();
    auto original = message(903, 0, "原文", account("lihua", std::string("李华")));
    auto editor = type == 2   ? NREditViewController::shareShowCommentEditViewController(original)
                  : type == 5 ? NREditViewController::shareShowRebroadcastEditViewController(original)
                              : NREditViewController::shareShowNewEditViewController();
    // The detail page's comment and rebroadcast buttons open their editor on the page.
    ASSERT_EQ(currentEditor(), editor);
    // The editor must lie on the page itself and not in the alert's window, although that one is
    // key.
    ASSERT_EQ(editor->view()->superview(), page);
    advance(1);
    // A turn while it is open, and the post sent in the other orientation.
    ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(type == 5 ? 1 : 3, 0));
    window_->layoutIfNeeded();  // as the next drawing does
    editor->editView()->getTextViewOfEditContent()->insertText("发出去");
    tapView(editor->editView()->titleView()->sendButton());
    ASSERT_EQ(recorder_->handed.size(), 1u);
    advance(1);
    // Gone: no editor, no dark layer, nothing presented, and a touch on the
    // page reaches the page's own views again.
    EXPECT_FALSE(currentEditor());
    EXPECT_FALSE(editor->view()->superview());
    for (const auto& v : page->subviews()) EXPECT_NE(v, editor->view());
    EXPECT_FALSE(major_->presentedViewController());
    EXPECT_FALSE(nav_->presentedViewController());
    // The point lies over the left side view. A dark layer or an editor view left behind would be
    // hit in its place, so the result must belong to the side view.
    auto hit = window_->hitTest({100, 300}, nullptr);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOfView(major_->leftSideView().get()));
  }
  // Taken down at the end so that the alert does not stay up as the key window.
  alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(EditorKinds, ShareIsSentAndKeptLikeAnyPost) {
  start(1);
  auto share = std::make_shared<NRDataShareInfo>();
  share->setShareAccId(std::string("owner"));
  auto editor = NREditViewController::shareShowShareInfoViewController(
      std::nullopt, pf::gfx::Image::filled(40, 40, pf::gfx::Color::white()), share);
  advance(1);
  // The label and the picture that came with the share do not count as a change by the user.
  EXPECT_FALSE(editor->isEditTextChanged());
  EXPECT_EQ(editor->editView()->getContentViewText(), "分享了相册图片 @owner ");
  editor->editView()->getTextViewOfEditContent()->insertText("ab");
  // A colon joins label and typed words, and it appears only once there are words: the label alone
  // before, then label, ":" and "ab".
  EXPECT_EQ(editor->editView()->getContentViewText(), "分享了相册图片 @owner :ab");
  editor->saveToDraftWithSend(true);
  ASSERT_EQ(recorder_->handed.size(), 1u);
  EXPECT_TRUE(recorder_->handed[0].draft->isSaveDraft());
  EXPECT_EQ(recorder_->handed[0].draft->postType(), 5);
  // The very same record, not an equal one: the draft holds on to the share it was opened with.
  EXPECT_EQ(recorder_->handed[0].draft->shareInfo(), share);
}

TEST_F(EditorKinds, ShareAsksBeforeItsWordsGoAndKeepsThemAsADraft) {
  start(1);
  auto share = std::make_shared<NRDataShareInfo>();
  share->setShareAccId(std::string("owner"));
  const auto picture = pf::gfx::Image::filled(40, 40, pf::gfx::Color::white());
  // Nothing typed: the label and the picture came with the editor, it closes at once.
  auto editor = NREditViewController::shareShowShareInfoViewController(std::nullopt, picture, share);
  advance(1);
  tapView(editor->editView()->titleView()->closeButton());
  // No question is put, because nothing would be lost that the user has typed.
  EXPECT_FALSE(editor->actionSheet());
  advance(1);
  EXPECT_FALSE(currentEditor());
  // Words typed: closing asks, 放弃 drops them, 保存草稿 keeps them in the store.
  for (long button : {0L, 1L}) {
    SCOPED_TRACE(button);
    editor = NREditViewController::shareShowShareInfoViewController(std::nullopt, picture, share);
    advance(1);
    editor->editView()->getTextViewOfEditContent()->insertText("好看");
    EXPECT_TRUE(editor->isEditTextChanged());
    tapView(editor->editView()->titleView()->closeButton());
    ASSERT_TRUE(editor->actionSheet());
    // The tag tells the question on closing from the one about the length limit, which uses the
    // same sheet property.
    EXPECT_EQ(editor->actionSheet()->tag(), NREditViewController::kSheetClose);
    EXPECT_EQ(editor->actionSheet()->buttonTitleAtIndex(1), "保存草稿");
    editor->actionSheet()->pressButtonAtIndex(button);
    // Longer than in other tests, because keeping a draft first plays the animation of the text
    // flying into the button, and only then does the editor close.
    advance(3);
    EXPECT_FALSE(currentEditor());
  }
  // The recorder is not cleared between the two rounds, so one entry in all means that 放弃 handed
  // over nothing and 保存草稿 exactly one draft.
  ASSERT_EQ(recorder_->handed.size(), 1u);
  auto kept = recorder_->handed[0].draft;
  EXPECT_FALSE(recorder_->handed[0].send);
  EXPECT_TRUE(kept->isSaveDraft());
  EXPECT_EQ(kept->content(), std::optional<std::string>("分享了相册图片 @owner :好看"));
  ASSERT_EQ(NRLogicService::shareService()->draftManageGetAllDraftList().size(), 1u);
  // Reopened from the drafts, the share is whole again: label, words, picture, record.
  editor = NREditViewController::shareShowEditViewController(kept);
  advance(1);
  // The kept content is one string, "分享了相册图片 @owner :好看". On reopening it is taken apart again:
  // the part up to the colon goes back to the label, 好看 to the edit view.
  EXPECT_EQ(editor->type(), 9);
  EXPECT_EQ(editor->editView()->contentView()->shareContentLable()->text(), "分享了相册图片 @owner ");
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "好看");
  EXPECT_TRUE(editor->editView()->hasPicImage());
  EXPECT_TRUE(editor->isEditTextChanged());
  editor->saveToDraftWithSend(true);
  ASSERT_EQ(recorder_->handed.size(), 2u);
  EXPECT_TRUE(recorder_->handed[1].draft->isSaveDraft());
  EXPECT_EQ(recorder_->handed[1].draft->shareInfo(), share);
  // Taking apart and joining again must give the same string. Otherwise the label would be doubled
  // or lost each time a draft is opened and saved.
  EXPECT_EQ(recorder_->handed[1].draft->content(), kept->content());
  editor->close();
  advance(1);
  // A kept share without its record (the store keeps none) goes out as a post with every word.
  auto bare = std::make_shared<NRDraftType>();
  bare->setPostType(5);
  bare->setRealType(9);
  bare->setContent(kept->content());
  editor = NREditViewController::shareShowEditViewController(bare);
  advance(1);
  // Without the share record the real type 9 is not enough to open a share. The draft falls back
  // to a plain new post, and the content stays whole in the edit view, label and colon included.
  EXPECT_EQ(editor->type(), 1);
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "分享了相册图片 @owner :好看");
}

TEST_F(EditorKinds, OverTheLimitTheSheetCutsOrSendsTheCutText) {
  start(1);
  const std::string han = "字";
  for (long button : {1L, 0L}) {
    SCOPED_TRACE(button);
    recorder_->handed.clear();
    server_.enqueue(CommandReply::answer());
    auto editor = NREditViewController::shareShowNewEditViewController();
    advance(1);
    editor->editView()->getTextViewOfEditContent()->insertText(repeat(han, 150));
    // The limit is 140 characters: 140 - 150 = -10. The count may go below zero, and the text is
    // not cut while typing.
    EXPECT_EQ(editor->editView()->leftCount(), -10);
    // The button has to stay enabled over the limit, since tapping it is what brings up the
    // question.
    EXPECT_TRUE(editor->editView()->titleView()->sendButton()->isEnabled());
    tapView(editor->editView()->titleView()->sendButton());
    ASSERT_TRUE(editor->actionSheet());
    EXPECT_EQ(editor->actionSheet()->tag(), NREditViewController::kSheetOverLimit);
    EXPECT_EQ(editor->actionSheet()->buttonTitleAtIndex(0), "删除超出的字并发送");
    // An index of -1 means that the sheet has no cancel button; button 0 cuts and sends, button 1
    // only cuts.
    EXPECT_EQ(editor->actionSheet()->cancelButtonIndex(), -1);
    editor->actionSheet()->pressButtonAtIndex(button);
    advance(1);
    // Cutting alone leaves the editor open with the first 140 characters and hands over nothing,
    // so it must be closed here. Cutting and sending closes it by itself.
    if (button == 1) {
      EXPECT_TRUE(recorder_->handed.empty());
      EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), repeat(han, 140));
      EXPECT_EQ(currentEditor(), editor);
      editor->close();
    } else {
      ASSERT_EQ(recorder_->handed.size(), 1u);
      EXPECT_EQ(recorder_->handed[0].draft->content(), std::optional<std::string>(repeat(han, 140)));
      EXPECT_FALSE(currentEditor());
    }
    advance(1);
  }
}

// A second, harder limit besides the 140 that only leads to a question: of 700 characters
// inserted, 640 stay and 60 are dropped on the spot, without a sheet.
TEST_F(EditorKinds, HardMaximumIsCutAtOnce) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  editor->editView()->getTextViewOfEditContent()->insertText(repeat("字", 700));
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), repeat("字", 640));
}

TEST_F(EditorKinds, PrivateMessageWithoutReceiverIsRefused) {
  start(1);
  // A null receiver is accepted on opening; the refusal comes only on sending.
  auto editor = NREditViewController::shareShowPrivateEditViewController(nullptr);
  advance(1);
  editor->editView()->getTextViewOfEditContent()->insertText("在吗");
  tapView(editor->editView()->titleView()->sendButton());
  // The refusal happens before the hand-over: no draft is recorded, the editor stays open with its
  // text, and a tip names the missing receiver.
  EXPECT_TRUE(recorder_->handed.empty());
  EXPECT_EQ(currentEditor(), editor);
  settle();
  EXPECT_TRUE(NRTipsView::shareInstance()->isShown());
  EXPECT_EQ(NRTipsView::shareInstance()->labelInfo()->text(), "请选择收信人");
}

TEST_F(EditorKinds, CloseWithAndWithoutAChange) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  tapView(editor->editView()->titleView()->closeButton());
  EXPECT_FALSE(editor->actionSheet());
  // With nothing to ask about, the editor must be gone 0.31 seconds after the tap.
  advance(0.31);
  EXPECT_FALSE(currentEditor());

  editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  editor->editView()->getTextViewOfEditContent()->insertText("写了点东西");
  EXPECT_TRUE(editor->isEditTextChanged());
  tapView(editor->editView()->titleView()->closeButton());
  ASSERT_TRUE(editor->actionSheet());
  // Button 2 is the cancel button here: pressing it leaves the editor open, and a second tap on
  // the close button asks again.
  EXPECT_EQ(editor->actionSheet()->cancelButtonIndex(), 2);
  editor->actionSheet()->pressButtonAtIndex(2);
  advance(1);
  EXPECT_EQ(currentEditor(), editor);
  tapView(editor->editView()->titleView()->closeButton());
  editor->actionSheet()->pressButtonAtIndex(0);
  advance(1);
  EXPECT_FALSE(currentEditor());
  // Neither cancelling nor dropping the text hands a draft to the manager.
  EXPECT_TRUE(recorder_->handed.empty());

  // A picture alone counts as a change, but not in the private message.
  editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  editor->editView()->addPicView(pf::gfx::Image::filled(10, 10, pf::gfx::Color::white()));
  EXPECT_TRUE(editor->isEditTextChanged());
  editor->close();
  advance(1);
  editor = NREditViewController::shareShowPrivateEditViewController(account("x", std::string("X")));
  advance(1);
  editor->editView()->getTextViewOfEditContent()->insertText("abc");
  // It is typed text, not a picture, that is left out here: "abc" in a private message does not
  // count as a change.
  EXPECT_FALSE(editor->isEditTextChanged());
}

TEST_F(EditorKinds, KeepingADraftFliesTheTextIntoTheButtonShakesItAndCloses) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  editor->editView()->getTextViewOfEditContent()->insertText("留着以后发");
  tapView(editor->editView()->titleView()->closeButton());
  editor->actionSheet()->pressButtonAtIndex(1);
  // The draft is handed over at the press of the button, before the animation has run, so it does
  // not depend on the animation being finished.
  ASSERT_EQ(recorder_->handed.size(), 1u);
  EXPECT_FALSE(recorder_->handed[0].send);
  EXPECT_EQ(recorder_->handed[0].draft->content(), std::optional<std::string>("留着以后发"));
  auto bar = editor->editView()->toolBarView();
  auto button = bar->draftButton();
  // The button's place at rest, to compare with where it is drawn during the shake.
  const auto rest = button->frame();
  // The text's picture flies for 1 second...
  advance(0.5);
  EXPECT_EQ(currentEditor(), editor);
  // The edit view is emptied at once, while the editor is still up; what flies is a picture of the
  // text.
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "");
  advance(0.55);
  // ...then the button shakes (3 x 0.1 s) and the editor closes 0.5 s later.
  advance(0.05);
  // Read 1.1 seconds after the press, just inside the shake. The presentation frame is the place
  // where the button is drawn in the middle of an animation.
  EXPECT_NE(button->presentationFrame().origin.x, rest.origin.x);
  advance(0.5);
  // Brings the total to 0.5 + 0.55 + 0.05 + 0.5 + 0.35 = 1.95 seconds, by which time the editor
  // must be gone.
  advance(0.35);
  EXPECT_FALSE(currentEditor());
  EXPECT_EQ(NRLogicService::shareService()->draftManageGetAllDraftList().size(), 1u);
  // The next editor offers the drafts button.
  auto next = NREditViewController::shareShowNewEditViewController();
  advance(1);
  // The store now holds a draft, and that makes the button available in a new editor.
  EXPECT_TRUE(next->isAvailableForDraft());
  EXPECT_TRUE(next->editView()->toolBarView()->isAvailableForDraftButton());
  next->editView()->getTextViewOfEditContent()->insertText("x");
  advance(1);
  // Once text is typed the button no longer offers the drafts.
  EXPECT_FALSE(next->editView()->toolBarView()->isAvailableForDraftButton());
}

TEST_F(EditorKinds, AReopenedDraftOpensAsItsKind) {
  start(1);
  auto group = std::make_shared<NRDraftType>();
  group->setPostType(0);
  // No real type is set on this draft. A group id along with post type 0 is enough to open it as a
  // micro-group post (8).
  group->setWqId(12);
  group->setWqType(0);
  group->setWqName(std::string("摄影群"));
  // Comes back as the ticked checkbox in the reopened editor.
  group->setIsSyncToPelTo(true);
  group->setContent(std::string("群里的草稿"));
  auto editor = NREditViewController::shareShowEditViewController(group);
  advance(1);
  EXPECT_EQ(editor->type(), 8);
  EXPECT_EQ(editor->editView()->titleView()->titleLable()->text(), "发微群话题");
  EXPECT_FALSE(editor->editView()->toolBarView()->checkbox()->isHidden());
  EXPECT_TRUE(editor->editView()->checked());
  EXPECT_EQ(editor->editView()->getTextViewOfEditContent()->text(), "群里的草稿");
  EXPECT_TRUE(editor->isEditTextChanged());  // a reopened draft with text asks before it goes
  editor->close();
  advance(1);
  auto background = std::make_shared<NRDraftType>();
  // Post type 0 is shared by several kinds, so here the real type has to tell that this is a
  // background share.
  background->setRealType(10);
  background->setPostType(0);
  editor = NREditViewController::shareShowEditViewController(background);
  advance(1);
  EXPECT_EQ(editor->type(), 10);
  editor->close();
  advance(1);
  auto comment = std::make_shared<NRDraftType>();
  // For a comment the post type 4 is enough, without a real type. The quoted message is rebuilt
  // from the draft's related fields.
  comment->setPostType(4);
  comment->setRelMessageId(55);
  comment->setRelAccountId(std::string("lihua"));
  comment->setRelAccountNickName(std::string("李华"));
  comment->setRelContent(std::string("被评论的话"));
  comment->setRelMsgHasImage(true);
  editor = NREditViewController::shareShowEditViewController(comment);
  advance(1);
  EXPECT_EQ(editor->type(), 2);
  // The draft keeps only the fact that the quoted message had an image, not its address. The
  // rebuilt record carries the marker "hasImage" in place of an address, so this value must not be
  // loaded as one.
  EXPECT_EQ(editor->msgData()->imageUrl(), std::optional<std::string>("hasImage"));
  EXPECT_EQ(editor->editView()->originalTextView()->originalText()->text(), "李华: 被评论的话");
}

// Checks the panel's place for both orientations, with and without a quote, over either keyboard.
// The app is started anew for every row, in that row's orientation.
TEST_F(EditorKinds, PanelAboveTheSystemAndTheEmoticonKeyboard) {
  struct Case {
    int orientation;
    bool quote;
    bool faces;
    double y;
    // Centres the panel of 700 points: (768 - 700) / 2 = 34 in portrait, (1024 - 700) / 2 = 162 in
    // landscape.
    double x;
  } cases[] = {
      {1, false, false, 1024 - 264 - 302 - 23, 34}, {1, true, false, 1024 - 264 - 372 - 23, 34},
      {3, false, false, 768 - 352 - 302 - 23, 162}, {3, true, false, 0, 162},
      {1, false, true, 1024 - 264 - 302 - 23, 34},  {3, false, true, 768 - 351 - 302 - 23, 162},
      {3, true, true, 768 - 351 - 372 - 23, 162},
  };
  auto quoted = message(1, 0, "原文", account("a", std::string("A")));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + (c.quote ? " quote" : "") + (c.faces ? " faces" : ""));
    start(c.orientation);
    auto editor = c.quote ? NREditViewController::shareShowCommentEditViewController(quoted)
                          : NREditViewController::shareShowNewEditViewController();
    advance(1);
    if (c.faces) {
      tapView(editor->editView()->toolBarView()->faceButton());
      advance(1);
      ASSERT_TRUE(editor->faceBorad());
      // The two keyboards exclude each other: while the emoticons are up the system keyboard is
      // not available. The button type follows, 1 with the emoticons and 0 with the system
      // keyboard.
      EXPECT_FALSE(editor->editView()->isKeyboardAvailable());
      EXPECT_EQ(editor->editView()->toolBarView()->jokeButtonType(), 1);
      // Both frames end 20 points above the full screen height: 1004 - 264 = 740 in portrait, 768
      // - 351 - 20 = 397 in landscape.
      const bool portrait = c.orientation == 1;
      EXPECT_EQ(editor->faceBorad()->frame(), portrait ? pf::gfx::Rect(0, 1004 - 264, 768, 264)
                                                       : pf::gfx::Rect(0, 768 - 351 - 20, 1024, 351));
    } else {
      EXPECT_TRUE(editor->editView()->isKeyboardAvailable());
    }
    // The landscape row with a quote over the system keyboard is worked out here, and the 0 in its
    // table row is not used: 768 - 352 - 372 - 23 = 21, with 0 as the lower bound. The emoticon
    // board is one point lower, 351, so the same panel then stands at 22.
    const double y = c.orientation == 3 && c.quote && !c.faces ? std::max(0.0, 768.0 - 352 - 372 - 23) : c.y;
    EXPECT_EQ(editor->editView()->frame().origin.y, y);
    EXPECT_EQ(editor->editView()->frame().origin.x, c.x);
    if (c.faces) {
      // The emoticon button again: the system keyboard comes back and the faces go.
      tapView(editor->editView()->toolBarView()->faceButton());
      advance(1);
      EXPECT_FALSE(editor->faceBorad());
      EXPECT_TRUE(editor->editView()->isKeyboardAvailable());
      EXPECT_EQ(editor->editView()->toolBarView()->jokeButtonType(), 0);
    }
    editor->close();
    advance(1);
    // The user interface is taken down within the loop because the next row calls start again with
    // another orientation.
    TearDownUi();
  }
}

}  // namespace
}  // namespace compose_test
