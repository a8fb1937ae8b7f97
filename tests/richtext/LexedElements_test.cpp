// What the lexer hands out stays valid and consistent on its own: elements
// outlive their list, texts read from several threads agree, copies and
// edits keep the text the element had, and a delegate may lex while being
// asked.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "LexerFixture.h"
#include "pf/gfx/AttributedString.h"
#include "richtext/NRAttributedElement.h"
#include "richtext/NRAttributedString.h"
#include "richtext/NRFaceIconManager.h"
#include "richtext/NRLexer.h"

using namespace richtext_test;

namespace {

class LexedElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPrefix_ = NRLexer::shortLinkPrefix();
    NRLexer::setShortLinkPrefix(kLinkPrefix);
  }
  void TearDown() override { NRLexer::setShortLinkPrefix(savedPrefix_); }

  std::shared_ptr<MessageRecordLexerDelegate> delegate_ = makeDelegate();
  std::string savedPrefix_;
};

TEST_F(LexedElementsTest, ElementsOutliveTheirListAndText) {
  std::shared_ptr<NRElement> text;
  std::shared_ptr<NRElement> topic;
  std::shared_ptr<NRElement> child;
  {
    std::string source = "你好😀 #a/微笑b# 再见";
    auto list = NRLexer::DoParseMsgText(source, delegate_);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u) << describe(list);
    text = (*list)[0];
    topic = (*list)[1];
    ASSERT_TRUE(topic->childList());
    child = (*topic->childList())[2];
    source.assign(source.size(), 'x');  // the caller's text may change
  }
  EXPECT_EQ(text->text(), "你好😀 ");
  EXPECT_EQ(topic->text(), "#a/微笑b#");
  EXPECT_EQ(child->text(), "/微笑");
  EXPECT_EQ(child->parent(), topic);
  topic.reset();
  text.reset();
  // A child keeps its text but not its topic.
  EXPECT_EQ(child->text(), "/微笑");
  EXPECT_FALSE(child->parent());
}

TEST_F(LexedElementsTest, TextsReadFromSeveralThreadsAgree) {
  std::string source;
  for (int i = 0; i < 40; ++i) source += "段落" + std::to_string(i) + " @abc /微笑 #话题" + std::to_string(i % 7) + "# ";
  for (int round = 0; round < 20; ++round) {
    auto list = NRLexer::DoParseMsgText(source, delegate_);
    ASSERT_TRUE(list);
    std::vector<std::string> expected;
    for (const auto& e : *list) expected.push_back(describe(*e->copy()));
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> readers;
    for (auto& out : seen) {
      readers.emplace_back([&list, &out] {
        for (const auto& e : *list) out.push_back(describe(*e));
      });
    }
    for (auto& t : readers) t.join();
    for (const auto& out : seen) EXPECT_EQ(out, expected);
  }
}

TEST_F(LexedElementsTest, CopiesAndEditsKeepTheTextTheElementHad) {
  auto list = NRLexer::DoParseMsgText("开头 #话题# 结尾", delegate_);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);

  auto copy = (*list)[0]->copy();
  EXPECT_EQ(copy->text(), "开头 ");
  NRElement byValue(*(*list)[2]);
  EXPECT_EQ(byValue.text(), " 结尾");

  // Moving an element's range does not re-cut its text.
  auto& topic = (*list)[1];
  topic->setTextInSrcIndex(0);
  topic->setTextDataLen(2);
  EXPECT_EQ(topic->text(), "#话题#");
  topic->setText(std::string("新"));
  EXPECT_EQ(topic->text(), "新");
  topic->setText(std::nullopt);
  EXPECT_FALSE(topic->text());
}

// A delegate that lexes a text of its own while it is asked for a nickname.
class NestedDelegate : public MessageRecordLexerDelegate {
 public:
  std::optional<std::string> getNikeNameByPelToId(std::string_view pelToId) override {
    auto inner = NRLexer::DoParseMsgText("#内层# @abc", inner_);
    if (!inner) return std::nullopt;
    return std::string(pelToId) + ":" + describe(inner);
  }
  std::shared_ptr<MessageRecordLexerDelegate> inner_ = makeDelegate();
};

