// Message texts lexed for display records and kept as runs: the elements made
// from them on the first ask are the ones the lexer hands out at once, for
// every kind of element, with a lead and a kept text, from several threads,
// and for texts too large to keep as runs.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LexerFixture.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRLexedText.h"
#include "foundation/NRMessageTextLexing.h"
#include "richtext/NRLexer.h"
#include "richtext/RichTextServices.h"

using namespace richtext_test;

namespace {

// Everything a view may read of an element: what describe() shows, the wall,
// the image, and whether each child knows its topic.
std::string describeFully(const NRElement& e, const NRElement* parent = nullptr) {
  // Children are described in turn with this element as the parent they should know. The mark for
  // a lost parent can only appear below the top level, because the outer call passes no parent.
  std::string s = describe(e);
  if (e.wallInfo()) s += "[wall " + std::to_string(e.wallInfo()->wallId()) + "]";
  if (e.image()) s += "[image]";
  if (parent && e.parent().get() != parent) s += "[lost parent]";
  if (e.childList()) {
    for (const auto& child : *e.childList()) s += " / " + describeFully(*child, &e);
  }
  return s;
}

// A null list gives "<null>" and an empty one gives "", so the two never compare as equal.
std::string describeFully(const NRList<std::shared_ptr<NRElement>>& list) {
  if (!list) return "<null>";
  std::string s;
  for (const auto& e : *list) s += describeFully(*e) + " | ";
  return s;
}

class LazyElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prefix is a static setting of the lexer, shared by all tests in the process; it is saved
    // here so TearDown can put it back.
    savedPrefix_ = NRLexer::shortLinkPrefix();
    NRLexer::setShortLinkPrefix(kLinkPrefix);
    // Keys are lower case, while one account keeps the id "Tony_1" and the texts mention
    // "@TONY_1". Both ways of lexing must treat such a difference in case alike.
    auto accounts = std::make_shared<NRSimpleAccountDic::element_type>();
    (*accounts)["abc"] = account("abc", "小明");
    (*accounts)["tony_1"] = account("Tony_1", "托尼");
    (*accounts)["long"] = account("long", std::string(70, 'n') + std::string(300, 'x') + "长");  // 373 bytes
    (*accounts)["blank"] = account("blank", "");
    // One wall's name contains an emoticon's text, so a topic can be a wall and hold something
    // that looks like another element.
    auto walls = std::make_shared<NRWallDic::element_type>();
    (*walls)["北京墙"] = wall(7, "北京墙");
    (*walls)["看/微笑b"] = wall(8, "看/微笑b");
    delegate_ = MessageRecordLexerDelegate::initWithSimpleAccountDic(accounts, walls);
  }
  void TearDown() override { NRLexer::setShortLinkPrefix(savedPrefix_); }

  // The result does not keep the text unless the form asks for it, so the same text has to be
  // given again to elements().
  std::shared_ptr<const NRLexedText> lexed(const std::string& text, NRLexedTextForm form = {}) {
    return service_->lexMsgText(text, delegate_, std::move(form));
  }

  std::shared_ptr<const NRMessageTextLexing> service_ = makeRichTextLexingService();
  std::shared_ptr<MessageRecordLexerDelegate> delegate_;
  std::string savedPrefix_;
};

struct TextCase {
  const char* what;
  std::string text;
};

// Each text is lexed both ways and the results compared, so no expected elements are written down.
// The malformed case has bytes that never occur in UTF-8, a cut-off sequence and an encoded
// surrogate. The spaces after its hex escapes matter: without one, a following "a" would be read
// as part of the escape.
const TextCase kTexts[] = {
    {"plain Chinese", "纯文字，没有别的东西"},
    {"mentions, known, unknown, long and blank nicknames",
     "@abc 你好 @TONY_1: @nobody 再见 @long @blank!"},
    {"topics, plain and walls", "#普通话题# 和 #北京墙# 还有 #看/微笑b# 结尾"},
    {"topics holding other elements", "#a/微笑b# #@abc 的话题# #链接http://pl.example/x#"},
    {"topics not closed, blank or too long", "## #   # #一二三四五六七八九十一二三四五六七八九十一二# #开"},
    {"links", "看 http://pl.example/Ab12 和 HTTP://PL.EXAMPLE/x9 还有 http://other.example/y"},
    {"mail addresses", "写信到 team.service@example.com 或 a@b.cn"},
    {"emoticons and emoji", "/微笑/流汗 表情😀👍🏽 一家👨‍👩‍👧 /不是表情"},
    {"mixed scripts and marks", "Ünïcödé Кириллица العربية 日本語 한국어 e\u0301 @abc"},
    {"malformed UTF-8", "\xff\xfe abc \xe4\xb8 @abc \xed\xa0\x80 #话\xc0题#"},
    {"one character", "@"},
};

