// The music library against the sample service's music part: the real
// session request and list, favourites and album commands of the library,
// and a listed song streamed by the streaming player into the WAV sink, equal
// to a direct decoding of the seeded file.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "../music/player/player_harness.h"
#include "SampleMusic.h"
#include "SampleServiceTestSupport.h"
#include "music/CParseXMLBase.h"
#include "music/CSessionMgr.h"
#include "music/MiniCmdBase.h"
#include "music/MiniDataProvider.h"
#include "music/MiniMusicConfig.h"
#include "music/MiniNetWorkHelp.h"
#include "music/MiniRequestParams.h"
#include "music/Mini_TTURLRequestQueue.h"
#include "music/MsgResponseData.h"
#include "music/MusicDataCacheManager.h"
#include "music/MusicItem.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Image.h"
#include "sample_service/SampleService.h"

namespace sample_test {
namespace {

// The whole reply (head and body) to a GET, with a Range field when given.
std::string rawRangeGet(std::uint16_t port, const std::string& path, const std::string& range) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  // A failed connection gives an empty string, which no caller can mistake for a reply since each
  // looks for a status line at its start.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return {};
  }
  // A receive that stays silent for 20 seconds fails, so the read loop below ends instead of
  // hanging the test.
  timeval tv{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // "Connection: close" makes the end of the connection the end of the reply; the loop below reads
  // until then and never parses Content-Length.
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!range.empty()) request += "Range: " + range + "\r\n";
  request += "\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string in;
  char buf[16384];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero means the peer closed, a negative value an error or the time-out; in each case what has
    // arrived so far is returned.
    if (n <= 0) break;
    in.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return in;
}

// Keeps each result the library delivers, so a test can poll the vector instead of acting inside
// the callback. The shared pointer held in a Result keeps its reply data alive after the callback
// returns.
class Results : public MiniNetWorkDelegate {
 public:
  struct Result {
    int type;
    int code;
    std::shared_ptr<MsgResponseData> data;
  };
  std::vector<Result> results;
  void handleResult(int type, int code, const std::shared_ptr<MsgResponseData>& data) override {
    results.push_back({type, code, data});
  }
  void handleState(int, int) override {}
};

