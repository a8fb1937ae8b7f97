/*
 * Sends music commands of types 10 to 14 to a loopback service and checks the request body, the
 * result code and the record that come back. The service's replies are scripted before a command
 * is sent. run() then sends it and spins the run loop until the shared log holds a result. Most
 * tests call establishSession() first, because a command without a session asks for one and uses
 * up the next scripted reply. Negative codes stand for failures, and the tests fix which failure
 * gives which code.
 */
#include <gtest/gtest.h>

#include "music/CActionAlbumImage.h"
#include "music/MiniBase64.h"
#include "music/MiniCmdBase.h"
#include "music/MiniNetWorkHelp.h"
#include "music/MiniRequestParams.h"
#include "music/MsgResponseData.h"
#include "music/MusicItem.h"
#include "music_fixture.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

using musictest::MusicServiceTest;
using nrtest::HttpReply;

namespace {

// Gathers what a command tells its delegate, in order of arrival. Keeping the shared pointer to
// the response lets a test look at the record after the command itself is gone.
class ResultLog : public MiniNetWorkDelegate {
 public:
  struct Result {
    int type;
    int code;
    std::shared_ptr<MsgResponseData> data;
  };
  std::vector<Result> results;
  std::vector<int> states;
  void handleResult(int type, int code, const std::shared_ptr<MsgResponseData>& data) override {
    results.push_back({type, code, data});
  }
  // The command type is dropped here, so states of several commands sent with the same log can't
  // be told apart.
  void handleState(int, int state) override { states.push_back(state); }
};

std::string b64InCommandsTest(std::string_view s) { return miniBase64Encode(s); }

class Commands : public MusicServiceTest {
 protected:
  void SetUp() override {
    MusicServiceTest::SetUp();
    log = std::make_shared<ResultLog>();
  }
  void TearDown() override {
    // The shared instance outlives the test, so its messages are emptied here, before the base
    // lets go of the session manager and the queue.
    MiniNetWorkHelp::SharedInstance().messages.clear();
    MusicServiceTest::TearDown();
  }
  // Sends and waits for the outcome.
  const ResultLog::Result& run(int type, const void* data) {
    // The log is not cleared here. A test that calls run() again must clear the results first, or
    // the wait ends at once on the old one. The returned reference points into the vector, so it
    // must not be used after the next clear.
    MiniNetWorkHelp::sendMessage(type, log, data);
    EXPECT_TRUE(nrtest::spinUntil([&] { return !log->results.empty(); }));
    // By the time the delegate hears the result, the command must already have left the list of
    // running ones.
    EXPECT_EQ(MiniNetWorkHelp::SharedInstance().runningCount(), 0u);
    return log->results.back();
  }
  // Gives null both when there is no response or record and when the record is of another type, so
  // one check on the pointer covers all of these.
  template <class T>
  static std::shared_ptr<T> record(const ResultLog::Result& r) {
    return r.data ? std::dynamic_pointer_cast<T>(r.data->pData) : nullptr;
  }

