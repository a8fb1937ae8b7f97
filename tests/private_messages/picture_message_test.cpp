// Picture messages: the local JPEG file, the upload to the loopback upload
// server with progress, the post of the uploaded picture, upload and post
// failures, resends with the file present and gone, and post answers that
// belong to other senders.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "PrivateMessageTestSupport.h"
#include "logic/NRContextNumber.h"
#include "foundation/NSPathEx.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "logic/NRRichMediaUploader.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"

namespace pm_test {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<pf::gfx::Image> noisePicture(int side) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(side * side));
  std::uint32_t seed = 12345;
  for (auto& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = 0xff000000u | (seed >> 8);
  }
  return pf::gfx::Image::create(side, side, std::move(pixels), false);
}

pf::core::Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return pf::core::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PictureMessageTest : public PrivateMessageTest {
 protected:
  // Sends a picture and returns its record.
  std::shared_ptr<NRDataPrivateMsgRecord> sendPicture(const std::shared_ptr<NRPrivateMessageSessionManage>& s) {
    s->sendImagePrivateMessage(noisePicture(96));
    return s->getPrivateMessageByIndex(s->getCount() - 1);
  }
  bool waitForEvent(const std::string& event) {
    return waitFor([&] { return std::find(recorder_->events.begin(), recorder_->events.end(), event) != recorder_->events.end(); });
  }
};

TEST_F(PictureMessageTest, APictureIsUploadedWithProgressThenPostedAndItsFileGoes) {
  auto s = openConversation({101});
  NotificationLog progress(kNotificationForCellUploadPicProgress);
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/p1")));
  server_.enqueue(CommandReply::answer(postAnswer(9200, "图片信息", "http://pic.example/p1")));

  auto record = sendPicture(s);
  ASSERT_TRUE(record);
  const std::int64_t serial = record->serialId();
  const std::string path = NRPrivateMessageSessionManage::pictureFilePath(serial);
  EXPECT_EQ(path, NSPathEx::privateMsgImagePath() + std::to_string(serial) + ".png");
  EXPECT_EQ(record->mediaType(), 2);
  EXPECT_EQ(record->msgState(), 1);
  EXPECT_EQ(record->messageRecord()->localImageUrl(), path);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reload 2147483647"}));
  EXPECT_EQ(s->upLoadImageCache(), (std::vector<std::int64_t>{serial}));
  // The file holds JPEG data, whatever its name says.
  const auto saved = fileBytes(path);
  ASSERT_GT(saved.size(), 4u);
  EXPECT_EQ(pf::gfx::sniffImageFormat(saved.data(), saved.size()), pf::gfx::ImageFormat::JPEG);

  ASSERT_TRUE(waitForEvent("sent 0"));
  const auto uploaded = uploads_.commands();
  ASSERT_EQ(uploaded.size(), 1u);
  EXPECT_EQ(uploaded[0].functionName, "uploadPic");
  EXPECT_EQ(uploaded[0].body->bytes("picData"), saved);
  // Progress reached the bubble.
  ASSERT_FALSE(progress.infos.empty());
  EXPECT_EQ(progress.infos.back()[NRUploadPicHandler::kKeyOfTaskIdForUploadMsgPic].toInt64(), serial);
  EXPECT_GT(record->totalDataLen(), 0);
  EXPECT_EQ(record->recvDataLen(), record->totalDataLen());

  const auto posts = commandsNamed("postMsg");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body->int8("postType"), 3);
  EXPECT_EQ(posts[0].body->string("picURL"), "http://pic.example/p1");
  EXPECT_EQ(posts[0].body->string("content"), "图片信息");
  EXPECT_EQ(posts[0].body->string("relAccountId"), "DAVE");

  // The local record stays and takes the answer's id and picture.
  EXPECT_EQ(s->getPrivateMessageByIndex(1), record);
  EXPECT_EQ(record->msgState(), 3);
  EXPECT_EQ(record->messageRecord()->msgId(), 9200);
  EXPECT_EQ(record->messageRecord()->imageUrl(), "http://pic.example/p1");
  EXPECT_FALSE(record->messageRecord()->localImageUrl());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(s->isSendingMsg());
  EXPECT_TRUE(s->upLoadImageCache().empty());
}