// Runs the real client library against a service started for each test. The library keeps its
// queue, session, cache, provider and defaults in process-wide objects, so SetUp replaces or
// clears them and TearDown undoes that. Tests call openSession() first, then run() for each
// command.
class SampleMusicTest : public musictest::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // A fixed time zone keeps local time conversions the same on every machine; tzset() makes the
    // C library take up the changed variable.
    setenv("TZ", "UTC0", 1);
    tzset();
    folder_ = std::filesystem::current_path() / "sample-music-data";
    // Data left by an interrupted run would otherwise be found by the service, and the tests count
    // on the freshly seeded songs.
    std::filesystem::remove_all(folder_);
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.seedMessages = 20;
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;

    queue_ = std::make_shared<Mini_TTURLRequestQueue>();
    Mini_TTURLRequestQueue::setMainQueue(queue_);
    // The shared session and the cache outlive a test; without this a session or list from an
    // earlier test could answer in place of this service.
    CSessionMgr::ReleaseSharedInstance();
    MusicDataCacheManager::getInstance().reset();
    auto defaults = pf::core::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(CSessionMgr::kUserIdDefaultsKey);
    // The client's "MusicServiceHost" setting names the sample service.
    defaults->setObject(pf::core::Value(service_->musicHost()), MiniMusicConfig::kHostKey);
    // The shared provider is dropped and made anew only after the queue and the host setting are
    // in place, so it starts out with this test's values.
    MiniDataProvider::releaseShared();
    provider_ = MiniDataProvider::shareMiniDataProvider();
    // The callback captures this fixture, so it is registered under the fixture's own address and
    // TearDown removes it by the same key before the fixture goes away.
    pf::core::NotificationCenter::defaultCenter().addObserver(
        pf::core::ObserverOwner(this), CSessionMgr::kGetSessionNotification,
        [this](const pf::core::Notification&) { ++sessions_; });
    results_ = std::make_shared<Results>();
  }
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(pf::core::ObserverOwner(this));
    MiniNetWorkHelp::SharedInstance().messages.clear();
    provider_.reset();
    MiniDataProvider::releaseShared();
    CSessionMgr::ReleaseSharedInstance();
    // Requests still under way are cancelled while the queue is still the main one and the service
    // still runs; the service stops only later, before its folder is deleted.
    queue_->cancelAllRequests();
    Mini_TTURLRequestQueue::setMainQueue(nullptr);
    auto defaults = pf::core::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(MiniMusicConfig::kHostKey);
    defaults->removeObjectForKey(CSessionMgr::kUserIdDefaultsKey);
    MusicDataCacheManager::getInstance().reset();
    service_.reset();
    std::filesystem::remove_all(folder_);
    PlayerTest::TearDown();
  }

  // The library's own session check, answered by the service.
  void openSession() {
    provider_->checkSessionWithJoloNumber(std::string("10086"));
    // The count is raised by the notification observer and is not reset within a test, so this
    // waits for the first session; a second call in the same test would pass here at once.
    ASSERT_TRUE(nrtest::spinUntil([&] { return sessions_ > 0; }));
    ASSERT_TRUE(CSessionMgr::SharedInstance()->GetSessionNo());
    ASSERT_FALSE(CSessionMgr::SharedInstance()->GetSessionNo()->empty());
  }
  // Sends one command and waits for its result. The type must match the struct behind the pointer:
  // 11, 12 and 13 take MiniListRequestParam, 10 MiniFavoriteRequestParam, 14
  // MiniAlbumRequestParam. The returned reference points into the results vector, so it is valid
  // only until the next run() clears it.
  const Results::Result& run(int type, const void* data) {
    results_->results.clear();
    MiniNetWorkHelp::sendMessage(type, results_, data);
    EXPECT_TRUE(nrtest::spinUntil([&] { return !results_->results.empty(); }));
    // After a time-out a made-up result with code -999 is stored, so the reference below is valid
    // and the caller's check of the code fails too.
    if (results_->results.empty()) results_->results.push_back({type, -999, nullptr});
    return results_->results.back();
  }
  template <class T>
  static std::shared_ptr<T> record(const Results::Result& r) {
    // Null when the result carries no data or its record is of another type than T, so callers
    // test the pointer before using it.
    return r.data ? std::dynamic_pointer_cast<T>(r.data->pData) : nullptr;
  }
  std::vector<std::shared_ptr<MusicItem>> listAll() {
    // The third and fourth values are the first and last index wanted, both inclusive; 0 to 19
    // takes in all three seeded songs.
    MiniListRequestParam all{0, 0, 0, 19, 0};
    const auto& r = run(13, &all);
    EXPECT_EQ(r.code, 0);
    auto cmd = record<MiniCmdNormalList>(r);
    if (!cmd || !cmd->itemArray) return {};
    return *cmd->itemArray;
  }

  std::filesystem::path folder_;
  std::unique_ptr<sample::SampleService> service_;
  std::shared_ptr<Mini_TTURLRequestQueue> queue_;
  std::shared_ptr<MiniDataProvider> provider_;
  std::shared_ptr<Results> results_;
  int sessions_ = 0;
};