  std::shared_ptr<ResultLog> log;
};

TEST_F(Commands, BodiesAreSentByteForByte) {
  establishSession();
  MusicDataCacheManager::getInstance().joloNum = "555";
  // The uid and sid come from the session answer that establishSession() scripts, and the jolo
  // from the cache value set just above.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>U100</uid><sid>S1</sid><v>113</v><jolo>555</jolo>";
  // The third and fourth values become sin and ein. Type 12 is the exception: for 20 to 39 it
  // sends sin 0 and ein 39, so it asks for the list from its beginning.
  MiniListRequestParam range{0, 0, 20, 39, 0};
  // The angle brackets check that the number is escaped in the XML: 138<00> must go out as
  // 138&lt;00&gt;.
  MiniFavoriteRequestParam favourites{"138<00>", nullptr, nullptr, nullptr, nullptr, 0, 9};
  // The id is sent escaped, while song and singer are sent in Base64. The null album must still
  // give an empty album element, not a missing one.
  MiniAlbumRequestParam album{3, "M&1", "晴天", "歌手", nullptr};
  struct Case {
    int type;
    const void* data;
    std::string body;
  } cases[] = {
      {11, &range, head + "<cid>102</cid><gt>11</gt><gl>12</gl><sin>20</sin><ein>39</ein></root>"},
      {12, &range, head + "<cid>119</cid><gt>0</gt><gl>0</gl><sin>0</sin><ein>39</ein></root>"},
      {13, &range, head + "<cid>102</cid><gt>14</gt><gl>2</gl><sin>20</sin><ein>39</ein></root>"},
      {10, &favourites,
       head + "<cid>113</cid><sin>0</sin><ein>9</ein><favor><seq>100</seq><reqtype>5</reqtype>"
              "<jolo>138&lt;00&gt;</jolo></favor></root>"},
      {14, &album,
       head + "<cid>112</cid><gl>M&amp;1</gl><music>" + b64InCommandsTest("晴天") + "</music><singer>" + b64InCommandsTest("歌手") +
           "</singer><album></album></root>"},
  };
  // Starts from the count after the session request. The loop then expects exactly one more body
  // per command, which rules out a second session request or a retry.
  std::size_t sent = service.bodies().size();
  for (const auto& c : cases) {
    // Only the request matters here, so an error reply is enough to end the command, and its
    // result code is not looked at.
    service.enqueueReply(HttpReply::withStatus(500));
    log->results.clear();
    run(c.type, c.data);
    auto bodies = service.bodies();
    ASSERT_EQ(bodies.size(), ++sent) << c.type;
    EXPECT_EQ(bodies.back(), c.body) << c.type;
    EXPECT_EQ(service.requests().back().header("Content-Type"), "text/plain");
  }
}

// The answer holds a full song, an item of type 3 and a song with nothing but an address. This
// covers the field mapping, the filter on type 9 and the defaults in one go.
TEST_F(Commands, ListAnswerBecomesMusicItems) {
  establishSession();
  service.enqueueAnswer(
      "<root><meta><sin>20</sin><ein>22</ein><sum>300</sum></meta><body>"
      "<item><type>9</type><gl>G1</gl><href1>http://a/1.mp3</href1><href2>http://a/2.mp3</href2><info1>" +
      b64InCommandsTest("歌一") + "</info1><info2>" + b64InCommandsTest("人") + "</info2><info3>" + b64InCommandsTest("辑") +
      "</info3><dur>215</dur><size1>1</size1><size2>4000000</size2></item>"
      "<item><type>3</type><info1>" + b64InCommandsTest("目录") + "</info1></item>"
      "<item><type>9</type><href1>http://a/low.mp3</href1></item></body></root>");
  MiniListRequestParam range{0, 0, 20, 22, 0};
  const auto& result = run(13, &range);
  EXPECT_EQ(result.type, 13);
  ASSERT_EQ(result.code, 0);
  // On success both ids hold the command type. On a failure actionCmdId holds the error code
  // instead, as the favourites and timeout tests show.
  EXPECT_EQ(result.data->cmdId, 13);
  EXPECT_EQ(result.data->actionCmdId, 13);
  auto cmd = record<MiniCmdNormalList>(result);
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(cmd->success);
  EXPECT_EQ(cmd->iStart, 20);
  EXPECT_EQ(cmd->iEnd, 22);
  EXPECT_EQ(cmd->iTotal, 300);
  ASSERT_TRUE(cmd->itemArray);
  // Three items came in, but the one of type 3 is left out.
  ASSERT_EQ(cmd->itemArray->size(), 2u);
  const auto& first = *(*cmd->itemArray)[0];
  EXPECT_EQ(first.index, 0);
  EXPECT_EQ(first.name, "歌一");
  EXPECT_EQ(first.singer, "人");
  EXPECT_EQ(first.album, "辑");
  EXPECT_EQ(first.musicId, "G1");
  EXPECT_EQ(first.wifiUrl, "http://a/2.mp3");
  EXPECT_FALSE(first.lUrl);  // the second address wins alone
  EXPECT_EQ(first.duration, 215);
  EXPECT_EQ(first.fileSize, 4000000);
  const auto& second = *(*cmd->itemArray)[1];
  EXPECT_EQ(second.index, 2);  // positions count every item
  // Missing names are filled with placeholder texts for song, singer and album, while a missing id
  // stays unset, so the id can be tested for presence.
  EXPECT_EQ(second.name, "未知歌曲");
  EXPECT_EQ(second.singer, "未知歌手");
  EXPECT_EQ(second.album, "未知专辑");
  EXPECT_FALSE(second.musicId);
  // With href1 alone, the address goes to lUrl and wifiUrl stays unset, the reverse of the first
  // song.
  EXPECT_EQ(second.lUrl, "http://a/low.mp3");
  EXPECT_FALSE(second.wifiUrl);
  // States: 2 when loading starts, 0 before the body, 2 as data arrives.
  ASSERT_GE(log->states.size(), 3u);
  EXPECT_EQ(log->states[0], 0);
  EXPECT_EQ(log->states[1], 2);
}

TEST_F(Commands, UnusableListAnswers) {
  establishSession();
  const std::string song = "<root><body><item><type>9</type><href1>http://a/x.mp3</href1></item></body></root>";
  // A complete framed answer, which the "cut gzip" case shortens by its last four bytes.
  const std::string good = nrtest::frameMusicAnswer(song);
  // Code and items are checked apart because they can differ: items without a single song still
  // succeed, with no array, while an answer with no items at all gives -3. Bodies that can't be
  // read also give -3, and failures of the transfer give -4. A declared length far beyond the real
  // one does no harm to the result.
  struct Case {
    const char* name;
    HttpReply reply;
    int code;
    bool items;
  } cases[] = {
      {"only other types",
       HttpReply::ok(nrtest::frameMusicAnswer("<root><body><item><type>3</type></item></body></root>")), 0, false},
      {"no items", HttpReply::ok(nrtest::frameMusicAnswer("<root><body/></root>")), -3, false},
      {"not framed", HttpReply::ok("<root><body><item><type>9</type></item></body></root>"), -3, false},
      {"bad XML", HttpReply::ok(nrtest::frameMusicAnswer("<root><body><item><type>9</type>")), -3, false},
      {"short", HttpReply::ok(std::string("@\0\0", 3)), -3, false},
      {"cut gzip", HttpReply::ok(good.substr(0, good.size() - 4)), -3, false},
      {"oversized length", HttpReply::ok(nrtest::frameMusicAnswer(song, 0x7FFFFFFF)), 0, true},
      {"HTTP 500", HttpReply::withStatus(500), -4, false},
      {"dropped", HttpReply::dropped(), -4, false},
  };
  MiniListRequestParam range{0, 0, 0, 19, 0};
  for (auto& c : cases) {
    service.enqueueReply(c.reply);
    log->results.clear();
    const auto& result = run(11, &range);
    EXPECT_EQ(result.code, c.code) << c.name;
    auto cmd = record<MiniCmdNormalList>(result);
    // A record comes with the result exactly when the code is 0. The response around it is there
    // in both cases and still names the command.
    EXPECT_EQ(cmd != nullptr, c.code == 0) << c.name;
    if (cmd) {
      EXPECT_EQ(cmd->itemArray.has_value(), c.items) << c.name;
    }
    ASSERT_TRUE(result.data) << c.name;
    EXPECT_EQ(result.data->cmdId, 11) << c.name;
  }
}

TEST_F(Commands, FavouritesAnswer) {
  establishSession();
  MiniFavoriteRequestParam favourites{"138", nullptr, nullptr, nullptr, nullptr, 0, 19};
  // Here href1, href2 and href3 fill lUrl, hUrl and wifiUrl in that order, unlike the plain lists,
  // where href2 goes to wifiUrl.
  service.enqueueAnswer("<root><body><favor><ret>0</ret>"
                        "<item><type>9</type><l>1</l><href1>l</href1><href2>h</href2><href3>w</href3></item>"
                        "<item><type>9</type><l>0</l><href2>h2</href2></item>"
                        "<d><id>D</id><item><type>9</type></item></d></favor></body></root>");
  const auto& ok = run(10, &favourites);
  ASSERT_EQ(ok.code, 0);
  auto cmd = record<MiniCmdFavorite>(ok);
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(cmd->success);
  EXPECT_EQ(cmd->joloNum, "138");
  // This is the end index of the request, 19, not the 20 places that 0 to 19 spans.
  EXPECT_EQ(cmd->reqMaxCount, 19u);
  ASSERT_TRUE(cmd->itemArray);
  ASSERT_EQ(cmd->itemArray->size(), 2u);  // items of directories are not listed
  const auto& a = *(*cmd->itemArray)[0];
  EXPECT_EQ(a.wifiUrl, "w");
  EXPECT_EQ(a.hUrl, "h");
  EXPECT_EQ(a.lUrl, "l");
  // The type is taken from the l element, not from the type element: l of 1 gives -1, and l of 0
  // gives 0.
  EXPECT_EQ(a.type, -1);
  const auto& b = *(*cmd->itemArray)[1];
  EXPECT_EQ(b.hUrl, "h2");
  EXPECT_FALSE(b.wifiUrl);
  EXPECT_EQ(b.type, 0);

  struct Case {
    const char* name;
    std::string xml;
  } refused[] = {{"ret 1", "<root><body><favor><ret>1</ret><item><type>9</type></item></favor></body></root>"},
                 {"no ret", "<root><body><favor><item><type>9</type></item></favor></body></root>"}};
  // A missing ret counts as a refusal just like ret 1, even though a song is present.
  for (const auto& c : refused) {
    service.enqueueAnswer(c.xml);
    log->results.clear();
    const auto& r = run(10, &favourites);
    EXPECT_EQ(r.code, -3) << c.name;
    EXPECT_EQ(r.data->actionCmdId, -3) << c.name;
    EXPECT_FALSE(r.data->pData) << c.name;
  }
}

TEST_F(Commands, AlbumPictureComesFromThePictureServer) {
  // The pds value of the session names the picture server. Passing the service's own host brings
  // the picture request back to the same loopback service.
  establishSession(service.host());
  // Width and height differ, so the width of 4 checked below shows that this very picture was
  // decoded.
  auto png = pf::gfx::encodePNG(*pf::gfx::Image::filled(4, 3, pf::gfx::Color{0, 1, 0, 1}));
  ASSERT_TRUE(png);
  service.setPicture("/pics/a150.jpg", std::string(png->begin(), png->end()));
  MiniAlbumRequestParam album{2, "M1", "n", nullptr, nullptr};

  // With both addresses given, the first is used: pics/a becomes /pics/a150.jpg. The command only
  // reports its result after this second request.
  service.enqueueAnswer("<root><body><item><type>2</type><href1>pics/a</href1><href2>pics/b</href2></item></body></root>");
  const auto& ok = run(14, &album);
  ASSERT_EQ(ok.code, 0);
  auto cmd = record<MiniCmdAlbum>(ok);
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(cmd->success);
  EXPECT_TRUE(cmd->hasAlbumImage);
  ASSERT_TRUE(cmd->getAlbum());
  EXPECT_EQ(cmd->getAlbum()->pixelWidth(), 4);
  EXPECT_EQ(cmd->musicType, 2);
  auto get = service.requests().back();
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.target, "/pics/a150.jpg");

