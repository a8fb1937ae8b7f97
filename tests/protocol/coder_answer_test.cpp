// The command coder's answer side: checks of the envelope, the settings it
// carries, deciphering and inflating the body, and filling the response.

#include "CoderTestSupport.h"
#include "../support/no_room.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRErrorCenter.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/NRServerList.h"
#include "foundation/PlaceTopicListRecords.h"
#include "protocol/ProtocolRecords.h"
#include "wire/Brisel.h"

namespace coder_test {
namespace {

using pf::core::Value;

// getTopicPics: "ret", "totolNum" 9 and a "topicList" of one picture topic
// (5, "t", 3) written by hand: list, 1 element, struct {1: 5, 2: "t", 3: 3}.
Bytes topicPicsBody(std::int32_t ret = 0) {
  return body([ret](qor::AttrBundle& a) {
    a.put("ret", ret);
    a.put("totolNum", std::int32_t{9});
    // The list is stored as raw bytes under its type name, bypassing the typed put(). In each head
    // byte the upper four bits are the field number and the lower four the wire type: 10 05 is
    // field 1 with value 5, and 26 01 74 is field 2, a string of one byte.
    a.attributes()["topicList"]["list<brisel.SmpTopic>"] = bytes("09 00 01 0A 10 05 26 01 74 30 03 0B");
  });
}

// Fixture for answers to one getTopicPics request. A test builds an Answer with answer(), changes
// the envelope field it is about, and passes it through decode(), which encodes it and runs the
// coder on it. Tests about the session ticket call sendRequest() first, because the coder must
// know which account the request went out for.
class CoderAnswerTest : public CoderTest {
 protected:
  void SetUp() override {
    CoderTest::SetUp();
    request_ = std::make_shared<NRGetTopicPicsRequest>();
    // Replaces the randomly drawn id, since an answer whose id differs from the request's is
    // refused.
    request_->setRequestId(4711);
  }

  // The request encoded as the transport would before the answer arrives.
  void sendRequest() {
    // The packet itself is dropped. What counts is the encoding step, at which the current account
    // becomes the one the answer's ticket belongs to.
    Bytes raw;
    ASSERT_EQ(coder().encode(request_, raw), kNRCodingOk);
  }

public:
  // Public because the lambdas in EnvelopeFailures call it through a CoderAnswerTest reference:
  // each test is a derived class, and C++ lets it reach protected members of the base through its
  // own type only.
  Answer answer(const Bytes& plainBody) {
    Answer a;
    a.requestId = 4711;
    a.brisel = encipher(plainBody);
    return a;
  }

protected:
  std::shared_ptr<NRBaseResponse> decode(const Answer& a) { return coder().responseFromRequest(request_, encode(a)); }

  std::shared_ptr<NRGetTopicPicsResponse> decodeTopicPics(const Answer& a) {
    auto response = decode(a);
    auto typed = std::dynamic_pointer_cast<NRGetTopicPicsResponse>(response);
    // A non-fatal check, because fatal ones need a function returning void. Callers test the
    // returned pointer before using it.
    EXPECT_TRUE(typed) << "response of the command's class";
    return typed;
  }

  static void expectFilled(const NRGetTopicPicsResponse& r) {
    EXPECT_EQ(r.totolNum(), 9);
    // Fatal, so that the next line does not index an empty list. It ends this helper alone and the
    // calling test goes on.
    ASSERT_EQ(r.topicList().size(), 1u);
    EXPECT_EQ(r.topicList()[0]->topicId(), 5);
  }

