/*
 * Checks how the lexer cuts message text into elements, mostly by comparing a one-line description
 * of the result with an expected string. Texts go through DoParseMsgText with a delegate that
 * resolves mentions, emoticons and walls, and the returned list is read back by type, position and
 * children. Positions and lengths count UTF-16 units whichever encoding went in, so a UTF-8 text
 * and its UTF-16 form must give the same description. The short link prefix is state shared by the
 * whole lexer and has to be set before any text with a link is lexed.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LexerFixture.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Unicode.h"
#include "richtext/NRLexer.h"

using namespace richtext_test;

namespace {

class LexerTest : public ::testing::Test {
 protected:
  // The prefix is static in NRLexer, so it outlives the test; the old value is kept here and put
  // back in TearDown so that other tests in the same program don't inherit this one.
  void SetUp() override {
    savedPrefix_ = NRLexer::shortLinkPrefix();
    NRLexer::setShortLinkPrefix(kLinkPrefix);
  }
  void TearDown() override { NRLexer::setShortLinkPrefix(savedPrefix_); }

  std::shared_ptr<NRElementList> lex(const std::string& text) { return NRLexer::DoParseMsgText(text, delegate_); }

  std::shared_ptr<MessageRecordLexerDelegate> delegate_ = makeDelegate();
  std::string savedPrefix_;
};

// UTF-16 length of well-formed UTF-8.
std::int32_t utf16LengthInLexerTest(const std::string& s) {
  std::int32_t n = 0;
  for (unsigned char c : s) {
    // Continuation bytes (10xxxxxx) add nothing, so each sequence counts once, at its lead byte.
    if ((c & 0xC0) != 0x80) n += 1;
    // A lead byte from 0xF0 up starts a four-byte sequence, which becomes a surrogate pair and
    // needs a second unit. "😀@abc" gives 2 + 4 = 6.
    if (c >= 0xF0) n += 1;
  }
  return n;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Top-level elements must cover [0, length) in order without gaps, and the
// children of a topic must cover the topic's range the same way.
void expectPartition(const NRElementList& list, std::int32_t from, std::int32_t to, const std::string& where) {
  // The position the next element must start at. A zero-length element passes and leaves it
  // unchanged, as with the empty text child in "#/微笑😀#", where two children start at 4.
  std::int32_t pos = from;
  for (auto& e : list) {
    EXPECT_EQ(e->textInSrcIndex(), pos) << where << ": " << describe(*e);
    pos = e->textInSrcIndex() + e->textDataLen();
    // Wall topics have a type of their own and are left out on purpose: their children don't tile
    // the range. In "#看/微笑b#" the element covers 0 to 7, while its children are an icon of length
    // 0 and pieces covering only 1 to 6.
    if (e->type() == NRElementTypeTopic && e->childList()) {
      expectPartition(*e->childList(), e->textInSrcIndex(), pos, where + " children");
      for (auto& child : *e->childList()) EXPECT_EQ(child->parent(), e) << where;
    }
  }
  EXPECT_EQ(pos, to) << where;
}

struct LexCase {
  const char* name;
  std::string text;
  // Written as type@start+length'text', with children in braces, a mention's account in angle
  // brackets and " | " between elements. Length belongs to the source and the quoted text to what
  // is shown, so the two can differ: "@abc" is 2@0+4 but reads 小明.
  std::string expected;
};

// Twenty units between the hashes is the longest topic that closes, giving 22 units with both
// hashes. With twenty-one, the opening hash falls back to plain text.
const std::string kTwentyHao = repeat("好", 20);
const std::string kTwentyOneHao = repeat("好", 21);

const std::vector<LexCase> kCases = {
    {"chinese text", "纯中文文本", "0@0+5'纯中文文本'"},
    {"failed link merged", "hello", "0@0+5'hello'"},
    {"hashes only", "##", "0@0+2'##'"},
    {"blank topic", "# #", "0@0+3'# #'"},
    {"ideographic space is blank", "#\u3000#", "0@0+3'#\u3000#'"},
    {"plain topic", "#ab#", "3@0+4'#ab#'"},
    {"complex topic", "#a/微笑b#",
     "3@0+7'#a/微笑b#'{3@0+1'#' 3@1+1'a' 4@2+3'/微笑' 3@5+1'b' 3@6+1'#'}"},
    {"adjacent topics", "#ab##cd#", "3@0+4'#ab#' | 3@4+4'#cd#'"},
    {"closing hash reused", "#a#b#", "3@0+3'#a#' | 0@3+2'b#'"},
    {"leading hashes become text", "###ab#", "0@0+2'##' | 3@2+4'#ab#'"},
    {"topic of 20 units closes", "#" + kTwentyHao + "#", "3@0+22'#" + kTwentyHao + "#'"},
    {"topic of 21 units stays text", "#" + kTwentyOneHao + "#", "0@0+23'#" + kTwentyOneHao + "#'"},
    {"abandoned topic's closing hash opens the next", "#" + kTwentyOneHao + "#ab#",
     "0@0+22'#" + kTwentyOneHao + "' | 3@22+4'#ab#'"},
    {"mention inside topic", "#@abc 好#",
     "3@0+8'#@abc 好#'{3@0+1'#' 2@1+4'小明'<abc> 3@5+2' 好' 3@7+1'#'}"},
    {"abandoned topic keeps its mention", "#@abc" + kTwentyHao + "#",
     "0@0+1'#' | 2@1+4'小明'<abc> | 0@5+21'" + kTwentyHao + "#'"},
    {"link inside topic", "#http://pl.example/a1#",
     "3@0+22'#http://pl.example/a1#'{3@0+1'#' 1@1+20'http://pl.example/a1' 3@21+1'#'}"},
    {"mention resolved ignoring case", "@Abc", "2@0+4'小明'<Abc>"},
    {"unknown mention is text", "@Xyz", "0@0+4'@Xyz'"},
    {"lone at sign", "@", "0@0+1'@'"},
    {"mentions in a sentence", "你好@tony_1,@abc!", "0@0+2'你好' | 2@2+7'托尼'<tony_1> | 0@9+1',' | 2@10+4'小明'<abc> | 0@14+1'!'"},
    {"emoticon then text", "/微笑x", "4@0+3'/微笑' | 0@3+1'x'"},
    {"emoticon stops at space", "/ 微笑", "0@0+4'/ 微笑'"},
    {"unknown code", "/微", "0@0+2'/微'"},
    {"emoticon alone", "/微笑", "4@0+3'/微笑'"},
    {"emoticon at the end", "你好/微笑", "0@0+2'你好' | 4@2+3'/微笑'"},
    {"emoticons back to back", "/OK/NO", "4@0+3'/OK' | 4@3+3'/NO'"},
    {"trailing slash", "/微笑/", "4@0+3'/微笑' | 0@3+1'/'"},
    {"link then dot", "HTTP://PL.example/Ab12.", "1@0+22'HTTP://PL.example/Ab12' | 0@22+1'.'"},
    {"other host is text", "http://other.example/x", "0@0+22'http://other.example/x'"},
    {"address then mention", "a@b.com@abc", "0@0+7'a@b.com' | 2@7+4'小明'<abc>"},
    {"no dot: local part is text", "abc@abc 你好", "0@0+3'abc' | 2@3+4'小明'<abc> | 0@7+3' 你好'"},
    {"one-letter suffix", "x@abc.c 好", "0@0+1'x' | 2@1+4'小明'<abc> | 0@5+4'.c 好'"},
    {"six-letter suffix", "x@abc.abcdef", "0@0+1'x' | 2@1+4'小明'<abc> | 0@5+7'.abcdef'"},
    {"four-letter domain", "x@abc.info", "0@0+10'x@abc.info'"},
    {"two-letter domain", "x@abc.cn@tony_1", "0@0+8'x@abc.cn' | 2@8+7'托尼'<tony_1>"},
    {"unknown three letters", "x@abc.xyz@tony_1",
     "0@0+1'x' | 2@1+4'小明'<abc> | 0@5+4'.xyz' | 2@9+7'托尼'<tony_1>"},
    {"address then topic", "a@b.com#t#", "0@0+7'a@b.com' | 3@7+3'#t#'"},
    {"emoji before mention", "😀@abc", "0@0+2'😀' | 2@2+4'小明'<abc>"},
    {"extension B before topic", "𠀀#话题#/微笑", "0@0+2'𠀀' | 3@2+4'#话题#' | 4@6+3'/微笑'"},
    {"emoji never split after emoticon", "#/微笑😀#",
     "3@0+7'#/微笑😀#'{3@0+1'#' 4@1+3'/微笑' 3@4+0'' 3@4+2'😀' 3@6+1'#'}"},
    {"wall topic", "#北京墙#", "8@0+5'北京墙'{5@0+0'kd_wall_yellowsign' 8@0+5'北京墙'}"},
    {"complex wall topic", "#看/微笑b#",
     "8@0+7'看/微笑b'{5@0+0'kd_wall_yellowsign' 3@1+1'看' 4@2+3'/微笑' 3@5+1'b'}"},
};

TEST_F(LexerTest, CasesByElementType) {
  for (const auto& c : kCases) {
    auto result = lex(c.text);
    // A null list would be dereferenced by the partition check below, so the test stops here.
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(describe(result), c.expected) << c.name;
    expectPartition(*result, 0, utf16LengthInLexerTest(c.text), c.name);
  }
}

TEST_F(LexerTest, WallTopicCarriesItsRecord) {
  auto result = lex("去#北京墙#看看");
  ASSERT_TRUE(result);
  // The list is indexed without bounds checks from here on, so its size is asserted first: text,
  // wall topic, text.
  ASSERT_EQ(result->size(), 3u);
  auto topic = (*result)[1];
  ASSERT_EQ(topic->type(), NRElementTypeWallTopic);
  ASSERT_TRUE(topic->wallInfo());
  EXPECT_EQ(topic->wallInfo()->wallId(), 7);
  ASSERT_TRUE(topic->childList());
  EXPECT_EQ((*topic->childList())[0]->parent(), topic);
  EXPECT_EQ((*topic->childList())[1]->parent(), topic);
  // The record hangs on the topic element alone; the text child inside it, although of the same
  // wall type, carries none.
  EXPECT_FALSE((*topic->childList())[1]->wallInfo());
}

TEST_F(LexerTest, PositionsCountUtf16Units) {
  // Each emoji takes two units, so the mention starts at 4, the space at 8 and the topic at 9. In
  // UTF-8 bytes the mention would start at 8.
  const std::u16string text = u"😀😀@abc #话题#";
  auto fromUtf8 = lex("😀😀@abc #话题#");
  auto fromUtf16 = NRLexer::DoParseMsgText(std::u16string_view(text), delegate_);
  EXPECT_EQ(describe(fromUtf8), "0@0+4'😀😀' | 2@4+4'小明'<abc> | 0@8+1' ' | 3@9+4'#话题#'");
  EXPECT_EQ(describe(fromUtf16), describe(fromUtf8));
}

TEST_F(LexerTest, MalformedUtf8IsReplacedNotCut) {
  // The explicit length covers all eight bytes: a, the stray 0xff, four for "@abc" and two of an
  // unfinished three-byte sequence. That unfinished pair becomes a single U+FFFD, so the last
  // element has length 1.
  auto result = lex(std::string("a\xff@abc\xe4\xbd", 8));
  ASSERT_TRUE(result);
  EXPECT_EQ(describe(result), "0@0+2'a\uFFFD' | 2@2+4'小明'<abc> | 0@6+1'\uFFFD'");
}

TEST_F(LexerTest, TextThatCannotBeSplit) {
  EXPECT_FALSE(lex(""));
  EXPECT_FALSE(NRLexer::DoParseMsgText(std::u16string_view(), delegate_));
  // Without a delegate, mentions and emoticons cannot be resolved.
  EXPECT_FALSE(NRLexer::DoParseMsgText("你好@abc", nullptr));
  // One element that can't be resolved makes the whole result null; the text before it isn't
  // returned alone.
  EXPECT_FALSE(NRLexer::DoParseMsgText("你好/微笑", nullptr));
  // Text, links and topics need no delegate.
  EXPECT_EQ(describe(NRLexer::DoParseMsgText("你好#北京墙#", nullptr)), "0@0+2'你好' | 3@2+5'#北京墙#'");
}

TEST_F(LexerTest, DelegateWithoutWallsLeavesTopicsPlain) {
  auto accounts = delegate_->simpleAccountDic();
  // Only the accounts are passed on, so the mention still resolves while the topic keeps its plain
  // type and its hashes.
  auto d = MessageRecordLexerDelegate::initWithSimpleAccountDic(accounts);
  EXPECT_EQ(describe(NRLexer::DoParseMsgText("#北京墙#@abc", d)), "3@0+5'#北京墙#' | 2@5+4'小明'<abc>");
}

// The lexer widens UTF-8 itself, many bytes at a time where it can; it must
// read every text exactly as the platform's conversion does.
TEST_F(LexerTest, Utf8TextsLexAsTheirUtf16Forms) {
  // Besides valid text there are stray and cut-off sequences, overlong forms and encoded
  // surrogates, next to valid neighbours such as U+0800 and U+E000. Joined at random, a cut-off
  // piece can be followed by ASCII, by a continuation byte or by another lead byte.
  const std::vector<std::string> pieces = {
      "a", "Zq", " ", "@abc", "#", "/微笑", "/强", "你", "好好", "微博内容", "，", "é", "ü", "😀",
      "http://pl.example/Ab1", "x@example.com", "\xff", "\x80", "\xe4\xbd", "\xed\xa0\x80", "\xe0\x80\x80",
      "\xe0\xa0\x80", "\xed\xa0\x80\xed\xb0\x80", "\xef\xbf\xbd", "\xc0\xaf", "\xf0\x9f", "\xee\x80\x80", "\xe1\x80\x80"};
  // The fixed seed makes every run build the same texts, so a failing round can be repeated.
  std::mt19937 random(18);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    SCOPED_TRACE(::testing::PrintToString(text));
    auto fromUtf8 = lex(text);
    auto fromUtf16 = NRLexer::DoParseMsgText(std::u16string_view(pf::core::utf8ToUtf16(text)), delegate_);
    // At least one piece is drawn and no piece is empty, so null is never a valid answer here.
    ASSERT_TRUE(fromUtf8 && fromUtf16);
    ASSERT_EQ(describe(fromUtf8), describe(fromUtf16));
  }
}

TEST(LexerDomainTest, TopLevelDomains) {
  struct Case {
    std::u16string suffix;
    bool expected;
  };
  // Two letters pass without being a known name ("XY"), three or four only when known, so "xyz"
  // and "comm" fail. Case doesn't matter, and one letter, six letters or nothing at all fail.
  const Case cases[] = {{u"cn", true},    {u"XY", true},   {u"com", true},  {u"COM", true}, {u"info", true},
                        {u"Jobs", true},  {u"aero", true}, {u"xyz", false}, {u"c", false},  {u"museum", false},
                        {u"comm", false}, {u"", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(NRLexer::checkTheStringIsDomainEndString(c.suffix), c.expected)
        << std::string(c.suffix.begin(), c.suffix.end());
  }
}

}  // namespace
