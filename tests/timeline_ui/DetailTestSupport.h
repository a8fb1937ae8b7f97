/*
 * Scripts both loopback servers for the detail page and builds the records that tests hand to it.
 * SetUp installs two handlers: one draws pictures from the requested path, the other answers
 * commands from the comment queue, the fixed info answer or the queues kept by command name, and
 * falls back to the base fixture's answer. Tests fill these and the handlers read them, both under
 * `scriptMutex_`. A reply has to be queued before the action that asks for it, or the request gets
 * the default.
 */
#pragma once
// Set-up shared by the message detail tests: pictures of chosen sizes from
// the loopback picture server ("/size/<w>x<h>", a two-frame GIF for paths
// with "gif"), comment pages of "getMsgsByThread" from a script, and
// messages made as the detail page receives them.

#include <gif_lib.h>

#include <cstdio>
#include <deque>

#include "TimelineUiTestSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "logic/NRMsgCmtListManager.h"
#include "richtext/NRMsgCellLayoutCache.h"

namespace timeline_ui_test {

// Encodes in memory: giflib passes each chunk to the callback, which appends it to the string
// given as user data. Each frame is one solid colour over the full size, so the two are easy to
// tell apart.
inline std::string twoFrameGifBytes(int w, int h) {
  std::string out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int size) {
    static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    return size;
  }, &err);
  const GifColorType palette[2] = {{230, 60, 40}, {40, 90, 220}};
  ColorMapObject* map = GifMakeMapObject(2, palette);
  // Has to precede the screen descriptor, which writes the file header. True selects GIF89a, the
  // version that has graphics control extensions.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 1, 0, map);
  for (int frame = 0; frame < 2; ++frame) {
    // The delay is in hundredths of a second: 10 shows each frame for 100 ms.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    // A graphics control block applies to the image after it, so it is written before each frame's
    // descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    // Pixels are palette indices: frame 0 is filled with the first colour, frame 1 with the
    // second. The same line serves for all rows.
    std::vector<GifPixelType> line(static_cast<std::size_t>(w), static_cast<GifPixelType>(frame));
    for (int y = 0; y < h; ++y) EGifPutLine(gif, line.data(), w);
  }
  // Closing writes the trailer, so `out` is a complete GIF only after this call.
  EGifCloseFile(gif, &err);
  // giflib made its own copy of the map for the screen, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