  std::shared_ptr<NRGetTopicPicsRequest> request_;
};

TEST_F(CoderAnswerTest, PlainAnswerFillsTheResponse) {
  const Bytes plain = topicPicsBody();
  auto r = decodeTopicPics(answer(plain));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->iRet(), 0);
  EXPECT_EQ(r->ret(), 0);
  EXPECT_EQ(r->requestId(), 4711);
  EXPECT_FALSE(r->gzip());
  // answer() sets no oLength, yet the response reports the size of the plain body.
  EXPECT_EQ(r->oLength(), static_cast<std::int32_t>(plain.size()));
  EXPECT_EQ(*r->functionName(), "getTopicPics");
  expectFilled(*r);
}

// Both stream framings are accepted without the envelope saying which one was used; the gzip flag
// merely says that the body is compressed.
TEST_F(CoderAnswerTest, CompressedAnswersInflateToTheAnnouncedLength) {
  const Bytes plain = topicPicsBody();
  for (bool gzipFraming : {false, true}) {
    SCOPED_TRACE(gzipFraming ? "gzip" : "zlib");
    Answer a = answer(deflate(plain, gzipFraming));
    a.gzip = true;
    a.oLength = static_cast<std::int32_t>(plain.size());
    // iRet and ret stay separate: 101 is kept from the envelope while ret comes from the body as
    // 0. Because the 101 remains, isUsable() would still refuse such a response.
    a.iRet = 101;  // decoded like 0
    auto r = decodeTopicPics(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->iRet(), 101);
    EXPECT_EQ(r->ret(), 0);
    EXPECT_TRUE(r->gzip());
    EXPECT_EQ(r->oLength(), static_cast<std::int32_t>(plain.size()));
    expectFilled(*r);
  }
}

TEST_F(CoderAnswerTest, UnusableCompressedAnswers) {
  const Bytes plain = topicPicsBody();
  const auto size = static_cast<std::int32_t>(plain.size());
  Bytes damaged = deflate(plain, false);
  // Inverting a byte in the middle leaves the stream's beginning intact, so the failure arises
  // during inflating or at its final check.
  damaged[damaged.size() / 2] ^= 0xFF;
  struct Case {
    const char* name;
    Bytes compressed;
    std::optional<std::int32_t> oLength;
  } cases[] = {
      {"no oLength", deflate(plain, false), std::nullopt},
      {"oLength 0 with a good body", deflate(plain, false), 0},
      {"negative oLength", deflate(plain, true), -5},
      {"announced one byte more", deflate(plain, false), size + 1},
      {"announced one byte less", deflate(plain, true), size - 1},
      {"announced far beyond any answer", deflate(plain, false), std::numeric_limits<std::int32_t>::max()},
      {"damaged stream", damaged, size},
      {"not compressed at all", plain, size},
  };
  // The announced length has to match the inflated length exactly; one byte either way is a
  // failure. Each case ends alike: a response of the command's class with both codes -3 and no
  // field filled, so a caller can still treat it as an answer to its command.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The faulty stream is enciphered correctly, so deciphering succeeds and the failure belongs
    // to the inflating step. A body that does not decipher gives no response at all, see
    // NoResponse.
    Answer a = answer(c.compressed);
    a.gzip = true;
    a.oLength = c.oLength;
    auto r = decodeTopicPics(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->iRet(), -3);
    EXPECT_EQ(r->ret(), -3);
    EXPECT_EQ(r->totolNum(), 0);
    EXPECT_TRUE(r->topicList().empty());
  }
}