TEST_F(LazyElementsTest, ElementsMadeOnFirstAskAreTheOnesLexedAtOnce) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.what);
    // The list made at once is the reference the later one is measured against.
    const auto eager = NRLexer::DoParseMsgText(c.text, delegate_);
    ASSERT_TRUE(eager);
    const auto runs = lexed(c.text);
    ASSERT_TRUE(runs);
    // Lexing alone must not make the elements; only the first call of elements() does, and ready()
    // changes with it.
    EXPECT_FALSE(runs->ready());
    const auto& made = runs->elements(c.text);
    EXPECT_TRUE(runs->ready());
    EXPECT_EQ(describeFully(made), describeFully(eager));
    // Compares pointers, not contents: a second ask must hand back the list already made.
    EXPECT_EQ(runs->elements(c.text), made) << "the same list on a second ask";
  }
}

TEST_F(LazyElementsTest, EmptyOrUnlexableTextsGiveNoListUnlessOneIsAsked) {
  EXPECT_FALSE(NRLexer::DoParseMsgText("", delegate_));
  EXPECT_FALSE(lexed(""));
  // Without a delegate a mention cannot be lexed.
  EXPECT_FALSE(NRLexer::DoParseMsgText("@abc", nullptr));
  EXPECT_FALSE(service_->lexMsgText("@abc", nullptr, {}));

  // With listAlways, both cases that gave null above give a result whose list exists and is empty.
  NRLexedTextForm always;
  always.listAlways = true;
  for (const std::string text : {"", "@abc"}) {
    // The empty text gets a proper delegate and "@abc" gets none, so each one fails for its own
    // reason.
    auto runs = service_->lexMsgText(text, text.empty() ? delegate_ : nullptr, always);
    ASSERT_TRUE(runs) << text;
    ASSERT_TRUE(runs->elements(text)) << text;
    EXPECT_TRUE(runs->elements(text)->empty()) << text;
  }
}

TEST_F(LazyElementsTest, LeadComesFirstAndAKeptTextIsUsedInPlaceOfTheRecords) {
  NRLexedTextForm form;
  form.listAlways = true;
  form.keepsText = true;
  // The fields are type, text and id. The last entry has no text but an empty id, to check that
  // missing and empty are kept apart.
  form.lead = {NRElementFields{2, std::string("作者"), std::string("Author_1")},
               NRElementFields{5, std::string("icon_authen_text.png"), std::nullopt},
               NRElementFields{0, std::string(":"), std::nullopt}, NRElementFields{0, std::nullopt, std::string()}};
  const std::string kept = "原文 @abc #北京墙#";
  const auto runs = lexed(kept, form);
  ASSERT_TRUE(runs);
  // The record's own text is another one: the kept text is what was lexed.
  const auto& made = runs->elements(std::string("别的文字"));
  ASSERT_TRUE(made);
  const auto eager = NRLexer::DoParseMsgText(kept, delegate_);
  // Guards the four indexed reads and the `begin() + 4` below.
  ASSERT_GE(made->size(), 4u);
  // Read as type, position + length, text and id. Lead elements do not come from the lexed text,
  // so their position and length are 0.
  EXPECT_EQ(describe(*(*made)[0]), "2@0+0'作者'<Author_1>");
  EXPECT_EQ(describe(*(*made)[1]), "5@0+0'icon_authen_text.png'");
  EXPECT_EQ(describe(*(*made)[2]), "0@0+0':'");
  EXPECT_EQ(describe(*(*made)[3]), "0@0+0'<none>'<>");
  // Past the four lead elements the list must equal the plain lexing of the kept text, with
  // positions not shifted by the lead.
  auto rest = std::make_shared<NRElementList>(made->begin() + 4, made->end());
  EXPECT_EQ(describeFully(rest), describeFully(eager));

  // A lead over a text that gives nothing, and over the record's own text.
  form.keepsText = false;
  // The empty text adds nothing, so only the four lead elements remain, and a record without a
  // text is accepted.
  EXPECT_EQ(lexed("", form)->elements(std::nullopt)->size(), 4u);
  const auto own = lexed("自己的 @abc", form);
  const auto& ownMade = own->elements(std::string("自己的 @abc"));
  ASSERT_EQ(ownMade->size(), 4u + 2u);
  // Index 5 is the mention: four lead elements, then the text before it. Its position is 4, three
  // Chinese characters and a space, so positions count characters here and not UTF-8 bytes, which
  // would give 10.
  EXPECT_EQ(describe(*(*ownMade)[5]), "2@4+4'小明'<abc>");
}

