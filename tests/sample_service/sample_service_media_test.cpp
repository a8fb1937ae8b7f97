// The sample service's pictures (drawn and uploaded), picture private
// messages and the short links of addresses in posts.
#include "SampleServiceFixture.h"

namespace sample_test {
namespace {

TEST_F(SampleServiceTest, ServesDrawnAndUploadedPictures) {
  const std::string sid = login();
  // A picture upload, then the picture at the address the answer gives.
  auto cx = pf::gfx::BitmapContext::create(12, 9);
  cx->setFillColor(pf::gfx::Color::rgba(0.2, 0.6, 0.3));
  cx->fillRect(pf::gfx::Rect(0, 0, 12, 9));
  const auto encoded = pf::gfx::encodePNG(*cx->snapshot());
  ASSERT_TRUE(encoded);
  const std::string png(encoded->begin(), encoded->end());
  CommandAttrs upload;
  upload.set("picData", qor::Bytes(png.begin(), png.end()));
  Answer up = command("uploadPic", upload, sid);
  ASSERT_EQ(up.ret(), 0);
  const std::string url = up.body->string("picURL").value_or("");
  ASSERT_EQ(url.rfind(service_->url("/pic/up/"), 0), 0u) << url;

  std::string type;
  const RawReply back = rawGet(service_->port(), url.substr(service_->url("").size()), &type);
  EXPECT_EQ(back.status, 200);
  EXPECT_EQ(type, "image/png");
  EXPECT_EQ(back.body, png);

  // Drawn pictures, and names that are no picture.
  struct Case {
    const char* path;
    int status;
    const char* type;
  };
  const std::vector<Case> cases = {
      {"/pic/head/xiaoyu", 200, "image/png"},  {"/pic/head/xiaoyu/50", 200, "image/png"},
      {"/pic/msg/12/460", 200, "image/jpeg"},  {"/pic/banner/1", 200, "image/jpeg"},
      {"/pic/icon/3", 200, "image/png"},        {"/pic/head/nobody", 404, ""},
      {"/pic/head/../sample.sqlite", 404, ""},  {"/pic/msg/12/x", 404, ""},
      {"/pic/up/unknown", 404, ""},             {"/pic/other/1", 404, ""},
      {"/pic/msg", 404, ""},                    {"/brisel_microblog/api", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string got;
    const RawReply reply = rawGet(service_->port(), c.path, &got);
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(got, c.type);
      auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
      ASSERT_TRUE(image);
      // Kept as test artefacts in the test's scratch home (kept when a test
      // fails), never in the folder the test was started from.
      std::string name = std::string(c.path).substr(5);
      for (auto& ch : name)
        if (ch == '/') ch = '-';
      if (auto png = pf::gfx::encodePNG(*image)) {
        std::ofstream out(pf::core::Paths::tmp() + "/picture-" + name + ".png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
      }
    }
  }
  EXPECT_EQ(rawPost(service_->port(), "/pic/head/xiaoyu", "x").status, 405);

  // Heads come at the size asked for, within bounds; without one at 120.
  const std::vector<std::pair<const char*, int>> sides = {
      {"/pic/head/xiaoyu", 120}, {"/pic/head/xiaoyu/50", 50}, {"/pic/head/xiaoyu/8", 16}, {"/pic/head/xiaoyu/9999", 240}};
  for (const auto& [path, side] : sides) {
    SCOPED_TRACE(path);
    const RawReply reply = rawGet(service_->port(), path);
    ASSERT_EQ(reply.status, 200);
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), side);
    EXPECT_EQ(image->pixelHeight(), side);
  }

