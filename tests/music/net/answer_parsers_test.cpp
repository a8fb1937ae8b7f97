/*
 * Feeds hand-built answers through the music parsers and checks which fields each one leaves
 * behind. A frame is an @ sign, four bytes with the announced XML length, then a gzip stream.
 * ParseAnswer returns 0 and keeps the earlier results when the frame cannot be opened; it returns
 * 1 once the text is out, even if that text is not valid XML. Display texts travel as Base64
 * inside the XML, so b64 prepares them. Several tests give one parser a second answer to see what
 * is cleared and what is kept.
 */
#include <gtest/gtest.h>

#include "music/CParseXMLAlbum.h"
#include "music/CParseXMLCfg.h"
#include "music/CParseXMLFavo.h"
#include "music/CParseXMLSearch.h"
#include "music/MiniBase64.h"
#include "music_service.h"

using nrtest::frameMusicAnswer;
using nrtest::gzipBytes;

namespace {

std::string b64(std::string_view s) { return miniBase64Encode(s); }

const std::string kSession =
    "<root><body><session><uid>U1</uid><sid>S1</sid><pds>pic.example</pds><utxt>" + b64("提示") +
    "</utxt></session></body></root>";

// The parser first takes a good answer, so that there are results a refused frame could damage.
TEST(AnswerFrame, RefusedFramesLeaveResultsAlone) {
  CParseXMLCfg parser;
  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer(kSession)), 1);
  ASSERT_EQ(parser.iSid, "S1");
  // Carries a different sid, so a damaged frame that was parsed after all would show as S2.
  const std::string good = frameMusicAnswer("<root><body><session><sid>S2</sid></session></body></root>");
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"three bytes", std::string("@\0\0", 3)},
      {"empty", std::string()},
      {"not @", "#" + good.substr(1)},
      {"gzip cut short", good.substr(0, good.size() - 6)},
      {"gzip header only", good.substr(0, 15)},
      {"not gzip", std::string("@\0\0\0\x05", 5) + "<root/>"},
      {"zlib wrapper, not gzip", [] {
         // Keeps the 5 byte frame head, puts in the two byte zlib header and goes on at byte 15,
         // which is past the 10 byte gzip header. The deflate data is unchanged, so the refusal is
         // due to the wrapper.
         std::string f = frameMusicAnswer("<root/>");
         return f.substr(0, 5) + std::string("\x78\x9c", 2) + f.substr(15);
       }()},
      {"inflates to nothing", std::string("@\0\0\0\0", 5) + gzipBytes("")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parser.ParseAnswer(c.bytes), 0) << c.name;
    EXPECT_EQ(parser.iSid, "S1") << c.name;
    EXPECT_EQ(parser.iUid, "U1") << c.name;
  }
}

TEST(AnswerFrame, LengthNeverReachesPastInflatedBytes) {
  const std::string xml = "<root><body><session><sid>S9</sid></session></body></root>";
  // The announced length can shorten the text but never extend it. Taking 20 off removes the
  // closing root and body tags and six characters more, which leaves "</se" at the end and no
  // complete document.
  struct Case {
    std::uint32_t announced;
    const char* sid;
  } cases[] = {
      {static_cast<std::uint32_t>(xml.size()), "S9"},
      {0xFFFFFFFFu, "S9"},                                   // larger than the text: the text as inflated
      {static_cast<std::uint32_t>(xml.size()) - 20, nullptr},  // cut inside: no document
  };
  for (const auto& c : cases) {
    CParseXMLCfg parser;
    EXPECT_EQ(parser.ParseAnswer(frameMusicAnswer(xml, c.announced)), 1);
    // The field keeps the number as sent, even 0xFFFFFFFF, so it is no measure of how much text
    // there is.
    EXPECT_EQ(parser.iXmlLen, c.announced);
    if (c.sid)
      EXPECT_EQ(parser.iSid, c.sid);
    else
      EXPECT_FALSE(parser.iSid);
  }
  // Bytes after the XML inside the stream are not part of the text.
  CParseXMLCfg trailing;
  // The announced length covers only the XML, so the broken markup after it must not spoil the
  // document.
  std::string withTail = xml + "garbage<<<";
  std::string frame = frameMusicAnswer(withTail, static_cast<std::uint32_t>(xml.size()));
  EXPECT_EQ(trailing.ParseAnswer(frame), 1);
  EXPECT_EQ(trailing.iSid, "S9");
}

TEST(AnswerFrame, InflatedBytesAreCapped) {
  // One byte over the cap before the root element is even counted. The announced length of 7
  // covers just that element, so the cap must go by the bytes inflated and not by the length the
  // frame claims.
  std::string huge(CParseXMLBase::kMaxInflatedBytes + 1, ' ');
  std::string frame = frameMusicAnswer("<root/>" + huge, 7);
  CParseXMLSearch parser;
  EXPECT_EQ(parser.ParseAnswer(frame), 0);
  std::string out;
  // The 5 skips the @ sign and the length bytes, so the call starts at the gzip data. The smaller
  // cap is passed in directly, and output written before the refusal must stay within it.
  EXPECT_FALSE(CParseXMLBase::InflateGzip(reinterpret_cast<const std::uint8_t*>(frame.data()) + 5, frame.size() - 5,
                                          out, 4096));
  EXPECT_LE(out.size(), 4096u);
}