class DetailFixture : public TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    NRMsgCellLayoutCache::sharedInstance();
    NRMsgCmtListManager::removeAllManagers();
    pictures_.setHandler([this](const nrtest::HttpRequestRecord& r) { return sizedPicture(r); });
    server_.setHandler([this](const CommandRecord& c) { return detailAnswer(c); });
    relayouts_ = 0;
    // `this` is the key under which TearDown removes the observer again. The callback captures the
    // fixture, so it must not stay registered after the test.
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), "kNotificationKeyForMsgDetailPageReLayoutFinish",
        [this](const pf::core::Notification&) { ++relayouts_; });
  }
  // Undoes SetUp: the observer goes first, then the base fixture, and only after that the comment
  // managers and the layout cache.
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    TimelineUiFixture::TearDown();
    NRMsgCmtListManager::removeAllManagers();
    NRMsgCellLayoutCache::freeInstance();
  }

  // Drops the first path segment if another follows: "/x/size/360x270/lake" becomes
  // "/size/360x270/lake" and yields a 360 by 270 picture. The shortened path is what gets
  // recorded.
  nrtest::HttpReply sizedPicture(const nrtest::HttpRequestRecord& r) {
    std::string path = r.path();
    const auto second = path.find('/', 1);
    path = second == std::string::npos ? path : path.substr(second);
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      pictureRequests_.push_back(path);
    }
    int w = 0, h = 0;
    const bool gif = path.find("gif") != std::string::npos;
    // Unless both numbers are read, the size is 300 by 220, even if a width was found.
    if (std::sscanf(path.c_str(), "/size/%dx%d", &w, &h) != 2) w = 300, h = 220;
    if (gif) return nrtest::HttpReply::ok(twoFrameGifBytes(w, h));
    // A path with "video" gives a green picture instead of a blue one, so a test can tell a
    // video's preview from a plain picture by colour.
    const bool video = path.find("video") != std::string::npos;
    return nrtest::HttpReply::ok(pngBytes(w, h, video ? pf::gfx::Color::rgba(0.2, 0.7, 0.35, 1)
                                                       : pf::gfx::Color::rgba(0.2, 0.45, 0.85, 1)));
  }

  // Comment pages in the order they are asked for; then empty pages.
  CommandReply detailAnswer(const CommandRecord& c) {
    // This branch returns in either case, so a "getMsgsByThread" reply queued with scriptCommand
    // is not used; scriptComments is the way in.
    if (c.functionName == "getMsgsByThread") {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      if (!comments_.empty()) {
        CommandReply reply = comments_.front();
        comments_.pop_front();
        return reply;
      }
      return CommandReply::answer(commentPage({}, false));
    }
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      // Comes before the queues and is not used up: while it is set, "getMsgInfo" replies queued
      // by name stay unread.
      if (c.functionName == "getMsgInfo" && info_) return *info_;
      auto it = replies_.find(c.functionName);
      if (it != replies_.end() && !it->second.empty()) {
        CommandReply reply = it->second.front();
        it->second.pop_front();
        return reply;
      }
    }
    // Reached after the lock is released. The mutex is not recursive, so answer() could not take
    // it otherwise.
    return answer(c);
  }
  // "tNum" is the size of this page, not of the whole thread: two comments with more to come give
  // 2 and a next flag of 1.
  AnswerPacket commentPage(const std::vector<WireMessage>& list, bool hasNext) {
    AnswerPacket page = pageOf(list, {}, hasNext ? 1 : 0);
    page.body().set("tNum", static_cast<std::int32_t>(list.size()));
    return page;
  }
  void scriptComments(CommandReply reply) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    comments_.push_back(std::move(reply));
  }
  // Comments `from` down to `from - count + 1`, by dave and alice.
  static std::vector<WireMessage> comments(std::int64_t from, int count) {
    std::vector<WireMessage> list;
    // Ids fall and authors alternate: comments(500, 3) gives 500 by dave, 499 by alice and 498 by
    // dave.
    for (int i = 0; i < count; ++i) {
      WireMessage m;
      m.id = from - i;
      m.type = 7;
      m.author = i % 2 ? "alice" : "dave";
      m.content = "评论" + std::to_string(m.id) + "：说得好，转给大家看看";
      list.push_back(m);
    }
    return list;
  }
  std::vector<CommandRecord> threadRequests() const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == "getMsgsByThread") out.push_back(c);
    return out;
  }

  // A message as a list hands it to the detail page.
  static std::shared_ptr<NRDataMsgRecord> message(std::int64_t id, const std::string& text,
                                                  const std::string& author = "bob", const std::string& nick = "鲍勃") {
    auto r = std::make_shared<NRDataMsgRecord>();
    r->setMsgId(id);
    r->setType(1);
    // The time follows the id's last three digits: id 4200 gives 1'700'000'200. Ids a multiple of
    // 1000 apart share a time.
    r->setTime(1'700'000'000 + static_cast<std::int32_t>(id % 1000));
    r->setContent(text);
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(author);
    account->setNickName(nick);
    r->setAccount(account);
    r->setShowSource(std::string("来自平板客户端"));
    r->setForwardTimes(3);
    return r;
  }
  void setPicture(NRDataMsgRecord& r, const std::string& path) { r.setImageUrl(pictureUrl(path)); }
  void setVideo(NRDataMsgRecord& r, const std::string& shotPath) {
    auto v = std::make_shared<NRDataVideo>();
    // Names under ".invalid" are reserved and do not resolve, so only the preview picture below
    // can really be fetched.
    v->setRealUrl(std::string("http://video.example.invalid/real.mp4"));
    v->setShortUrl(std::string("http://url.example.invalid/v1"));
    v->setMiniPicUrl(pictureUrl(shotPath));
    r.setVideo(v);
  }
  static void setMusic(NRDataMsgRecord& r, const std::string& name, const std::string& author) {
    auto a = std::make_shared<NRDataAudio>();
    a->setUrl(std::string("http://music.example.invalid/song.mp3"));
    a->setName(name);
    a->setAuthor(author);
    r.setAudio(a);
  }
  // Latitude and longitude are stored as the integers given, without scaling.
  static void setPlace(NRDataMsgRecord& r, std::int64_t lat, std::int64_t lon, const std::string& address) {
    auto gps = std::make_shared<NRDataGpsInfo>();
    gps->setLatitude(lat);
    gps->setLongitude(lon);
    gps->setAddress(address);
    r.setGpsInfo(gps);
  }

  // Each name has its own queue and each request takes one reply. Once the queue is empty, the
  // base fixture answers again.
  void scriptCommand(const std::string& name, CommandReply reply) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    replies_[name].push_back(std::move(reply));
  }
  std::vector<CommandRecord> commandsNamed(const std::string& name) const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == name) out.push_back(c);
    return out;
  }
  // A "getMsgInfo" answer with one message and its status.
  AnswerPacket infoAnswer(const WireMessage& m, std::int8_t status, const std::vector<WireMessage>& refs = {}) {
    AnswerPacket answer;
    brisel::Msg w = toWire(m);
    // Set on the converted message, after toWire, so that the argument decides the status.
    w.status = status;
    answer.body().set("totalCount", std::int32_t{1});
    handler_test::putList(answer, "msgList", std::vector<brisel::Msg>{w});
    std::vector<brisel::Msg> refList;
    for (const auto& r : refs) refList.push_back(toWire(r));
    // With no referenced messages the field is left out, not sent as an empty list.
    if (!refList.empty()) handler_test::putList(answer, "refMsgList", refList);
    handler_test::putList(answer, "refAccountList", accounts());
    return answer;
  }

  // Both queues are popped by the command handler; touch them only under `scriptMutex_`, as the
  // script methods do.
  std::deque<CommandReply> comments_;
  std::map<std::string, std::deque<CommandReply>> replies_;
  // The answer to every "getMsgInfo"; read by the server's handler thread.
  void setInfo(CommandReply reply) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    // Replaces an earlier answer and holds until the next call.
    info_ = std::move(reply);
  }
  std::optional<CommandReply> info_;
  // Layout-finished notifications seen since SetUp. A test can note the value before an action and
  // wait for it to rise.
  int relayouts_ = 0;
};

}  // namespace timeline_ui_test