  // Other pictures come at most as large as the size the address ends in,
  // their shape kept: a 900 x 600 upload asked at 320 (the detail's size)
  // comes 320 x 213; one that fits, or no size, gives the stored bytes.
  auto wide = pf::gfx::BitmapContext::create(900, 600);
  wide->setFillColor(pf::gfx::Color::rgba(0.8, 0.4, 0.1));
  wide->fillRect(pf::gfx::Rect(0, 0, 900, 600));
  const auto wideBytes = pf::gfx::encodePNG(*wide->snapshot());
  ASSERT_TRUE(wideBytes);
  CommandAttrs wideUpload;
  wideUpload.set("picData", qor::Bytes(wideBytes->begin(), wideBytes->end()));
  Answer wideUp = command("uploadPic", wideUpload, sid);
  ASSERT_EQ(wideUp.ret(), 0);
  const std::string widePath = wideUp.body->string("picURL").value_or("").substr(service_->url("").size());
  const std::string msgSide = std::to_string(std::max(sample::messagePictureSize(12).first,
                                                      sample::messagePictureSize(12).second));
  struct Sized {
    std::string path;
    int longer;     // the longer side that comes
    bool asStored;  // the very bytes stored (uploads only)
  };
  const std::vector<Sized> sized = {
      {widePath + "/320", 320, false}, {widePath + "/150", 150, false}, {widePath + "/2000", 900, true},
      {widePath, 900, true},           {"/pic/msg/12/320", 320, false}, {"/pic/msg/12/" + msgSide, 0, false},
      {"/pic/msg/12", 0, false},
  };
  for (const Sized& c : sized) {
    SCOPED_TRACE(c.path);
    std::string type;
    const RawReply reply = rawGet(service_->port(), c.path, &type);
    ASSERT_EQ(reply.status, 200);
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
    ASSERT_TRUE(image);
    const auto [w, h] = std::make_pair(image->pixelWidth(), image->pixelHeight());
    if (c.path.rfind("/pic/msg/", 0) == 0) {
      EXPECT_EQ(type, "image/jpeg");
      const auto [mw, mh] = sample::messagePictureSize(12);
      if (c.longer == 0) {
        EXPECT_EQ(w, mw);
        EXPECT_EQ(h, mh);
      } else {
        EXPECT_EQ(std::max(w, h), c.longer);
        EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(mw) / mh, 0.01);
      }
      continue;
    }
    // The upload as stored is its PNG; a copy of it (nothing of it clear) a JPEG.
    EXPECT_EQ(type, c.asStored ? "image/png" : "image/jpeg");
    EXPECT_EQ(w, c.longer);
    EXPECT_EQ(h, c.longer * 2 / 3);
    if (c.asStored) { EXPECT_EQ(reply.body, std::string(wideBytes->begin(), wideBytes->end())); }
  }

  CommandAttrs notAPicture;
  notAPicture.set("picData", qor::Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(command("uploadPic", notAPicture, sid).ret(), -1);
}

// A picture private message: the picture uploaded on the upload path, then
// the post with its address. Both partners' conversations and conversation
// lists give the picture's address (at the service's current port), also
// after a restart; an address that is no picture uploaded here is refused
// and nothing is kept.
TEST_F(SampleServiceTest, APicturePrivateMessageKeepsItsPictureForBothPartners) {
  const std::string sid = login();
  auto cx = pf::gfx::BitmapContext::create(30, 20);
  cx->setFillColor(pf::gfx::Color::rgba(0.9, 0.45, 0.1));
  cx->fillRect(pf::gfx::Rect(0, 0, 30, 20));
  const auto encoded = pf::gfx::encodeJPEG(*cx->snapshot(), 0.6);
  ASSERT_TRUE(encoded);
  const std::string jpeg(encoded->begin(), encoded->end());
  CommandAttrs upload;
  upload.set("picData", qor::Bytes(jpeg.begin(), jpeg.end()));
  const Answer up = readAnswer(rawPost(service_->port(), "/fileupload_brisel/api", commandPacket("uploadPic", upload, sid)).body);
  ASSERT_EQ(up.ret(), 0);
  const std::string url = up.body->string("picURL").value_or("");
  const std::string prefix = service_->url("/pic/up/");
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  const std::string name = url.substr(service_->url("").size());  // "/pic/up/<md5>"

  auto send = [&](const std::string& picture) {
    CommandAttrs body;
    body.set("postType", std::int8_t{3}).set("content", "图片信息").set("relAccountId", "linxi").set("picURL", picture);
    return command("postMsg", body, sid);
  };
  const Answer posted = send(url);
  ASSERT_EQ(posted.ret(), 0);
  const std::int64_t id = posted.body->int64("msgId").value_or(0);
  ASSERT_NE(id, 0);

  // The message in a list (one conversation, or the partner list) as a
  // session's account sees it.
  auto listed = [&](const std::string& session, const std::optional<std::string>& host) {
    CommandAttrs body;
    if (host) body.set("hostId", *host);
    auto list = command("getPrivateMsgList", body, session).body->structList<brisel::PrivateMsg>("privateMsgList").value();
    for (const auto& p : list)
      if (p.message.messageId == id) return std::optional<brisel::PrivateMsg>(p);
    return std::optional<brisel::PrivateMsg>();
  };
  auto expectPicture = [&](const std::string& who, const std::string& session, const std::optional<std::string>& host,
                           std::int8_t box) {
    SCOPED_TRACE(who + (host ? " with " + *host : std::string(" (partner list)")));
    const auto p = listed(session, host);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->msgBox, box);
    EXPECT_EQ(p->message.content, "图片信息");
    ASSERT_EQ(p->message.imageUrls.size(), 1u);
    EXPECT_EQ(p->message.imageUrls.front(), service_->url(name));
    ASSERT_EQ(p->message.picInfList.size(), 1u);
    EXPECT_EQ(p->message.picInfList.front().picUrl, service_->url(name));
    const RawReply back = rawGet(service_->port(), name);
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.body, jpeg);
  };
  auto expectBoth = [&] {
    const std::string sender = login("xiaoyu");
    const std::string receiver = login("linxi");
    expectPicture("xiaoyu", sender, "linxi", 2);
    expectPicture("xiaoyu", sender, std::nullopt, 2);
    expectPicture("linxi", receiver, "xiaoyu", 1);
    expectPicture("linxi", receiver, std::nullopt, 1);
  };
  expectBoth();
  service_.reset();
  start();  // the same data folder, most likely another port
  expectBoth();

  // Addresses that are no picture uploaded here: refused, nothing kept.
  const std::string again = login();
  CommandAttrs chat;
  chat.set("hostId", "linxi");
  const auto before = command("getPrivateMsgList", chat, again).body->structList<brisel::PrivateMsg>("privateMsgList").value();
  for (const std::string& bad : {std::string("http://pictures.example/pic/up/") + url.substr(prefix.size()),
                                 service_->url("/pic/up/unknown"), service_->url("/pic/msg/12"),
                                 service_->url("/pic/up/../sample.sqlite"), std::string("not an address")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(send(bad).ret(), -1);
  }
  const auto after = command("getPrivateMsgList", chat, again).body->structList<brisel::PrivateMsg>("privateMsgList").value();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.front().message.messageId, id);
}