TEST(CParseXMLCfg, TakesEachFieldFromTheLastSessionThatHasIt) {
  CParseXMLCfg parser;
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><answer><body>"
      "<session><uid>U1</uid><sid>S1</sid><mt>m1</mt><pds>p1</pds></session>"
      "<session><sid>S2</sid><pds></pds><mds>d2</mds><utyp>1</utyp><uurl>http://u</uurl><utxt>" +
      b64("文字") + "</utxt><other>x</other></session></body></answer>";
  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer(xml)), 1);
  // The second session has no uid, so the first one's stays, while sid is in both and the later
  // one wins.
  EXPECT_EQ(parser.iUid, "U1");
  EXPECT_EQ(parser.iSid, "S2");
  EXPECT_EQ(parser.iMt, "m1");
  EXPECT_EQ(parser.iPds, "p1");  // the empty second one is skipped
  EXPECT_EQ(parser.iMds, "d2");
  EXPECT_EQ(parser.iUtyp, "1");
  EXPECT_EQ(parser.iUurl, "http://u");
  EXPECT_EQ(parser.iUtxt, "文字");
  // A later answer clears what it does not carry; bad XML leaves nothing.
  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer("<root><body><session><sid>S3</sid></session></body></root>")), 1);
  EXPECT_EQ(parser.iSid, "S3");
  EXPECT_FALSE(parser.iUid);
  // The text is cut before its closing tags. The frame itself is good, so the result is 1, but the
  // S3 from the answer before must be gone.
  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer("<root><body><session><sid>S4</sid>")), 1);
  EXPECT_FALSE(parser.iSid);
}

TEST(CParseXMLSearch, ReadsMetaAndItems) {
  const std::string xml =
      "<root><meta><sin>20</sin><ein> 39</ein><sum>+200x</sum><path>" + b64("路径") +
      "</path><dir>d</dir><urlpre>ignored</urlpre></meta><body>"
      "<item><type>9</type><act>1</act><cid>3</cid><gl>g1</gl><gt>11</gt><href1>h1</href1><href2>h2</href2>"
      "<href3>h3</href3><info1>" + b64("歌") + "</info1><info2>" + b64("手") + "</info2><info3>" + b64("专辑") +
      "</info3><txt>" + b64("t") + "</txt><size1>100</size1><size2>200</size2><dur>215</dur><o>5</o><l>1</l></item>"
      "<item><type>3</type><info1>not*base64</info1><dur>99999999999</dur></item>"
      "</body></root>";
  CParseXMLSearch parser;
  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer(xml)), 1);
  // Numbers are read leniently: " 39" gives 39 despite the space, and "+200x" gives 200, as the
  // sign is accepted and reading stops at the x.
  EXPECT_EQ(parser.iSin, 20);
  EXPECT_EQ(parser.iEin, 39);
  EXPECT_EQ(parser.iSum, 200);
  EXPECT_EQ(parser.iPath, "路径");
  EXPECT_EQ(parser.iDir, "d");
  ASSERT_EQ(parser.iItems.size(), 2u);
  const ItemInfo& a = parser.iItems[0];
  EXPECT_EQ(a.iType, 9);
  EXPECT_EQ(a.iAct, 1);
  EXPECT_EQ(a.iCid, 3);
  EXPECT_EQ(a.iGl, "g1");
  EXPECT_EQ(a.iGt, 11);
  EXPECT_EQ(a.iHref1, "h1");
  EXPECT_EQ(a.iHref2, "h2");
  EXPECT_EQ(a.iHref3, "h3");
  EXPECT_EQ(a.iInfo1, "歌");
  EXPECT_EQ(a.iInfo2, "手");
  EXPECT_EQ(a.iInfo3, "专辑");
  EXPECT_EQ(a.iTxt, "t");
  EXPECT_EQ(a.iSize1, 100);
  EXPECT_EQ(a.iSize2, 200);
  EXPECT_EQ(a.iDur, 215);
  EXPECT_EQ(a.iOrder, -1);  // "o" and "l" belong to the favourites answer
  EXPECT_EQ(a.iL, -1);
  const ItemInfo& b = parser.iItems[1];
  EXPECT_EQ(b.iType, 3);
  // Decoding stops at the star, which is not a Base64 character, so the result equals that of
  // "not" alone.
  EXPECT_EQ(b.iInfo1, miniBase64DecodeToString("not"));
  // 99999999999 does not fit a signed 32 bit number and is held at the largest one instead of
  // wrapping.
  EXPECT_EQ(b.iDur, 2147483647);
  EXPECT_FALSE(b.iGl);
  // An absent number in an item reads -1 and an absent text is unset, so neither can be mistaken
  // for a sent 0 or an empty text.
  EXPECT_EQ(b.iAct, -1);

  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer("<root><body><item><type>9</type></item></body></root>")), 1);
  // Unlike item numbers, the counters from meta fall back to 0 when an answer has no meta.
  EXPECT_EQ(parser.iSin, 0);
  EXPECT_EQ(parser.iSum, 0);
  EXPECT_FALSE(parser.iPath);
  EXPECT_EQ(parser.iItems.size(), 1u);
  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer("<root><meta><sum>3</sum></meta><body/></root>")), 1);
  EXPECT_TRUE(parser.iItems.empty());
}

