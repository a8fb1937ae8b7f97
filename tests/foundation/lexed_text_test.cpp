// A display record whose text is kept as lexed runs: the element list is made
// from the record's text on the first ask only, copies share it, a new text
// does not change it, and a list set directly replaces the runs.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/MessageRecords.h"
#include "foundation/NRLexedText.h"

namespace {

using ElementList = NRList<std::shared_ptr<NRElement>>;

// Makes a list of as many (null) elements as its text has bytes, and tells
// from which texts and how often it was asked to. With a gate, making waits
// until the gate opens.
class CountingLexedText final : public NRLexedText {
 public:
  mutable std::atomic<int> made{0};
  mutable std::vector<std::string> madeFrom;
  bool gated = false;
  mutable std::atomic<bool> entered{false};
  std::atomic<bool> open{false};

 protected:
  ElementList makeElements(const NROptString& content) const override {
    ++made;
    madeFrom.push_back(content.value_or("<none>"));
    entered = true;
    while (gated && !open) std::this_thread::yield();
    return NRMakeList<std::shared_ptr<NRElement>>(std::vector<std::shared_ptr<NRElement>>(content ? content->size() : 0));
  }
};

std::shared_ptr<NRDataMsgRecord> recordWith(const std::string& text, std::shared_ptr<CountingLexedText> lexed) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setContent(text);
  r->setLexedText(std::move(lexed));
  return r;
}

TEST(LexedTextTest, ListIsMadeOnFirstAskFromTheRecordsTextAndKept) {
  auto lexed = std::make_shared<CountingLexedText>();
  auto r = recordWith("四个字节", lexed);
  EXPECT_TRUE(r->hasPendingElements());
  EXPECT_EQ(lexed->made, 0);

  const ElementList first = r->elementArray();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), std::string("四个字节").size());
  EXPECT_FALSE(r->hasPendingElements());
  EXPECT_EQ(r->elementArray(), first) << "the same list afterwards";
  EXPECT_EQ(lexed->made, 1);
  EXPECT_EQ(lexed->madeFrom, std::vector<std::string>{"四个字节"});
}

TEST(LexedTextTest, CopiesShareOneListWhicheverAsksFirst) {
  auto lexed = std::make_shared<CountingLexedText>();
  auto r = recordWith("abc", lexed);
  auto c = r->copy();
  EXPECT_TRUE(c->hasPendingElements());
  const ElementList fromCopy = c->elementArray();
  EXPECT_FALSE(r->hasPendingElements());
  EXPECT_EQ(r->elementArray(), fromCopy);
  EXPECT_EQ(lexed->made, 1);
  // A list set on the copy afterwards leaves the original's alone.
  c->setElementArray(NRMakeList<std::shared_ptr<NRElement>>());
  EXPECT_EQ(r->elementArray(), fromCopy);
  EXPECT_TRUE(c->elementArray()->empty());
}

TEST(LexedTextTest, NewTextKeepsTheElementsOfTheTextTheyWereLexedFrom) {
  auto lexed = std::make_shared<CountingLexedText>();
  auto r = recordWith("abc", lexed);
  auto c = r->copy();
  r->setContent(std::string("a much longer text"));
  EXPECT_EQ(lexed->madeFrom, std::vector<std::string>{"abc"}) << "made before the text changed";
  EXPECT_EQ(r->elementArray()->size(), 3u);
  EXPECT_EQ(c->elementArray(), r->elementArray());
  EXPECT_EQ(r->content(), "a much longer text");
  // Changing the text again makes nothing more.
  r->setContent(std::nullopt);
  EXPECT_EQ(lexed->made, 1);
}

TEST(LexedTextTest, ListOrRunsSetLastWins) {
  NRDataMsgRecord r;
  EXPECT_EQ(r.elementArray(), nullptr);
  EXPECT_FALSE(r.hasPendingElements());
  auto set = NRMakeList<std::shared_ptr<NRElement>>(std::vector<std::shared_ptr<NRElement>>(2));
  r.setElementArray(set);
  EXPECT_EQ(r.elementArray(), set);
  EXPECT_FALSE(r.hasPendingElements());
  r.elementArray()->push_back(nullptr);  // the list handed out is the one set
  EXPECT_EQ(set->size(), 3u);

  auto lexed = std::make_shared<CountingLexedText>();
  r.setContent(std::string("xy"));
  r.setLexedText(lexed);
  EXPECT_TRUE(r.hasPendingElements());
  EXPECT_EQ(r.elementArray()->size(), 2u);
  EXPECT_NE(r.elementArray(), set);

  r.setElementArray(nullptr);
  EXPECT_EQ(r.elementArray(), nullptr);
  r.setLexedText(nullptr);
  EXPECT_EQ(r.elementArray(), nullptr);
  EXPECT_EQ(lexed->made, 1);
}

TEST(LexedTextTest, AskedFromSeveralThreadsAtOnceMakesOneList) {
  auto lexed = std::make_shared<CountingLexedText>();
  lexed->gated = true;
  auto r = recordWith("并发", lexed);
  auto c = r->copy();
  ElementList first;
  std::thread maker([&] { first = r->elementArray(); });
  while (!lexed->entered) std::this_thread::yield();
  // Three more ask, from the record and its copy, while the list is being made.
  constexpr int kOthers = 3;
  std::atomic<int> asking{0};
  std::vector<ElementList> seen(kOthers);
  std::vector<std::thread> others;
  for (int i = 0; i < kOthers; ++i) {
    others.emplace_back([&, i] {
      ++asking;
      seen[static_cast<std::size_t>(i)] = (i % 2 ? c : r)->elementArray();
    });
  }
  while (asking < kOthers) std::this_thread::yield();
  EXPECT_TRUE(r->hasPendingElements());
  lexed->open = true;
  maker.join();
  for (auto& t : others) t.join();
  EXPECT_EQ(lexed->made, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), std::string("并发").size());
  for (const auto& list : seen) EXPECT_EQ(list, first);
}

}  // namespace