TEST_F(PictureMessageTest, AFailedUploadIsResentFromItsFile) {
  auto s = openConversation({});
  uploads_.enqueue(CommandReply::answer(AnswerPacket().iRet(101)));
  auto record = sendPicture(s);
  const std::string path = NRPrivateMessageSessionManage::pictureFilePath(record->serialId());
  ASSERT_TRUE(waitForEvent("reload 0"));
  EXPECT_EQ(record->msgState(), 4);
  EXPECT_EQ(caches_->msgDataForMsgIdOfSessionPage(record->serialId(), kSession)->msgState(), 4);
  EXPECT_FALSE(s->isSendingMsg());
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(commandsNamed("postMsg").empty());

  // Resent: the picture is read back, uploaded again and posted.
  recorder_->events.clear();
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/p2")));
  server_.enqueue(CommandReply::answer(postAnswer(9300, "图片信息", "http://pic.example/p2")));
  EXPECT_FALSE(s->reSendPrivateMessage(record));  // no command handler for an upload
  EXPECT_EQ(record->msgState(), 1);
  EXPECT_TRUE(s->isSendingMsg());
  ASSERT_TRUE(waitForEvent("sent 0"));
  ASSERT_EQ(uploads_.commands().size(), 2u);
  const auto again = uploads_.commands()[1].body->bytes("picData");
  ASSERT_TRUE(again);
  EXPECT_EQ(pf::gfx::sniffImageFormat(again->data(), again->size()), pf::gfx::ImageFormat::JPEG);
  EXPECT_EQ(record->msgState(), 3);
  EXPECT_EQ(record->messageRecord()->imageUrl(), "http://pic.example/p2");
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(PictureMessageTest, AResendWhosePictureIsGoneStaysFailedAndSaysSo) {
  auto s = openConversation({});
  uploads_.enqueue(CommandReply::httpError(500));
  auto record = sendPicture(s);
  ASSERT_TRUE(waitForEvent("reload 0"));
  ASSERT_EQ(record->msgState(), 4);
  fs::remove(NRPrivateMessageSessionManage::pictureFilePath(record->serialId()));

  NotificationLog texts(kNotificationForPrivateMsgSendErrNotify);
  recorder_->events.clear();
  const std::size_t uploadsBefore = uploads_.commands().size();
  EXPECT_FALSE(s->reSendPrivateMessage(record));
  EXPECT_EQ(record->msgState(), 4);
  EXPECT_FALSE(s->isSendingMsg());
  EXPECT_TRUE(s->isCanRefresh());
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reload 0"}));
  ASSERT_EQ(texts.infos.size(), 1u);
  EXPECT_EQ(*texts.infos[0][kKeyOfErrMessageContent].string(),
            pf::core::Bundle::mainBundle()->localizedStringForKey("str_msg_picture_missing"));
  settle();
  EXPECT_EQ(uploads_.commands().size(), uploadsBefore);

  // A local picture outside the picture folder is never read.
  record->messageRecord()->setLocalImageUrl(std::string("/etc/hostname"));
  EXPECT_FALSE(s->reSendPrivateMessage(record));
  EXPECT_EQ(record->msgState(), 4);
}

TEST_F(PictureMessageTest, AFailedPostIsResentWithTheUploadedPicture) {
  auto s = openConversation({});
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/p3")));
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(8)));
  auto record = sendPicture(s);
  ASSERT_TRUE(waitForEvent("sent 8"));
  EXPECT_EQ(record->msgState(), 2);
  EXPECT_FALSE(s->isSendingMsg());

  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(postAnswer(9400, "图片信息", "http://pic.example/p3")));
  EXPECT_TRUE(s->reSendPrivateMessage(record));
  EXPECT_EQ(record->msgState(), 1);
  ASSERT_TRUE(waitForEvent("sent 0"));
  const auto posts = commandsNamed("postMsg");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1].body->string("picURL"), "http://pic.example/p3");
  EXPECT_EQ(uploads_.commands().size(), 1u);
  EXPECT_EQ(record->msgState(), 3);
}