// These inputs fail before the command's response class is chosen, or name no command, so the
// result is the bare base class with both codes -3. The four-byte row is a valid prefix, as the
// count includes the prefix itself, but has nothing behind it.
TEST_F(CoderAnswerTest, AnswersThatGiveAPlainBaseResponse) {
  const Bytes good = encode(answer(topicPicsBody()));
  Bytes longer = good;
  longer.pop_back();  // the prefix counts one byte more than there is
  struct Case {
    const char* name;
    std::shared_ptr<NRBaseRequest> request;
    Bytes data;
  } cases[] = {
      {"no bytes", request_, {}},
      {"four bytes", request_, bytes("00 00 00 04")},
      {"prefix counts one byte more", request_, longer},
      {"request without command name", std::make_shared<NRBaseRequest>(), good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = coder().responseFromRequest(c.request, c.data);
    ASSERT_TRUE(r);
    const NRBaseResponse& answered = *r;
    // Compares the exact dynamic type. A dynamic_pointer_cast to the base class would succeed for
    // every command's response and prove nothing.
    EXPECT_EQ(typeid(answered), typeid(NRBaseResponse));
    EXPECT_EQ(r->iRet(), -3);
    EXPECT_EQ(r->ret(), -3);
  }
  EXPECT_EQ(coder().responseFromRequest(request_, nullptr, 0)->iRet(), -3);
}

TEST_F(CoderAnswerTest, EnvelopeFailures) {
  // An account must be current for the kdid row to have something to differ from.
  login("alice");
  auto framed = [](Bytes junk) {
    // The big-endian prefix counts its own four bytes: five bytes of junk give 00 00 00 09. The
    // length check thus passes and the packet decoder is what refuses the bytes.
    const auto n = static_cast<std::uint32_t>(junk.size() + 4);
    Bytes out{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
              static_cast<std::uint8_t>(n)};
    out.insert(out.end(), junk.begin(), junk.end());
    return out;
  };
  struct Case {
    const char* name;
    std::function<Bytes(CoderAnswerTest&)> make;
    // The id the response should show: 0 where the packet could not be read, otherwise the one
    // from the answer, even when it is the wrong one, as with 4712.
    std::int32_t requestId;
  } cases[] = {
      {"packet does not decode", [&](CoderAnswerTest&) { return framed(bytes("FF FF FF FF 01")); }, 0},
      {"other request id",
       [](CoderAnswerTest& t) {
         Answer a = t.answer(topicPicsBody());
         a.requestId = 4712;
         return encode(a);
       },
       4712},
      {"no iRet",
       [](CoderAnswerTest& t) {
         Answer a = t.answer(topicPicsBody());
         a.iRet.reset();
         return encode(a);
       },
       4711},
      {"kdid of another account",
       [](CoderAnswerTest& t) {
         Answer a = t.answer(topicPicsBody());
         a.kdid = "bob";
         return encode(a);
       },
       4711},
      {"iRet under another type",
       [](CoderAnswerTest& t) {
         Answer a = t.answer(topicPicsBody());
         a.iRet.reset();
         // A string "0" is not converted to a number; iRet under a foreign type counts the same as
         // a missing one.
         a.extra = [](qor::AttrBundle& e) { e.put("iRet", std::string("0")); };
         return encode(a);
       },
       4711},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Unlike a broken frame, a broken envelope still yields the command's own response class, with
    // -3 in both codes.
    auto r = std::dynamic_pointer_cast<NRGetTopicPicsResponse>(coder().responseFromRequest(request_, c.make(*this)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->iRet(), -3);
    EXPECT_EQ(r->ret(), -3);
    EXPECT_EQ(r->requestId(), c.requestId);
    EXPECT_EQ(r->totolNum(), 0) << "body not read";
  }
}

TEST_F(CoderAnswerTest, KdidIsComparedIgnoringCase) {
  login("Alice");
  Answer a = answer(topicPicsBody());
  // Differs from the logged-in name in the case of each letter and is still the same account,
  // whereas "bob" for "alice" in the test above is refused.
  a.kdid = "aLICE";
  auto r = decodeTopicPics(a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->iRet(), 0);
  expectFilled(*r);
}

// With an iRet of 5 the envelope has already decided: the code is copied to ret, and the good body
// and the area code 9 are both left unread. The 7 set beforehand makes an unwanted write visible.
TEST_F(CoderAnswerTest, FailedCommandKeepsItsCodeAndSkipsTheBody) {
  config_->setAreacode(7);
  Answer a = answer(topicPicsBody());
  a.iRet = 5;
  a.areacode = 9;
  auto r = decodeTopicPics(a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->iRet(), 5);
  EXPECT_EQ(r->ret(), 5);
  EXPECT_EQ(r->totolNum(), 0);
  EXPECT_EQ(config_->areacode(), 7) << "settings are read with the body only";
}

// A null response is a different outcome from -3: it is what a body that cannot be deciphered
// gives, and also a command that has no response class. Callers must therefore check the pointer
// before reading any code.
TEST_F(CoderAnswerTest, NoResponse) {
  // The body does not decipher.
  for (const Bytes& cipherText : {Bytes{}, Bytes(8, 0), Bytes(24, 0x5A)}) {
    // The three texts fail for different reasons: empty and 8 bytes are shorter than the cipher's
    // minimum of 16, while 24 bytes have a valid length but do not end in the zero trailer.
    Answer a = answer(topicPicsBody());
    a.brisel = cipherText;
    EXPECT_EQ(decode(a), nullptr);
  }
  Answer flipped = answer(topicPicsBody());
  // A single bit in the last block spoils the trailer, so an otherwise perfect answer is lost as a
  // whole.
  flipped.brisel->back() ^= 1;
  EXPECT_EQ(decode(flipped), nullptr);

  // A command without response class.
  auto local = std::make_shared<NRLoadLocalDataRequest>();
  local->setRequestId(4711);
  // The answer is the good one used elsewhere and the ids match, so the null comes from the
  // command alone.
  EXPECT_EQ(coder().responseFromRequest(local, encode(answer(topicPicsBody()))), nullptr);
}

// The envelope is fine in each row and iRet stays 0; ret tells what became of the body. A missing
// body gives -1, an unreadable one or one without ret gives -3, and otherwise ret is the server's
// own. Codes 203 and -100 fill the fields like 0 does, whereas 1 and 2 do not.
TEST_F(CoderAnswerTest, BodyResults) {
  struct Case {
    const char* name;
    std::optional<Bytes> plain;  // none: the envelope carries no "brisel"
    std::int32_t ret;
    bool filled;
    std::optional<std::string> errorstring;
  } cases[] = {
      {"no body", std::nullopt, -1, false, std::nullopt},
      {"body is not an attribute map", bytes("01 02 03"), -3, false, std::nullopt},
      {"empty body", Bytes{}, -3, false, std::nullopt},
      {"body without ret", body([](qor::AttrBundle& a) { a.put("totolNum", std::int32_t{9}); }), -3, false,
       std::nullopt},
      {"ret 203 fills", topicPicsBody(203), 203, true, std::nullopt},
      {"ret -100 fills", topicPicsBody(-100), -100, true, std::nullopt},
      {"ret 1 sets the error text only",
       body([](qor::AttrBundle& a) {
         a.put("ret", std::int32_t{1});
         a.put("errorstring", std::string("\xE5\x87\xBA\xE9\x94\x99"));
         // Present so that the zero checked below shows the field was skipped and not merely
         // absent.
         a.put("totolNum", std::int32_t{9});
       }),
       1, false, std::string("\xE5\x87\xBA\xE9\x94\x99")},
      {"ret 2 without error text", topicPicsBody(2), 2, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built without answer(), which would put in a body and so rule out the row that has none.
    Answer a;
    a.requestId = 4711;
    if (c.plain) a.brisel = encipher(*c.plain);
    auto r = decodeTopicPics(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->iRet(), 0);
    EXPECT_EQ(r->ret(), c.ret);
    EXPECT_EQ(r->errorstring(), c.errorstring);
    if (c.filled) {
      expectFilled(*r);
    } else {
      EXPECT_EQ(r->totolNum(), 0);
    }
  }
}

TEST_F(CoderAnswerTest, AbsentParameters) {
  // "int" is stored as 0, "string" keeps what the record held, "buffer" is
  // cleared; "byte", "int64" and "bool"-like numbers are always stored.
  auto initInfo = std::make_shared<NRGetInitInfoRequest>();
  // Must equal the answer's id below, or the envelope is refused before the body is looked at.
  initInfo->setRequestId(1);
  Answer a;
  a.requestId = 1;
  a.brisel = encipher(body([](qor::AttrBundle& b) {
    b.put("ret", std::int32_t{0});
    b.put("sourceUrl", std::string("http://s"));
  }));
  auto r = std::dynamic_pointer_cast<NRGetInitInfoResponse>(coder().responseFromRequest(initInfo, encode(a)));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r->sourceUrl(), "http://s");
  EXPECT_EQ(r->sourceVersion(), 0);
  EXPECT_FALSE(r->accountId());

  // The same through the filler on records that held values before.
  auto known = std::dynamic_pointer_cast<NRKnownUserResponse>(coder().responseForFuncionName("knownUser"));
  ASSERT_TRUE(known);
  known->setTypes(Bytes{1, 2});
  const Bytes plain = body([](qor::AttrBundle& b) { b.put("ret", std::int32_t{0}); });
  // Takes the plain body, already deciphered and inflated, so a record with earlier values can be
  // filled directly without envelope or request.
  coder().setBriselData(&plain, *known);
  EXPECT_FALSE(known->types()) << "an absent buffer clears the property";

  auto info = std::dynamic_pointer_cast<NRGetInitInfoResponse>(coder().responseForFuncionName("getInitInfo"));
  ASSERT_TRUE(info);
  info->setPostAmount(7);
  info->setSourceUrl(std::string("kept"));
  coder().setBriselData(&plain, *info);
  // The two kinds of absent field behave differently on a reused record: the number 7 is
  // overwritten with 0, while the string survives. Code that fills a record twice may therefore
  // see old text beside new numbers.
  EXPECT_EQ(info->postAmount(), 0);
  EXPECT_EQ(*info->sourceUrl(), "kept");

  // A null pointer stands for an answer without a body and gives the same -1 as in BodyResults; an
  // empty body would give -3.
  coder().setBriselData(nullptr, *info);
  EXPECT_EQ(info->ret(), -1);
}

TEST_F(CoderAnswerTest, StructuresListsAndMaps) {
  auto poi = std::dynamic_pointer_cast<NRGetPOIListResponse>(coder().responseForFuncionName("getPOIList"));
  ASSERT_TRUE(poi);
  brisel::GpsInf gps;
  gps.longitude = 116397000;
  gps.latitude = 39908000;
  gps.mchtName = "M";
  const Bytes poiBody = body([&](qor::AttrBundle& b) {
    b.put("ret", std::int32_t{0});
    b.put("gpsinf", gps);
    b.put("regionId", std::string("R9"));
  });
  coder().setBriselData(&poiBody, *poi);
  ASSERT_TRUE(poi->gpsinf());
  EXPECT_EQ(poi->gpsinf()->longitude(), 116397000);
  EXPECT_EQ(poi->gpsinf()->latitude(), 39908000);
  EXPECT_EQ(*poi->gpsinf()->mchtName(), "M");
  EXPECT_EQ(*poi->regionId(), "R9");
  // The body has no poiList, and the list is simply empty; a missing list does not spoil the
  // fields around it.
  EXPECT_TRUE(poi->poiList().empty());

  auto setting =
      std::dynamic_pointer_cast<NRUpdateUserSettingResponse>(coder().responseForFuncionName("updateUserSetting"));
  ASSERT_TRUE(setting);
  const Bytes settingBody = body([](qor::AttrBundle& b) {
    // 10 is another non-zero result with which the fields are still filled, as the checks on
    // timeStamp and mapData show.
    b.put("ret", std::int32_t{10});
    // Larger than 32 bits can hold, so a value cut down on its way into the record would be
    // noticed.
    b.put("timeStamp", std::int64_t{1} << 40);
    b.put("mapData", qor::StringMap{{"k", "v"}});
  });
  coder().setBriselData(&settingBody, *setting);
  EXPECT_EQ(setting->ret(), 10);
  EXPECT_EQ(setting->timeStamp(), std::int64_t{1} << 40);
  ASSERT_TRUE(setting->mapData());
  EXPECT_EQ(*setting->mapData(), (pf::core::Dictionary{{"k", Value("v")}}));

  auto latest = std::dynamic_pointer_cast<NRGetLatestInfoResponse>(coder().responseForFuncionName("getLatestInfo"));
  ASSERT_TRUE(latest);
  const Bytes latestBody = body([](qor::AttrBundle& b) {
    b.put("ret", std::int32_t{0});
    // Written by hand like the topic list: 09 opens the list, 00 02 gives two elements, and 06 01
    // 61 and 06 01 62 are the one-byte strings "a" and "b".
    b.attributes()["helloList"]["list<string>"] = bytes("09 00 02 06 01 61 06 01 62");
    b.put("helloVersion", std::int8_t{-2});
    b.put("bannerSetId", std::int64_t{-7});
  });
  coder().setBriselData(&latestBody, *latest);
  EXPECT_EQ(latest->helloList(), (std::vector<std::string>{"a", "b"}));
  // The signed byte -2 arrives as its unsigned value, 256 - 2 = 254. The 64-bit bannerSetId below
  // keeps its sign.
  EXPECT_EQ(latest->helloVersion(), 254);
  EXPECT_EQ(latest->bannerSetId(), -7);

  // A parameter under another type than its schema type: the body is unusable.
  const Bytes mistyped = body([](qor::AttrBundle& b) {
    b.put("ret", std::int32_t{0});
    // The text "9" is not converted. One field of the wrong type turns the whole body into a
    // failure, even though ret itself was a good 0.
    b.put("totolNum", std::string("9"));
  });
  auto pics = std::dynamic_pointer_cast<NRGetTopicPicsResponse>(coder().responseForFuncionName("getTopicPics"));
  coder().setBriselData(&mistyped, *pics);
  EXPECT_EQ(pics->ret(), -3);
}

// The lookup is exact, including case: "GetTopicPics" finds nothing although "getTopicPics" does.
// Null is the regular result for a name without a response class, so the caller has to check.
TEST_F(CoderAnswerTest, ResponseForFunctionName) {
  EXPECT_TRUE(std::dynamic_pointer_cast<NRVerifyResponse>(coder().responseForFuncionName("verifyCode")));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRGetWQInfResponse>(coder().responseForFuncionName("getWQInf")));
  EXPECT_EQ(coder().responseForFuncionName("getAudio"), nullptr);
  EXPECT_EQ(coder().responseForFuncionName("GetTopicPics"), nullptr);
}

// ---- Settings carried by answers ------------------------------------------

Bytes ipDataBlock() {
  // 1 group: selector 1, 1 entry 10.0.0.1 port 8080.
  return bytes("01 00 01 01 0A 00 00 01 00 00 1F 90");
}

TEST_F(CoderAnswerTest, RoutingValuesReachTheSettings) {
  Answer a = answer(topicPicsBody());
  a.ipData = ipDataBlock();
  // 0x0101 has low byte 1 and switches the upload on; 0x0100 further down is also non-zero, but
  // its low byte is 0 and switches it off.
  a.uploadSwitch = 0x0101;  // the low 8 bits decide
  a.areacode = 86;
  ASSERT_TRUE(decodeTopicPics(a));
  ASSERT_TRUE(config_->serverList(kNRServerListCommand));
  EXPECT_EQ(NRDottedAddress(config_->serverList(kNRServerListCommand)->addresses.at(0)), "10.0.0.1");
  // The port is the last two bytes of the block, high byte first: 0x1F90 = 31 * 256 + 144 = 8080.
  EXPECT_EQ(config_->serverList(kNRServerListCommand)->ports.at(0), 8080u);
  EXPECT_TRUE(config_->defaults()->boolForKey("KeyForUploadUserLog"));
  EXPECT_EQ(config_->areacode(), 86);

  // Without them: the address lists stay, the switch and area code go to 0.
  Answer bare = answer(topicPicsBody());
  bare.uploadSwitch = 0x0100;
  ASSERT_TRUE(decodeTopicPics(bare));
  EXPECT_TRUE(config_->serverList(kNRServerListCommand));
  EXPECT_FALSE(config_->defaults()->boolForKey("KeyForUploadUserLog"));
  // A missing area code is written as 0 and replaces the 86 from before, while missing address
  // data leaves the stored list alone.
  EXPECT_EQ(config_->areacode(), 0);

  // Read also when the compressed body then fails.
  Answer failing = answer(topicPicsBody());
  failing.gzip = true;
  // An oLength of 0 makes the inflating fail. The 44 still arrives, so the settings are taken from
  // the envelope before the body is inflated; a failed body does not undo them.
  failing.oLength = 0;
  failing.areacode = 44;
  auto r = decodeTopicPics(failing);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->iRet(), -3);
  EXPECT_EQ(config_->areacode(), 44);
}