TEST_F(SampleMusicTest, SessionAndListsComeFromTheService) {
  openSession();
  EXPECT_FALSE(provider_->isForbidden());
  const auto uid = CSessionMgr::SharedInstance()->GetUserID();
  ASSERT_TRUE(uid);
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test; the same form is used for addresses and status lines below.
  EXPECT_EQ(uid->rfind("SU", 0), 0u);

  // Every seeded song, with names, duration, size and an address ending in "mp3".
  auto items = listAll();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->name, "夏日晚风");
  EXPECT_EQ(items[0]->singer, "林小雨");
  EXPECT_EQ(items[0]->album, "海边的夏天");
  EXPECT_EQ(items[0]->musicId, "SM1001");
  EXPECT_EQ(items[0]->duration, 4);
  EXPECT_EQ(items[0]->fileSize, static_cast<std::int64_t>(nrtest::audioFixture("tone_cbr.mp3").size()));
  for (const auto& item : items) {
    ASSERT_TRUE(item->wifiUrl);
    EXPECT_EQ(item->wifiUrl->rfind("http://" + service_->musicHost() + "/music/song/", 0), 0u) << *item->wifiUrl;
    EXPECT_EQ(item->wifiUrl->substr(item->wifiUrl->size() - 3), "mp3");
  }

  // Parts of the list: the range command (always from 0) and the normal lists.
  struct Case {
    // Expected start and end are those of the songs really returned. Type 11 asked for 1 to 9 of
    // three songs gives SM1002 and SM1003, with the end cut to 2. Type 12 asked for 2 to 1 still
    // gives indexes 0 and 1, as it ignores the start.
    int type;
    MiniListRequestParam range;
    std::vector<std::string> ids;
    int start, end;
  } cases[] = {
      {12, {0, 0, 2, 1, 0}, {"SM1001", "SM1002"}, 0, 1},
      {11, {0, 0, 1, 9, 0}, {"SM1002", "SM1003"}, 1, 2},
      {13, {0, 0, 2, 2, 0}, {"SM1003"}, 2, 2},
  };
  for (const auto& c : cases) {
    const auto& r = run(c.type, &c.range);
    ASSERT_EQ(r.code, 0) << c.type;
    auto cmd = record<MiniCmdNormalList>(r);
    ASSERT_TRUE(cmd);
    // The total counts the whole list, not the part returned, so it stays 3 even for the one-song
    // page.
    EXPECT_EQ(cmd->iTotal, 3);
    EXPECT_EQ(cmd->iStart, c.start);
    EXPECT_EQ(cmd->iEnd, c.end);
    std::vector<std::string> ids;
    if (cmd->itemArray)
      for (const auto& item : *cmd->itemArray) ids.push_back(item->musicId.value_or(""));
    EXPECT_EQ(ids, c.ids) << c.type;
  }
  // A page past the end holds no song, which the library reports as unusable.
  MiniListRequestParam past{0, 0, 5, 9, 0};
  EXPECT_EQ(run(13, &past).code, -3);

  // Favourites.
  MiniFavoriteRequestParam favourites{"10086", nullptr, nullptr, nullptr, nullptr, 0, 9};
  const auto& fav = run(10, &favourites);
  ASSERT_EQ(fav.code, 0);
  auto favCmd = record<MiniCmdFavorite>(fav);
  ASSERT_TRUE(favCmd && favCmd->itemArray);
  EXPECT_EQ(favCmd->itemArray->size(), 3u);

  // The album picture of a song; an unknown song has none.
  MiniAlbumRequestParam album{3, "SM1002", "城市之光", "陈一凡", nullptr};
  const auto& pic = run(14, &album);
  ASSERT_EQ(pic.code, 0);
  auto albumCmd = record<MiniCmdAlbum>(pic);
  ASSERT_TRUE(albumCmd && albumCmd->getAlbum());
  EXPECT_GT(albumCmd->getAlbum()->pixelWidth(), 10);
  MiniAlbumRequestParam unknown{3, "SM9999", "x", nullptr, nullptr};
  EXPECT_EQ(run(14, &unknown).code, -3);
}