TEST_F(PictureMessageTest, PostAnswersOfOtherSendersLeaveTheConversationAlone) {
  auto s = openConversation({});
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/p4")));
  server_.enqueue(CommandReply::answer(postAnswer(9500, "图片信息")).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  auto record = sendPicture(s);
  ASSERT_TRUE(waitFor([&] { return server_.commandCount() >= 1; }));

  // An answer to a post with the same partner id, sent by someone else
  // (the editor), and one to an ordinary post.
  for (const char* partner : {"DAVE", ""}) {
    auto request = std::make_shared<NRPostMsgRequest>();
    request->setPostType(partner[0] ? 3 : 0);
    request->setRelAccountId(std::string(partner));
    request->setContext(NRContextNumber::make(record->serialId()));
    auto response = std::make_shared<NRPostMsgResponse>();
    response->setRequest(request);
    response->setMsgId(1);
    pf::core::NotificationCenter::defaultCenter().post("NotificationOfPostMsg", pf::core::Value(),
                                                       pf::core::Value(response));
  }
  EXPECT_EQ(record->msgState(), 1);
  EXPECT_TRUE(s->isSendingMsg());
  EXPECT_EQ(record->messageRecord()->msgId(), record->serialId());

  server_.release();
  ASSERT_TRUE(waitForEvent("sent 0"));
  EXPECT_EQ(record->msgState(), 3);
  EXPECT_EQ(record->messageRecord()->msgId(), 9500);
}

TEST_F(PictureMessageTest, DeletingAPictureStillUploadingCancelsItAndDropsItsFile) {
  auto s = openConversation({});
  uploads_.enqueue(CommandReply::stalled());
  auto record = sendPicture(s);
  const std::string path = NRPrivateMessageSessionManage::pictureFilePath(record->serialId());
  ASSERT_TRUE(uploads_.waitForCommands(1));
  // Upload ends and progress of another sender's task.
  NotificationLog progress(kNotificationForCellUploadPicProgress);
  const std::int64_t other = record->serialId() + 1000;
  pf::core::NotificationCenter::defaultCenter().post(
      kNotificationForUIOfMsgPicUpload, pf::core::Value(),
      pf::core::Value(pf::core::Dictionary{{kKeyForMsgPicUploadIsSuccess, pf::core::Value(false)},
                                           {kKeyForMsgPicUploadTaskId, pf::core::Value(other)}}));
  pf::core::NotificationCenter::defaultCenter().post(
      kNotificationOfUploadMsgPicProgress, pf::core::Value(),
      pf::core::Value(pf::core::Dictionary{{NRUploadPicHandler::kKeyOfTaskIdForUploadMsgPic, pf::core::Value(other)},
                                           {NRUploadPicHandler::kKeyOfTotalBytesForMsgPic, pf::core::Value(10)},
                                           {NRUploadPicHandler::kKeyOfBytesUploadedForMsgPic, pf::core::Value(5)}}));
  EXPECT_TRUE(progress.infos.empty());
  EXPECT_EQ(record->msgState(), 1);
  EXPECT_EQ(s->upLoadImageCache().size(), 1u);
  recorder_->events.clear();
  EXPECT_FALSE(s->deleteMessageWithIndexs({0}));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"delete 0"}));
  EXPECT_EQ(s->getCount(), 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(s->isSendingMsg());
  EXPECT_TRUE(NRRichMediaUploadManager::shareInstance()->msgPicUploadingList().empty());
}

