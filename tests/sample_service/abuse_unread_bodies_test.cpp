// Commands refused before their bodies are deciphered: what the body holds
// ahead of and around its bytes, bounds of uploads, pictures, clips and
// reports, and what the envelope alone decides.
#include "SampleAbuseFixture.h"
#include "SampleTextBounds.h"
#include "protocol/NRCommandSchema.h"

namespace sample_test {
namespace {

// What a command's body holds ahead of its picture is read only when the
// picture closes the body as the container writes it; any other layout is
// left to the whole decode.
TEST(CommandBodyAhead, IsReadOnlyWhenThePictureClosesTheBody) {
  const qor::Bytes picture(300000, 0x5a);
  const CommandAttrs ahead = CommandAttrs().set("filter", "无").set("md5", "0123456789ABCDEF").set("opType", std::int8_t{1});
  auto with = [](CommandAttrs body, auto change) {
    change(body);
    return body;
  };
  struct Case {
    const char* label;
    CommandAttrs body;
    std::optional<std::size_t> length;  // nothing: not read ahead
  };
  const Case cases[] = {
      {"the picture alone", CommandAttrs().set("picData", picture), picture.size()},
      {"small attributes ahead", with(ahead, [&](CommandAttrs& b) { b.set("picData", picture); }), picture.size()},
      {"an empty picture", with(ahead, [](CommandAttrs& b) { b.set("picData", qor::Bytes()); }), 0},
      {"a name after the picture", with(ahead, [&](CommandAttrs& b) { b.set("picData", picture).set("zz", std::int32_t{1}); }),
       std::nullopt},
      {"the picture under a second type", with(ahead, [&](CommandAttrs& b) { b.set("picData", picture).set("picData", "x"); }),
       std::nullopt},
      {"more ahead than is read", with(ahead, [&](CommandAttrs& b) { b.set("filter", std::string(70000, 'f')).set("picData", picture); }),
       std::nullopt},
      {"no picture", ahead, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    nrloop::HttpRequestRecord http;
    http.method = "POST";
    http.body = commandPacket("uploadPic", c.body, "S1d");
    const nrloop::CommandRecord record = nrloop::CommandServer::decode(http);
    ASSERT_TRUE(record.body);
    const auto read = nrloop::CommandServer::bodyAhead(record, "picData");
    ASSERT_EQ(read.has_value(), c.length.has_value());
    if (!read) continue;
    EXPECT_EQ(read->length, *c.length);
    qor::AttrMap before = record.body->map();
    before.erase("picData");
    EXPECT_EQ(read->before.map(), before);
  }
}

// An upload its account's bounds refuse is refused before its body is
// deciphered, with the answer of the bound (the same upload with a name
// after its picture, laid out otherwise than the client writes, is refused
// so too, taken as long as its body). One with anything else to answer
// first goes the whole way, and is answered that.
TEST_F(SampleAbuseTest, AnUploadPastItsAccountsBoundsIsRefusedWithoutDecipheringItsBody) {
  const std::string png = encoded(false, 40, 30);
  const qor::Bytes picture(png.begin(), png.end());
  struct Bound {
    const char* label;
    std::function<void(sample::SampleKeptBounds&)> set;
    const char* account;
    const char* reason;
  };
  const Bound bounds[] = {
      {"pictures in the span", [](auto& k) { k.pictureWindowCount = 2; }, "xiaoyu", "上传过于频繁"},
      {"bytes in the span", [&](auto& k) { k.pictureWindowBytes = 2 * picture.size(); }, "linxi", "上传过于频繁"},
      {"pictures kept", [](auto& k) { k.maxPicturesPerAccount = 2; }, "meimei", "图片过多"},
      {"bytes kept", [&](auto& k) { k.maxPictureBytesPerAccount = 2 * picture.size(); }, "haifeng", "图片总量过大"},
  };
  auto upload = [&](const CommandAttrs& body, const std::string& sid) {
    return readAnswer(rawPost(port(), "/fileupload_brisel/api", commandPacket("uploadPic", body, sid)).body);
  };
  auto withoutCipher = [](const Answer& a) {
    qor::AttrMap envelope = a.envelope.map();
    envelope.erase("brisel");  // enciphered with salt of its own
    return envelope;
  };
  // As the client writes it: the picture last, its small texts ahead.
  const CommandAttrs asSent = CommandAttrs().set("filter", "无").set("md5", "0123456789ABCDEF").set("picData", picture);
  CommandAttrs trailed = asSent;
  trailed.set("zz", std::int32_t{1});  // a name the service does not take (it reads only those it declares)
  std::string sid;
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.label);
    service_.reset();
    options_.kept = {};
    b.set(options_.kept);
    start();
    Answer signedIn = loginFrom("127.0.0.1", b.account, kSamplePassword);
    ASSERT_EQ(signedIn.ret(), 0);
    sid = signedIn.body->string("sid").value_or("");
    for (int i = 0; i < 2; ++i) ASSERT_EQ(upload(asSent, sid).ret(), 0) << i;
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer whole = upload(trailed, sid);
    const Answer early = upload(asSent, sid);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered);
    ASSERT_TRUE(whole.body && early.body);
    EXPECT_EQ(early.ret(), -413);
    EXPECT_NE(early.body->string("errorstring").value_or("").find(b.reason), std::string::npos);
    EXPECT_EQ(early.body->map(), whole.body->map());
    EXPECT_EQ(withoutCipher(early), withoutCipher(whole));
    EXPECT_EQ(early.requestId, whole.requestId);
  }