TEST_F(SampleMusicTest, CommandsNeedAServiceSession) {
  // The command is well formed and only its session number was never given out, so the 403 below
  // comes from the session check.
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><uid>U1</uid><sid>NOPE</sid><v>113</v><jolo></jolo>"
      "<cid>102</cid><gt>11</gt><gl>12</gl><sin>0</sin><ein>9</ein></root>";
  // The malformed and unknown commands carry no session either, yet expect 400, not 403. The last
  // case holds the command that opens a session, so only its root element is wrong.
  struct Case {
    const char* name;
    std::string body;
    int status;
  } cases[] = {
      {"unknown session", body, 403},
      {"unknown command", "<root><cid>777</cid></root>", 400},
      {"not XML", "<root><cid>102", 400},
      {"other root", "<list><cid>100</cid></list>", 400},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rawPost(service_->port(), "/playerSvr/xp", c.body).status, c.status) << c.name;
  // A new session makes the same command answer.
  openSession();
  MiniListRequestParam all{0, 0, 0, 9, 0};
  EXPECT_EQ(run(11, &all).code, 0);
}

TEST_F(SampleMusicTest, AListedSongStreamsLikeADirectDecode) {
  openSession();
  auto items = listAll();
  ASSERT_EQ(items.size(), 3u);
  const std::string url = *items[1]->wifiUrl;  // the variable-rate tone behind an ID3 tag
  auto p = streamingPlayer(url);
  p->onPlay();
  ASSERT_TRUE(playUntil(p, [&] { return p->state() == OnlinePlayer::AS_PLAYING; }, 5));
  ASSERT_TRUE(playUntil(p, [&] { return finished(p); }, 30));
  EXPECT_EQ(recorder_->count(kPlayEventError), 0);
  const std::string seeded = (folder_ / "music" / "SM1002.mp3").string();
  // Shows that the file on disk is the fixture byte for byte, so the reference decoding below
  // starts from known input.
  EXPECT_EQ(nrtest::readFileBytes(seeded), nrtest::audioFixture("tone_vbr_id3.mp3"));
  auto ref = nrtest::referenceDecode(seeded);
  auto played = playedSamples();
  // Sizes are compared first for a readable failure; the samples are then compared as one boolean,
  // which keeps a mismatch from printing every sample.
  ASSERT_EQ(played.size(), ref.size());
  EXPECT_TRUE(played == ref);
}

TEST_F(SampleMusicTest, SongsAreServedWithByteRanges) {
  const std::string file = nrtest::audioFixture("tone_short.mp3");
  auto get = [&](const std::string& path, const std::string& range) {
    nrloop::HttpRequestRecord r;
    r.method = "GET";
    r.target = path;
    // An empty range adds no header at all, which is how the first case asks for the whole file.
    if (!range.empty()) r.headers.push_back({"Range", range});
    return r;
  };
  // Through the loopback library's answer, which the service uses.
  struct Case {
    // Both ends of a range are inclusive: 100-199 is 100 bytes. An open range ends at size - 1, a
    // space after "=" is accepted, and a start past the end gives 416 with an empty body and only
    // the size.
    std::string range;
    int status;
    std::string body;
    std::string contentRange;
  } cases[] = {
      {"", 200, file, ""},
      {"bytes=100-199", 206, file.substr(100, 100), "bytes 100-199/" + std::to_string(file.size())},
      {"bytes= 4000-", 206, file.substr(4000), "bytes 4000-" + std::to_string(file.size() - 1) + "/" +
                                                   std::to_string(file.size())},
      {"bytes=99999-", 416, "", "bytes */" + std::to_string(file.size())},
  };
  for (const auto& c : cases) {
    auto reply = nrloop::byteRangeReply(get("/music/song/SM1003.mp3", c.range), file);
    EXPECT_EQ(reply.status, c.status) << c.range;
    EXPECT_EQ(reply.body, c.body) << c.range;
    // Stays empty when the reply has no such header, as the plain 200 case expects.
    std::string contentRange;
    for (const auto& [name, value] : reply.headers)
      if (name == "Content-Range") contentRange = value;
    EXPECT_EQ(contentRange, c.contentRange) << c.range;
  }
  // Over the wire, a ranged GET of a seeded song; a song that is not seeded.
  const std::string ranged = rawRangeGet(service_->port(), "/music/song/SM1003.mp3", "bytes=10-19");
  EXPECT_EQ(ranged.rfind("HTTP/1.1 206", 0), 0u) << ranged.substr(0, 40);
  EXPECT_NE(ranged.find("Content-Range: bytes 10-19/" + std::to_string(file.size())), std::string::npos);
  // The reply was read to its end, so its last ten characters are the body: bytes 10 to 19 of the
  // file.
  EXPECT_EQ(ranged.substr(ranged.size() - 10), file.substr(10, 10));
  EXPECT_EQ(rawRangeGet(service_->port(), "/music/song/SM9999.mp3", "").rfind("HTTP/1.1 404", 0), 0u);
}