// A session ticket is stored when the account that was current at encoding is still current at
// decoding. Otherwise it is dropped without failing the answer: it goes neither to the new account
// nor to the old one.
TEST_F(CoderAnswerTest, WsidIsStoredForTheAccountTheRequestWasSentFor) {
  login("alice");
  NRConfig::setWSid(std::string("old"), "alice");
  sendRequest();
  Answer a = answer(topicPicsBody());
  a.wsid = "fresh";
  ASSERT_TRUE(decodeTopicPics(a));
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "fresh");
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "alice");

  // The account changes while the request is on its way.
  NRConfig::setWSid(std::string("old"), "alice");
  // Encoded while alice is current; the login after it changes the account before the answer is
  // decoded. With the two lines swapped the ticket would rightly be bob's.
  sendRequest();
  login("bob");
  NRConfig::setWSid(std::string("bobs"), "bob");
  a.wsid = "meant-for-alice";
  auto r = decodeTopicPics(a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->iRet(), 0);
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "bobs");
  // Makes alice current again, because wsidOfCurrentUser() can read no other account. Her ticket
  // is still the old one.
  ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "old");

  // A request sent before any account was current.
  NRConfig::removeUserByUn("alice");
  // Removing both accounts leaves none current, so the request goes out without an owner. The
  // ticket it brings back must not fall to carol, who logs in afterwards.
  NRConfig::removeUserByUn("bob");
  sendRequest();
  login("carol");
  a.wsid = "anonymous";
  ASSERT_TRUE(decodeTopicPics(a));
  EXPECT_NE(NRConfig::wsidOfCurrentUser(), "anonymous");
}