  // Still past the bound (the last one), but answered for something else first.
  // Without a session the service knows, the answer (not signed in) needs
  // no body either.
  struct Other {
    const char* label;
    CommandAttrs body;
    std::string sid;
    std::int32_t iRet, ret;
    const char* text;
    std::size_t deciphered;
  };
  const Other others[] = {
      {"no session", asSent, "", 1, -99999, nullptr, 0},
      {"an ended session", asSent, "NoSuchSession", 1, -99999, nullptr, 0},
      {"an empty picture", CommandAttrs().set("md5", "0123").set("picData", qor::Bytes()), sid, 0, -1, "picData", 1},
      // A text ahead of the picture decides the answer, read from the body's head.
      {"a filter past its bound", CommandAttrs().set("filter", std::string(65, 'f')).set("picData", picture), sid, 0, -413,
       "滤镜", 0},
  };
  for (const Other& o : others) {
    SCOPED_TRACE(o.label);
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer a = upload(o.body, o.sid);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered + o.deciphered);
    EXPECT_EQ(a.iRet(), o.iRet);
    EXPECT_EQ(a.ret(), o.ret);
    if (o.text) {
      EXPECT_NE(a.body->string("errorstring").value_or("").find(o.text), std::string::npos);
    }
  }
}

// What the envelope alone decides is answered before the body is
// deciphered, whatever the body holds: a command that needs a session
// without one the service knows (made up, ended or none) is not signed in,
// a command the service does not have is unknown. A command that needs no
// session (a sign-in) goes the whole way with any session or none.
TEST_F(SampleAbuseTest, WhatTheEnvelopeDecidesIsAnsweredWithoutDecipheringTheBody) {
  start();
  const std::string sid = login();
  ASSERT_FALSE(sid.empty());
  const CommandAttrs large = CommandAttrs().set("content", std::string(200000, 'x'));
  const CommandAttrs home = CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5});
  const CommandAttrs signIn = CommandAttrs().set("un", "linxi").set("pwd", kSamplePassword);
  struct Case {
    const char* label;
    const char* function;
    CommandAttrs body;
    std::string sid;
    std::int32_t iRet, ret;
    std::size_t deciphered;
  };
  const Case cases[] = {
      {"a post with a made-up session", "postMsg", CommandAttrs().set("content", std::string(8000, 'x')), "made-up", 1,
       -99999, 0},
      // Longer than any post: refused for its length from its first KiB, whatever its session.
      {"a post of 200 KB with a made-up session", "postMsg", large, "made-up", 0, -413, 0},
      {"a home list with no session", "getMsgList", home, "", 1, -99999, 0},
      {"a command the service does not have", "noSuchCommand", large, sid, -2, -99999, 0},
      {"a sign-in with a made-up session", "login", signIn, "made-up", 0, 0, 1},
      {"a sign-in with none", "login", signIn, "", 0, 0, 1},
      {"a home list with a session", "getMsgList", home, sid, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer a = readAnswer(rawPost(port(), "/brisel_microblog/api", commandPacket(c.function, c.body, c.sid)).body);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered + c.deciphered);
    EXPECT_EQ(a.iRet(), c.iRet);
    EXPECT_EQ(a.ret(), c.ret);
  }
}

}  // namespace
}  // namespace sample_test