// Web addresses in what users write reach readers as the service's short
// links (the client shows only those as links), and each short link leads
// back to the address it stands for.
TEST_F(SampleServiceTest, AddressesInPostsBecomeShortLinksThatLeadBack) {
  const std::string sid = login();
  CommandAttrs homeBody;
  homeBody.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{3});
  auto newest = [&] { return command("getMsgList", homeBody, sid).body->structList<brisel::Msg>("msgList").value(); };
  const std::string link = "http://pelto.example/u";
  struct Case {
    const char* text;
    std::string shown;
  };
  // Codes are handed out in order; the same address keeps its code.
  const std::vector<Case> cases = {
      {"看 http://127.0.0.1:8765/a.html 这个", "看 " + link + "1 这个"},
      {"http://localhost:8765/a.html", link + "2"},
      {"链接http://www.example.com/x。", "链接" + link + "3。"},
      {"HTTPS://www.example.com/a?b=1&c=%20, 然后", link + "4, 然后"},
      {"再看 http://127.0.0.1:8765/a.html.", "再看 " + link + "1."},
      {"两个 http://a.example/1 http://b.example/(2)", "两个 " + link + "5 " + link + "6"},
      {"已是短链 http://pelto.example/s1001 和 HTTP://PELTO.EXAMPLE/Ab12", "已是短链 http://pelto.example/s1001 和 HTTP://PELTO.EXAMPLE/Ab12"},
      {"没有地址 www.example.com http:// ftp://x.example/a", "没有地址 www.example.com http:// ftp://x.example/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CommandAttrs body;
    body.set("postType", std::int8_t{0}).set("content", std::string(c.text));
    ASSERT_EQ(command("postMsg", body, sid).ret(), 0);
    EXPECT_EQ(newest().front().content, c.shown);
  }

  // Comments and private messages are written the same way.
  const std::int64_t target = newest().front().messageId;
  CommandAttrs comment;
  comment.set("content", "评论 http://localhost:8765/b.html").set("messageId", target);
  ASSERT_EQ(command("comment", comment, sid).ret(), 0);
  CommandAttrs thread;
  thread.set("messageId", target).set("pageSize", std::int32_t{10});
  auto comments = command("getMsgsByThread", thread, sid).body->structList<brisel::Msg>("msgList").value();
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments.front().content, "评论 " + link + "7");
  CommandAttrs secret;
  secret.set("postType", std::int8_t{3}).set("content", "私信 http://localhost:8765/a.html").set("relAccountId", "linxi");
  ASSERT_EQ(command("postMsg", secret, sid).ret(), 0);
  CommandAttrs chat;
  chat.set("hostId", "linxi");
  auto conversation = command("getPrivateMsgList", chat, sid).body->structList<brisel::PrivateMsg>("privateMsgList").value();
  ASSERT_FALSE(conversation.empty());
  EXPECT_EQ(conversation.front().message.content, "私信 " + link + "2");

  // The service answers its short links with the address behind them.
  const std::vector<std::pair<std::string, std::string>> targets = {
      {"/u1", "http://127.0.0.1:8765/a.html"}, {"/u4", "HTTPS://www.example.com/a?b=1&c=%20"},
      {"/u6", "http://b.example/(2)"}, {"/u7", "http://localhost:8765/b.html"}};
  for (const auto& [path, address] : targets) {
    SCOPED_TRACE(path);
    std::string location;
    EXPECT_EQ(rawGet(service_->port(), path, nullptr, &location).status, 302);
    EXPECT_EQ(location, address);
  }
  for (const char* unknown : {"/u99", "/uabc", "/u", "/u1/x"}) EXPECT_EQ(rawGet(service_->port(), unknown).status, 404) << unknown;
}

}  // namespace
}  // namespace sample_test