TEST(CParseXMLFavo, ReadsFavorDirectoriesAndSkipsEmptyElements) {
  const std::string xml =
      "<root><meta><sin>0</sin><ein>9</ein><sum>2</sum></meta><body><favor>"
      "<seq>101</seq><auth></auth><jolo>12345</jolo><ret>0</ret><skey>k</skey><img>" + b64("PNGDATA") +
      "</img><dc>1</dc>"
      "<item><o>1</o><type>9</type><l>1</l><gl>g</gl><href1>a</href1><mark>" + b64("标") + "</mark></item>"
      "<d><id>D1</id><dv>v2</dv><n>" + b64("我的") + "</n><c>1</c><o>4</o>"
      "<item><type>9</type><info1>" + b64("里") + "</info1></item></d>"
      "</favor></body></root>";
  CParseXMLFavo parser;
  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer(xml)), 1);
  const LoginInfo& info = parser.iLoginInfo;
  EXPECT_EQ(info.iSeqId, 101);
  EXPECT_FALSE(info.iAuth);  // empty: skipped, the walk goes on
  EXPECT_EQ(info.iJolo, "12345");
  EXPECT_EQ(info.iRetType, 0);
  EXPECT_EQ(info.iSkey, "k");
  ASSERT_TRUE(info.iImg);
  EXPECT_EQ(std::string(info.iImg->begin(), info.iImg->end()), "PNGDATA");
  // The expected length is computed from the encoded text by the Base64 helper, not from the size
  // of the decoded image.
  EXPECT_EQ(info.iImgLen, miniBase64DecodedLength(b64("PNGDATA")));
  EXPECT_EQ(info.iDirCount, 1);
  EXPECT_EQ(info.iSum, 2);
  EXPECT_EQ(info.iEin, 9);
  // Items directly under favor are gathered in iRandomDir, while those inside a d element go to
  // that directory's own entry in iDirInfo.
  ASSERT_TRUE(info.iRandomDir);
  ASSERT_EQ(info.iRandomDir->iItems.size(), 1u);
  EXPECT_EQ(info.iRandomDir->iItems[0].iOrder, 1);
  EXPECT_EQ(info.iRandomDir->iItems[0].iL, 1);
  EXPECT_EQ(info.iRandomDir->iItems[0].iMark, "标");
  ASSERT_EQ(info.iDirInfo.size(), 1u);
  EXPECT_EQ(info.iDirInfo[0].iId, "D1");
  EXPECT_EQ(info.iDirInfo[0].iDv, "v2");
  EXPECT_EQ(info.iDirInfo[0].iName, "我的");
  EXPECT_EQ(info.iDirInfo[0].iCount, 1);
  EXPECT_EQ(info.iDirInfo[0].iOrder, 4);
  ASSERT_EQ(info.iDirInfo[0].iItems.size(), 1u);
  EXPECT_EQ(info.iDirInfo[0].iItems[0].iInfo1, "里");

  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer("<root><body><favor><seq>3</seq></favor></body></root>")), 1);
  // The ret of 0 from the first answer must not linger: without the element the field is -1, which
  // differs from a sent 0.
  EXPECT_EQ(parser.iLoginInfo.iRetType, -1);
  EXPECT_TRUE(parser.iLoginInfo.iDirInfo.empty());
  EXPECT_FALSE(parser.iLoginInfo.iJolo);
}

TEST(CParseXMLAlbum, ReadsTheItemAndKeepsTypeAcrossAnswers) {
  CParseXMLAlbum parser;
  const std::string xml = "<root><body><item><type>2</type><gl>g</gl><href1>pics/a</href1><href2>pics/b</href2><info1>" +
                          b64("名") + "</info1><info2>" + b64("人") + "</info2></item></body></root>";
  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer(xml)), 1);
  EXPECT_EQ(parser.iType, 2);
  EXPECT_EQ(parser.iHref1, "pics/a");
  EXPECT_EQ(parser.iHref2, "pics/b");
  EXPECT_EQ(parser.iInfo1, "名");
  EXPECT_EQ(parser.iInfo2, "人");
  // An answer without an item clears the texts, but the type of 2 from the answer before stays.
  ASSERT_EQ(parser.ParseAnswer(frameMusicAnswer("<root><body/></root>")), 1);
  EXPECT_EQ(parser.iType, 2);
  EXPECT_FALSE(parser.iHref1);
  EXPECT_FALSE(parser.iGl);
}

}  // namespace