// The program ends after the service took a picture (upload and post),
// before the answer came. After the restart it reads as being sent (its
// answer never came); the conversation's refresh lists it as sent by the
// user, at the address its upload was given, and that copy stands in for it:
// it is not offered, or sent, again. A picture whose upload never ended (it
// names only its file, nothing was posted) reads failed.
TEST_F(PictureMessageTest, APictureTheServiceTookBeforeTheProgramEndedStandsOnceAfterTheRestart) {
  auto s = openConversation({101});
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/k1")));
  server_.enqueue(CommandReply::stalled());
  auto picture = sendPicture(s);
  ASSERT_TRUE(waitFor([&] { return commandsNamed("postMsg").size() == 1; }));
  uploads_.enqueue(CommandReply::stalled());
  auto unsent = sendPicture(s);
  ASSERT_TRUE(uploads_.waitForCommands(2));
  const std::string unsentFile = NRPrivateMessageSessionManage::pictureFilePath(unsent->serialId());

  // The program ends without an answer; the account opens again.
  index_->resetManage();
  s.reset();
  picture.reset();
  unsent.reset();
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  server_.release();
  uploads_.release();
  settle();
  caches_->initCacheSystemForCurAccount(std::string("alice"));
  caches_->loadLocalMsgToCache();
  auto again = session();
  again->setEngineDelegate(recorder_);
  again->loadCacheData(20, nullptr);
  ASSERT_EQ(states(again), (std::vector<std::int32_t>{0, 1, 2}));

  // The service's page: its copy of the picture.
  AnswerPacket page;
  brisel::PrivateMsg copy;
  copy.message = handler_test::wireMsg(9001, "alice", "图片信息", 2'000'000'000);
  copy.message.parentAuthor = "dave";
  copy.message.imageUrls = {"http://pic.example/k1"};
  copy.msgBox = 2;
  handler_test::putList(page, "privateMsgList",
                        std::vector<brisel::PrivateMsg>{copy, wireConversationMsg(101, kPartner, 1'700'000'000)});
  handler_test::putList(page, "privateUserList", std::vector<brisel::PrivateUser>{wirePrivateUser(kPartner, "Nick")});
  page.body().set("hasNext", static_cast<std::int8_t>(0));
  page.body().set("hasGapEnd", static_cast<std::int8_t>(1));
  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(page));
  again->refreshData(20, nullptr);
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("refresh", 0) == 0; }));

  std::vector<std::string> rows;
  for (std::int32_t r = 0; r < again->getCount(); ++r) {
    const auto record = again->getPrivateMessageByIndex(r);
    const auto& m = record->messageRecord();
    rows.push_back(std::to_string(record->msgState()) + " " + m->content().value_or("") + " " +
                   m->imageUrl().value_or(""));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"0 text 101 ", "2 图片信息 " + unsentFile,
                                            "0 图片信息 http://pic.example/k1"}));
  // Stored so: the next start reads the same.
  caches_->saveMsgToLocalSync();
  index_->resetManage();
  again.reset();
  settle();
  caches_->initCacheSystemForCurAccount(std::string("alice"));
  caches_->loadLocalMsgToCache();
  auto third = session();
  third->loadCacheData(20, nullptr);
  EXPECT_EQ(states(third), (std::vector<std::int32_t>{0, 2, 0}));
}

// A picture whose file cannot be written (no room: here a file may not grow
// past 64 KiB) is said not kept at once, still goes up from memory and, its
// upload failed, is sent again from memory once there is room; its file is
// written then.
TEST_F(PictureMessageTest, APictureWhoseFileCannotBeWrittenIsSaidNotKeptAndIsSentAgainFromMemory) {
  rlimit fileSize{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &fileSize), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  auto s = openConversation({});
  uploads_.enqueue(CommandReply::answer(AnswerPacket().iRet(101)));
  rlimit small = fileSize;
  small.rlim_cur = 64 * 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  s->sendImagePrivateMessage(noisePicture(400));
  ::setrlimit(RLIMIT_FSIZE, &fileSize);
  std::signal(SIGXFSZ, oldSignal);

  auto record = s->getPrivateMessageByIndex(s->getCount() - 1);
  const std::string path = NRPrivateMessageSessionManage::pictureFilePath(record->serialId());
  EXPECT_EQ(std::count(recorder_->events.begin(), recorder_->events.end(),
                       "not stored " + std::to_string(kNRStoreErrorFull)),
            1);
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(waitFor([&] { return record->msgState() == 4; }));
  ASSERT_EQ(uploads_.commands().size(), 1u);
  const auto first = uploads_.commands().back().body->bytes("picData");
  ASSERT_TRUE(first);
  EXPECT_GT(first->size(), 64u * 1024u);

  // Sent again once the service is back: from memory, and now kept.
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/room")));
  server_.enqueue(CommandReply::stalled());
  EXPECT_FALSE(s->reSendPrivateMessage(record));
  EXPECT_EQ(record->msgState(), 1);
  ASSERT_TRUE(waitFor([&] { return commandsNamed("postMsg").size() == 1; }));
  ASSERT_EQ(uploads_.commands().size(), 2u);
  EXPECT_EQ(uploads_.commands().back().body->bytes("picData"), first);
  EXPECT_EQ(fileBytes(path), *first);
}