  struct Case {
    const char* name;
    std::string xml;
    int code;
  } cases[] = {
      {"neither address", "<root><body><item><type>2</type></item></body></root>", -3},
      {"picture missing", "<root><body><item><href2>pics/none</href2></item></body></root>", -3},
  };
  for (const auto& c : cases) {
    service.enqueueAnswer(c.xml);
    log->results.clear();
    EXPECT_EQ(run(14, &album).code, c.code) << c.name;
  }
  // Without href1 the command fell back to href2. No picture is set under that path, hence the -3
  // above.
  EXPECT_EQ(service.requests().back().target, "/pics/none150.jpg");
}

TEST_F(Commands, WithoutSessionTheCommandsFail) {
  // The session answer carries no id: lists and favourites -10, the album -3.
  MiniListRequestParam range{0, 0, 0, 9, 0};
  MiniFavoriteRequestParam favourites{"138", nullptr, nullptr, nullptr, nullptr, 0, 9};
  MiniAlbumRequestParam album{0, nullptr, nullptr, nullptr, nullptr};
  struct Case {
    int type;
    const void* data;
    int code;
  } cases[] = {{11, &range, -10}, {10, &favourites, -10}, {14, &album, -3}};
  for (const auto& c : cases) {
    // An empty id leaves the sid element out, so no session is held afterwards and the next case
    // has to ask again.
    service.enqueueAnswer(sessionAnswer(""));
    log->results.clear();
    EXPECT_EQ(run(c.type, c.data).code, c.code) << c.type;
  }
  // A refused client (FORBIDDEN) is told at once: the session is "answered"
  // but holds no id.
  service.enqueueAnswer(sessionAnswer("FORBIDDEN"));
  log->results.clear();
  EXPECT_EQ(run(12, &range).code, -10);
  log->results.clear();
  EXPECT_EQ(run(12, &range).code, -10);
  // Three cases and the first refused command make one session request each, 3 + 1 = 4, and none
  // of them gets as far as its own request.
  EXPECT_EQ(service.requestCount(), 4u);  // no request for the second one
}