TEST_F(LazyElementsTest, ARecordAndItsCopyShareTheElementsMadeOnFirstAsk) {
  auto r = std::make_shared<NRDataMsgRecord>();
  const std::string text = "@abc 看 #北京墙# /微笑 http://pl.example/Ab12";
  // The content must be the very text that was lexed, because the elements are cut from it on the
  // first ask.
  r->setContent(text);
  r->setLexedText(lexed(text));
  // Copied while the elements are still pending. Asking the copy then settles the original too,
  // and both return the same list.
  auto copy = r->copy();
  EXPECT_TRUE(r->hasPendingElements());
  const auto fromCopy = copy->elementArray();
  EXPECT_FALSE(r->hasPendingElements());
  EXPECT_EQ(r->elementArray(), fromCopy);
  EXPECT_EQ(describeFully(fromCopy), describeFully(NRLexer::DoParseMsgText(text, delegate_)));
}

TEST_F(LazyElementsTest, AskedFromTwoThreadsAtOnceGivesOneList) {
  std::string text;
  // Thirty paragraphs make the first ask take some time, which gives the two threads more chance
  // to overlap.
  for (int i = 0; i < 30; ++i) text += "段落" + std::to_string(i) + " @abc /微笑 #北京墙# #话题" + std::to_string(i % 7) + "# ";
  const std::string expected = describeFully(NRLexer::DoParseMsgText(text, delegate_));
  // Whether the asks collide is a matter of timing, so the race is tried 20 times, each with new
  // records.
  for (int round = 0; round < 20; ++round) {
    auto r = std::make_shared<NRDataMsgRecord>();
    r->setContent(text);
    r->setLexedText(lexed(text));
    auto copy = r->copy();
    std::atomic<int> ready{0};
    NRList<std::shared_ptr<NRElement>> seen[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      threads.emplace_back([&, i] {
        // Each thread waits until both have arrived, so neither finishes before the other has
        // started.
        ++ready;
        while (ready < 2) std::this_thread::yield();
        // One thread asks the record and the other its copy. Each writes its own slot, and the
        // slots are read only after the joins, so they need no lock.
        seen[i] = (i ? copy : r)->elementArray();
      });
    }
    for (auto& t : threads) t.join();
    ASSERT_TRUE(seen[0]);
    // Equal pointers: two lists with the same contents would not be enough.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(describeFully(seen[0]), expected);
  }
}

TEST_F(LazyElementsTest, TextsTooLargeForRunsAreMadeAtOnce) {
  // One element of more units than a kept run holds (2^22).
  std::string text = "@abc ";
  // Adds 4,194,305 letters, one more than the limit of 4,194,304.
  text.append((std::size_t{1} << 22) + 1, 'a');
  const auto runs = lexed(text);
  ASSERT_TRUE(runs);
  EXPECT_TRUE(runs->ready()) << "no runs kept";
  // The elements exist already, so the text passed here must have no effect.
  const auto& made = runs->elements(std::string("ignored"));
  const auto eager = NRLexer::DoParseMsgText(text, delegate_);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->size(), eager->size());
  // Fields are compared one by one up to the end, the large text included.
  for (std::size_t i = 0; i < made->size(); ++i) {
    EXPECT_EQ((*made)[i]->type(), (*eager)[i]->type());
    EXPECT_EQ((*made)[i]->textInSrcIndex(), (*eager)[i]->textInSrcIndex());
    EXPECT_EQ((*made)[i]->textDataLen(), (*eager)[i]->textDataLen());
    EXPECT_EQ((*made)[i]->text(), (*eager)[i]->text());
  }
}

}  // namespace