// Every write of the conversation that the store refuses is told: a failed
// message deleted here, a delivered one deleted (when it is marked leaving
// and when it goes, the latter after the deletion's end), and a picture's
// address written after its upload while its post is not answered yet.
TEST_F(PictureMessageTest, EveryRefusedWriteOfTheConversationIsTold) {
  auto s = openConversation({102, 101});
  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  const auto refuse = [&](bool on) {
    if (on) {
      ASSERT_EQ(db->execute("CREATE TRIGGER refuseAdd BEFORE INSERT ON PrivateMsgSessionPage "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                kNRStoreOk);
      ASSERT_EQ(db->execute("CREATE TRIGGER refuseDrop BEFORE DELETE ON PrivateMsgSessionPage "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                kNRStoreOk);
    } else {
      ASSERT_EQ(db->execute("DROP TRIGGER refuseAdd"), kNRStoreOk);
      ASSERT_EQ(db->execute("DROP TRIGGER refuseDrop"), kNRStoreOk);
    }
  };
  const std::string told = "not stored " + std::to_string(kNRStoreErrorSql);
  struct Case {
    const char* what;
    std::function<void()> before;  // with room
    std::function<void()> act;     // refused
    std::function<bool()> done;
  } cases[] = {
      {"a failed message deleted here",
       [&] {
         server_.enqueue(CommandReply::httpError(500));
         s->sendPrivateMessage("发不出去");
         ASSERT_TRUE(waitFor([&] { return s->getPrivateMessageByIndex(s->getCount() - 1)->msgState() == 2; }));
       },
       [&] { s->deleteMessageWithIndexs({s->getCount() - 1}); },
       [&] { return s->getCount() == 2; }},
      {"a delivered message deleted",
       [&] { server_.enqueue(CommandReply::answer()); },
       [&] { s->deleteMessageWithIndexs({0}); },
       [&] { return s->getCount() == 1 && !s->isDeletingMsg(); }},
      {"a picture's address after its upload",
       [&] {
         uploads_.enqueue(
             CommandReply::answer(picAnswer("http://pic.example/held")).holdBeforeHead(nrtest::HttpHold::untilReleased()));
         server_.enqueue(CommandReply::stalled());
         sendPicture(s);
         ASSERT_TRUE(uploads_.waitForCommands(1));
       },
       [&] { uploads_.release(); },
       [&] { return !commandsNamed("postMsg").empty() && s->upLoadImageCache().empty(); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    recorder_->events.clear();
    refuse(true);
    c.act();
    EXPECT_TRUE(waitFor(c.done));
    const auto& events = recorder_->events;
    const auto finished = std::find(events.begin(), events.end(), "delete 0");
    if (finished == events.end()) {
      EXPECT_EQ(std::count(events.begin(), events.end(), told), 1);
    } else {
      // A deletion is told when its first write is refused and, as the
      // page's 删除成功 would cover that, again after its end.
      EXPECT_EQ(std::count(events.begin(), finished, told), 1);
      EXPECT_EQ(std::count(finished, events.end(), told), 1);
    }
    refuse(false);
  }
}

}  // namespace
}  // namespace pm_test