TEST_F(Commands, EveryActionEnds) {
  establishSession();
  MiniListRequestParam range{0, 0, 0, 9, 0};
  // Null request data.
  for (int type : {10, 11, 12, 13, 14}) {
    log->results.clear();
    EXPECT_EQ(run(type, nullptr).code, -3) << type;
  }
  // Cancelled from outside.
  service.enqueueReply(HttpReply::stalled());
  log->results.clear();
  MiniNetWorkHelp::sendMessage(11, log, &range);
  // One request was for the session and one is the stalled list, so the five commands with null
  // data reached no server.
  ASSERT_TRUE(nrtest::spinUntil([&] { return service.requestCount() == 2; }));
  queue->cancelAllRequests();
  // There is no spin before this check: the result must be delivered within cancelAllRequests()
  // itself.
  ASSERT_EQ(log->results.size(), 1u);
  EXPECT_EQ(log->results[0].code, -2);
  EXPECT_EQ(MiniNetWorkHelp::SharedInstance().runningCount(), 0u);
  service.release();
}

TEST_F(Commands, NoAnswerWithin15Seconds) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  // Put in place before the session and the command, so that their times and timers run on the
  // virtual clock and move only through advance().
  pf::core::ScopedClock scoped(clock);
  establishSession();
  MiniFavoriteRequestParam favourites{"138", nullptr, nullptr, nullptr, nullptr, 0, 9};
  service.enqueueReply(HttpReply::stalled());
  MiniNetWorkHelp::sendMessage(10, log, &favourites);
  // Wait until the request has reached the server, so that the time below passes while an answer
  // is outstanding.
  ASSERT_TRUE(nrtest::spinUntil([&] { return service.requestCount() == 2; }));
  clock->advance(14.5);
  EXPECT_TRUE(log->results.empty());
  // Makes 15.5 seconds in all, past the limit of 15. The timer must fire inside this call, as
  // nothing spins before the check.
  clock->advance(1.0);
  ASSERT_EQ(log->results.size(), 1u);
  EXPECT_EQ(log->results[0].code, -1);
  EXPECT_EQ(log->results[0].data->actionCmdId, -1);
  EXPECT_EQ(MiniNetWorkHelp::SharedInstance().runningCount(), 0u);
  EXPECT_EQ(queue->totalLoading(), 0);
  service.release();
}

TEST_F(Commands, MessageIdsWrapAndUnknownTypesStartNothing) {
  establishSession();
  MiniNetWorkHelp::setMessageCounter(5);
  // An unknown type returns the counter as it stands, 5, without using up an id.
  EXPECT_EQ(MiniNetWorkHelp::sendMessage(99, log, nullptr), 5);
  EXPECT_EQ(MiniNetWorkHelp::SharedInstance().runningCount(), 0u);
  EXPECT_TRUE(log->results.empty());
  // A known type raises the counter first and returns the new value: limit - 1 gives the limit,
  // and the next one starts over at 1. Zero is skipped. Null data still uses up an id, although
  // the command fails.
  MiniNetWorkHelp::setMessageCounter(MiniNetWorkHelp::kCounterLimit - 1);
  EXPECT_EQ(MiniNetWorkHelp::sendMessage(11, log, nullptr), MiniNetWorkHelp::kCounterLimit);
  EXPECT_EQ(MiniNetWorkHelp::sendMessage(11, log, nullptr), 1);
  EXPECT_EQ(MiniNetWorkHelp::sendMessage(11, log, nullptr), 2);
}

}  // namespace