namespace sample_test {
namespace {

// A command whose body is the given plain bytes (any layout), its cipher
// spoilt at its end when `damaged` (a whole decipher then finds a bad body).
std::string commandOfPlain(const std::string& function, const qor::Bytes& plain, const std::string& sid, bool damaged) {
  qor::BundlePacket packet;
  packet.requestId = 7;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = function;
  qor::Bytes cipher = CCrypt().encrypt(plain);
  if (damaged) cipher.back() ^= 0x5a;
  CommandAttrs envelope;
  envelope.set("version", std::int32_t{0}).set("sid", sid).set("brisel", cipher);
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  return std::string(out.begin(), out.end());
}

// What a body holds around a byte array that attributes may follow: the
// attributes ahead, the array's length and the bytes after it; a body
// without the array is told as such only when its whole map was read.
TEST(CommandBodyAround, ReadsTheBytesWhereverTheyLieInTheMap) {
  const qor::Bytes audio(90000, 0x33);
  const CommandAttrs asSent = CommandAttrs().set("audioData", audio).set("cAudioType", std::int8_t{1});
  // The bytes of the type's entry in the map.
  const std::size_t entry = asSent.encode().size() - CommandAttrs().set("audioData", audio).encode().size();
  qor::Bytes trailed = asSent.encode();
  trailed.insert(trailed.end(), 500, 't');
  qor::Bytes cut = asSent.encode();
  cut.resize(cut.size() - entry - 100);  // inside the clip
  struct Case {
    const char* label;
    qor::Bytes plain;
    bool read;
    bool present;
    std::size_t length, after;
  };
  const Case cases[] = {
      {"the clip then its type", asSent.encode(), true, true, audio.size(), entry},
      {"the clip alone", CommandAttrs().set("audioData", audio).encode(), true, true, audio.size(), 0},
      {"bytes after the map", trailed, true, true, audio.size(), entry + 500},
      {"a body cut short inside the clip", cut, false, false, 0, 0},
      {"more ahead than is read", CommandAttrs(asSent).set("aa", std::string(70000, 'a')).encode(), false, false, 0, 0},
      {"the clip under a second type", CommandAttrs(asSent).set("audioData", "x").encode(), false, false, 0, 0},
      {"no clip", CommandAttrs().set("cAudioType", std::int8_t{1}).encode(), true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    nrloop::HttpRequestRecord http;
    http.method = "POST";
    http.body = commandOfPlain("uploadAudio", c.plain, "S1d", false);
    const nrloop::CommandRecord record = nrloop::CommandServer::decode(http);
    const auto read = nrloop::CommandServer::bodyAround(record, "audioData");
    ASSERT_EQ(read.has_value(), c.read);
    if (!read) continue;
    EXPECT_EQ(read->present, c.present);
    EXPECT_EQ(read->length, c.length);
    EXPECT_EQ(read->after, c.after);
    EXPECT_FALSE(read->before.has("audioData"));
    EXPECT_EQ(read->before.has("cAudioType"), !c.present);
  }
}

// A picture inside a post, a voice clip and a reported text past their
// bounds are refused before the body is deciphered, whatever the body's
// layout (as the container writes it, with the command's parameters after
// the bytes; a large name after them; bytes after the attribute map; a body
// cut short; much ahead of the bytes), with the answer the command gives
// once its body is read. Every body's cipher is spoilt at its end: deciphered
// whole, it would be answered as a bad body.
TEST_F(SampleAbuseTest, BytesPastTheirBoundsInAnyCommandAreRefusedWithoutDecipheringTheBody) {
  options_.kept.maxPictureBytesPerAccount = 50000;
  options_.kept.maxAudioBytes = 40000;
  options_.kept.maxAudioBytesPerAccount = 50000;
  options_.kept.maxInformBytes = 1000;
  start();
  const std::string sid = login();
  ASSERT_FALSE(sid.empty());
  const qor::Bytes large(60000, 0x5a);
  const qor::Bytes clip(30000, 0x21);
  // One clip kept: room for one more of its size, not for two.
  ASSERT_EQ(command("uploadAudio", CommandAttrs().set("audioData", clip).set("cAudioType", std::int8_t{1}), sid).ret(), 0);
  const qor::Bytes other(35000, 0x22);
  struct Command {
    const char* function;
    CommandAttrs asSent;
    const char* bytesName;
    const char* text;
    const char* longText;  // taken as long as a body of 100 KB and more, when it differs
  };
  const Command commands[] = {
      {"postMsg2", CommandAttrs().set("content", "看图").set("picData", large).set("postType", std::int8_t{0}),
       "picData", "图片总量过大：每个帐号最多保存 50000 字节的图片", nullptr},
      {"uploadAudio", CommandAttrs().set("audioData", large).set("cAudioType", std::int8_t{1}), "audioData",
       "语音过大：最多 40000 字节", nullptr},
      {"uploadAudio", CommandAttrs().set("audioData", other).set("cAudioType", std::int8_t{1}), "audioData",
       "语音总量过大：每个帐号最多 50000 字节", "语音过大：最多 40000 字节"},
      {"informSomething", CommandAttrs().set("informText", large).set("type", std::int8_t{2}), "informText",
       "举报内容过长：最多 1000 字节", nullptr},
  };
  for (const Command& c : commands) {
    const qor::Bytes plain = c.asSent.encode();
    qor::Bytes trailed = plain;
    trailed.insert(trailed.end(), 100000, 't');
    qor::Bytes cut = plain;
    cut.resize(cut.size() - 2000);
    const qor::Bytes bytes = *c.asSent.bytes(c.bytesName);
    struct Layout {
      const char* label;
      qor::Bytes body;
      bool takenAsTheBody;  // and past 100 KB
    };
    const Layout layouts[] = {
        {"as the container writes it", plain, false},
        {"a large name after the bytes", CommandAttrs(c.asSent).set("zz", std::string(100000, 'z')).encode(), true},
        {"bytes after the attribute map", trailed, true},
        {"a body cut short", cut, false},
        {"much ahead of the bytes", CommandAttrs().set("aa", std::string(100000, 'a')).set(c.bytesName, bytes).encode(),
         true},
    };
    for (const auto& [layout, body, long_] : layouts) {
      SCOPED_TRACE(std::string(c.function) + ", " + c.text + ", " + layout);
      const std::string expected = long_ && c.longText ? c.longText : c.text;
      const std::size_t deciphered = service_->bodiesDeciphered();
      const std::string packet = commandOfPlain(c.function, body, sid, true);
      const Answer a = readAnswer(rawPost(port(), "/brisel_microblog/api", packet).body);
      EXPECT_EQ(service_->bodiesDeciphered(), deciphered);
      ASSERT_TRUE(a.body) << a.iRet();
      EXPECT_EQ(a.ret(), -413);
      // A body past all its command's parameters can hold (with an
      // envelope's room and the packet's own) is refused for its length
      // first, from its first KiB.
      const sample::OwnBounds own{options_.maxContentBytes, 4 * 1024 * 1024, options_.kept.maxAudioBytes,
                                  options_.kept.maxInformBytes, options_.kept.maxReportBytes};
      const auto bound = sample::bodyBound(*NRCommandSchema::shared().find(c.function), own);
      const bool pastLength = bound && packet.size() > *bound + sample::kMaxEnvelopeBytes + 4096;
      EXPECT_EQ(a.body->string("errorstring").value_or(""),
                pastLength ? "请求过大：" + std::string(c.function) + " 的内容最多 " + std::to_string(*bound) + " 字节"
                           : expected);
    }
  }
  // Anything else to answer first, or within the bounds: the whole way.
  struct Other {
    const char* label;
    const char* function;
    CommandAttrs body;
    std::int32_t ret;
    const char* text;  // in the refusal, when there is one
    std::size_t deciphered = 1;
  };
  const Other others[] = {
      // A post's picture without a text ahead of it: refused for its text,
      // from the body's head.
      {"a post without its text", "postMsg2", CommandAttrs().set("picData", large).set("postType", std::int8_t{0}), -1,
       "content", 0},
      {"a post without a picture", "postMsg2", CommandAttrs().set("content", "无图").set("postType", std::int8_t{0}), 0,
       nullptr},
      {"a post with a small picture that is none", "postMsg2",
       CommandAttrs().set("content", "小图").set("picData", qor::Bytes(2000, 1)).set("postType", std::int8_t{0}), -1,
       "图片无效"},
      {"the clip the account keeps, again", "uploadAudio",
       CommandAttrs().set("audioData", clip).set("cAudioType", std::int8_t{1}), 0, nullptr},
      {"a clip without bytes", "uploadAudio", CommandAttrs().set("cAudioType", std::int8_t{1}), -1, "audioData"},
      {"a short report", "informSomething", CommandAttrs().set("informText", qor::Bytes(500, 'r')).set("type", std::int8_t{2}),
       0, nullptr},
  };
  for (const Other& o : others) {
    SCOPED_TRACE(o.label);
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer a = command(o.function, o.body, sid);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered + o.deciphered);
    ASSERT_TRUE(a.body);
    EXPECT_EQ(a.ret(), o.ret);
    if (o.text) {
      EXPECT_NE(a.body->string("errorstring").value_or("").find(o.text), std::string::npos);
    }
  }

  // Each refusal above is the answer the command gives once its body is
  // read (its handler asked directly, on the same store).
  service_.reset();
  std::string error;
  auto store = sample::SampleStore::open(folder_.string(), &error);
  ASSERT_TRUE(store) << error;
  sample::SampleCommandSettings settings;
  settings.kept = options_.kept;
  settings.dataFolder = folder_.string();
  settings.log = [](const std::string&) {};
  sample::SampleCommands handler(*store, [] { return std::string("http://127.0.0.1:1"); }, settings);
  for (const Command& c : commands) {
    SCOPED_TRACE(std::string(c.function) + ", " + c.text + ", read whole");
    nrloop::HttpRequestRecord http;
    http.method = "POST";
    http.body = commandOfPlain(c.function, c.asSent.encode(), sid, false);
    nrloop::CommandReply whole = handler.answer(nrloop::CommandServer::decode(http));
    ASSERT_TRUE(whole.packet());
    EXPECT_EQ(whole.packet()->body().int32("ret"), std::optional<std::int32_t>(-413));
    EXPECT_EQ(whole.packet()->body().string("errorstring").value_or(""), c.text);
  }
}

// A picture larger than the service takes, with room for it in its
// account's bounds, is refused unread too, as the picture check refuses it.
TEST_F(SampleAbuseTest, APictureLargerThanTheServiceTakesIsRefusedWithoutDecipheringIt) {
  start();
  const std::string sid = login();
  ASSERT_FALSE(sid.empty());
  const qor::Bytes picture(4 * 1024 * 1024 + 1, 0x5a);
  for (const char* function : {"uploadPic", "postMsg2"}) {
    SCOPED_TRACE(function);
    CommandAttrs body = CommandAttrs().set("picData", picture);
    if (std::string(function) == "postMsg2") body.set("content", "大图");
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer a = readAnswer(
        rawPost(port(), "/fileupload_brisel/api", commandOfPlain(function, body.encode(), sid, true)).body);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered);
    ASSERT_TRUE(a.body) << a.iRet();
    EXPECT_EQ(a.ret(), -1);
    EXPECT_EQ(a.body->string("errorstring").value_or(""), "图片无效：文件过大");
  }
}

}  // namespace
}  // namespace sample_test