// Sessions are given to anyone who asks: past its bound the table forgets
// the session used the longest ago, so a client asking for sessions without
// end does not grow the service, and a session in use stays.
TEST(SampleMusicSessions, PastTheBoundTheSessionUsedTheLongestAgoIsForgotten) {
  const auto folder = std::filesystem::current_path() / "sample-music-sessions";
  std::filesystem::remove_all(folder);
  std::string error;
  auto music = sample::SampleMusic::open(folder.string(), "", &error, 3);
  ASSERT_TRUE(music) << error;
  // Hands the request straight to the music part without a socket. A missing reply is reported and
  // becomes a 500, so the helpers below need not handle an empty optional.
  auto post = [&](const std::string& body) {
    nrloop::HttpRequestRecord request;
    request.method = "POST";
    request.target = sample::SampleMusic::kPlayerPath;
    request.body = body;
    auto reply = music->answer(request, "127.0.0.1:1");
    EXPECT_TRUE(reply);
    return reply ? *reply : nrloop::HttpReply::withStatus(500);
  };
  // Asks for a new session and returns its number. The gzip data starts after the first 5 bytes of
  // the reply, so these are skipped before inflating.
  auto session = [&] {
    const std::string framed = post("<root><cid>100</cid><uid>UnknownUserId</uid></root>").body;
    std::string body;
    EXPECT_GT(framed.size(), 5u);
    if (framed.size() > 5)
      EXPECT_TRUE(CParseXMLBase::InflateGzip(reinterpret_cast<const std::uint8_t*>(framed.data()) + 5,
                                             framed.size() - 5, body, 1 << 16));
    const auto from = body.find("<sid>"), to = body.find("</sid>");
    EXPECT_NE(from, std::string::npos);
    // The tag "<sid>" is 5 characters long: in "<sid>ab</sid>" the tags are at 0 and 7, so 7 - 0 -
    // 5 = 2 characters are taken.
    return from == std::string::npos ? std::string() : body.substr(from + 5, to - from - 5);
  };
  // Returns 200 while the session is known and 403 once it is forgotten. A successful call also
  // counts as a use and makes the session the newest.
  auto list = [&](const std::string& sid) {
    return post("<root><sid>" + sid + "</sid><cid>102</cid><sin>0</sin><ein>0</ein></root>").status;
  };
  // Declarators are initialised from left to right, so a is the oldest; the three sessions fill
  // the table to its bound of 3.
  const std::string a = session(), b = session(), c = session();
  EXPECT_EQ(list(a), 200);  // a is used again: b is now the oldest
  // From the oldest on, the table holds b, c, a. The first new session pushes out b, and using it
  // and then a leaves c, new, a; the second pushes out c. Without the use of a in each round, a
  // would in time be the oldest.
  for (int i = 0; i < 2; ++i) {
    const std::string more = session();
    EXPECT_EQ(list(more), 200);
    EXPECT_EQ(list(a), 200) << "the session in use stays";
  }
  EXPECT_EQ(list(b), 403);
  EXPECT_EQ(list(c), 403);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sample_test