// A refreshed ticket the disk has no room for holds for this run; the user
// hears once, as at a login, that the next start asks for the password, and
// again only after a write went through in between.
TEST_F(CoderAnswerTest, WsidTheDiskHasNoRoomForHoldsForTheRunAndIsToldOnce) {
  std::vector<std::pair<std::string, std::int64_t>> told;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The observer writes into a local vector by reference, so it has to be removed before the test
  // function ends.
  center.addObserver(this, kNotificationOfStatusBarMsg, [&told](const pf::core::Notification& n) {
    told.emplace_back(n.object.string() ? *n.object.string() : std::string(), n.userInfo.toInt64());
  });
  login("alice");
  NRConfig::setWSid(std::string("old"), "alice");
  const std::string notKept =
      pf::core::Bundle::mainBundle()->localizedStringForKey("str_login_not_kept_disk_full");
  const auto answerWith = [&](const char* wsid) {
    // The request is encoded anew for each ticket, so alice is the account both at sending and at
    // answering.
    sendRequest();
    Answer a = answer(topicPicsBody());
    a.wsid = wsid;
    auto r = decodeTopicPics(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->iRet(), 0);
  };
  {
    // The disk is full until the closing brace. Checking ok() keeps the test from passing or
    // failing on a disk that still has room.
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    answerWith("fresh");
    answerWith("fresher");
  }
  // The second ticket replaced the first in memory although neither could be written, and the
  // answer itself still counted as a success.
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "fresher");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, notKept);
  EXPECT_EQ(told[0].second, 4);  // the error centre's failure tip

  // With room the ticket is kept and nothing is said; a later failure is told again.
  answerWith("kept");
  EXPECT_EQ(told.size(), 1u);
  // Read from the secret store directly, since the current user's ticket in memory would look the
  // same without a successful write.
  EXPECT_EQ(config_->secrets()->stringFor("NRConfig", "alice_wsid"), std::optional<std::string>("kept"));
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    answerWith("again");
  }
  // The successful write of "kept" re-armed the message, so this failure is reported; without it
  // the count would have stayed at 1, as after "fresher".
  EXPECT_EQ(told.size(), 2u);
  center.removeObserver(this);
}

// The request went out for alice and she is still current, so the account rule alone would let the
// ticket in. The foreign kdid has the envelope refused first, and nothing from it is stored.
TEST_F(CoderAnswerTest, WsidOfAnotherAccountsAnswerIsNotStored) {
  login("alice");
  NRConfig::setWSid(std::string("old"), "alice");
  sendRequest();
  Answer a = answer(topicPicsBody());
  a.kdid = "mallory";
  a.wsid = "stolen";
  auto r = decodeTopicPics(a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->iRet(), -3);
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "old");
}

}  // namespace
}  // namespace coder_test