TEST_F(LexedElementsTest, DelegateMayLexWhileAsked) {
  auto nested = std::make_shared<NestedDelegate>();
  auto list = NRLexer::DoParseMsgText("前@who后#题#", nested);
  EXPECT_EQ(describe(list),
            "0@0+1'前' | 2@1+4'who:3@0+4'#内层#' | 0@4+1' ' | 2@5+4'小明'<abc>'<who> | 0@5+1'后' | 3@6+3'#题#'");
}

TEST(LexerDelegateTest, EmoticonAnswersMatchTheSharedTable) {
  auto delegate = MessageRecordLexerDelegate::initWithSimpleAccountDic(nullptr);
  const auto& table = NRFaceIconManager::sharedInstance();
  // Many keys, asked twice, so that remembered answers are read back and
  // keys that share a slot replace each other.
  std::vector<std::string> keys = {"/微笑", "/微", "/OK", "/ok", "/NO", "/强", "/大哭", "/", "", "/微笑x",
                                   "/a-very-long-candidate-key"};
  for (int i = 0; i < 600; ++i) keys.push_back("/" + std::to_string(i));
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& key : keys) {
      EXPECT_EQ(delegate->checkFaceIconByKey(key), table.checkFaceIconByKey(key)) << key;
    }
  }
  EXPECT_TRUE(delegate->checkFaceIconByKey("/微笑"));
  EXPECT_FALSE(delegate->checkFaceIconByKey("/微"));
}

TEST(LexerDelegateTest, NicknamesFoundWithoutRegardToCase) {
  auto accounts = std::make_shared<NRSimpleAccountDic::element_type>();
  (*accounts)["abc"] = account("abc", "小明");
  (*accounts)["abd"] = account("abd", "小红");
  (*accounts)["ab"] = account("ab", "短");
  (*accounts)["x_1-\xe4\xb8\xad"] = account("x_1-\xe4\xb8\xad", "中");
  auto d = MessageRecordLexerDelegate::initWithSimpleAccountDic(accounts);
  const struct {
    const char* id;
    std::optional<std::string> nick;
  } cases[] = {{"abc", "小明"}, {"ABC", "小明"}, {"aBd", "小红"}, {"AB", "短"},          {"a", std::nullopt},
               {"abcd", std::nullopt}, {"", std::nullopt}, {"X_1-\xe4\xb8\xad", "中"}, {"x_1-\xe4\xb8\xa0", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(d->getNikeNameByPelToId(c.id), c.nick) << c.id;
}

// Only the service's short links (its prefix, then letters and digits) are
// links: a tap target in the link colour. The addresses the service turns
// into short links are plain text when they come unshortened.
TEST_F(LexedElementsTest, OnlyTheServicesShortLinksBecomeTapTargets) {
  NRLexer::setShortLinkPrefix("http://pelto.example/");  // the client's own, which the sample service writes
  struct Case {
    const char* text;
    std::vector<std::string> links;
  };
  const std::vector<Case> cases = {
      {"看 http://pelto.example/u1 这个", {"http://pelto.example/u1"}},
      {"链接http://pelto.example/u3。", {"http://pelto.example/u3"}},
      {"HTTP://PELTO.EXAMPLE/Ab12.", {"HTTP://PELTO.EXAMPLE/Ab12"}},
      {"两个 http://pelto.example/u5 http://pelto.example/s1001", {"http://pelto.example/u5", "http://pelto.example/s1001"}},
      {"@abc http://pelto.example/u7/x", {"http://pelto.example/u7"}},
      {"http://127.0.0.1:8765/a.html", {}},
      {"http://localhost:8765/a.html", {}},
      {"看 http://www.example.com/x", {}},
      {"https://pelto.example/u1", {}},
      {"http://pelto.example.evil.example/u1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto list = NRLexer::DoParseMsgText(c.text, delegate_);
    ASSERT_TRUE(list);
    for (int type : {1, 3, 9}) {
      SCOPED_TRACE(type);
      auto styled = NRTag::initWithElementArray(&*list, type);
      ASSERT_TRUE(styled);
      std::vector<std::string> links;
      for (const auto& run : styled->runs()) {
        const auto link = run.attributes->value(kNRLinkAttribute).string();
        if (!link) continue;
        links.push_back(*link);
        EXPECT_EQ(styled->text(run.range), *link);
      }
      EXPECT_EQ(links, c.links);
    }
  }
}

}  // namespace
