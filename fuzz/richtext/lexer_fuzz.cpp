// Lexes arbitrary bytes, as UTF-8 and as UTF-16 code units, and checks that
// the elements cover the text in order: no gaps, no overlaps, nothing past
// the end, topic children inside their topic.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "TextUnits.h"
#include "foundation/AccountRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "richtext/MessageRecordLexerDelegate.h"
#include "richtext/NRLexer.h"

namespace {

using nrfuzz::check;

// The account ids "a", "ab" and "abc" are prefixes of one another, and two wall names hold
// characters outside ASCII, so the lexer can meet both a shorter and a longer known name at the
// same place.
std::shared_ptr<MessageRecordLexerDelegate> makeDelegate() {
  auto accounts = std::make_shared<NRSimpleAccountDic::element_type>();
  for (const char* id : {"a", "ab", "abc", "x_1", "h"}) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId(id);
    a->setNickName(std::string("nick-") + id);
    (*accounts)[id] = a;
  }
  auto walls = std::make_shared<NRWallDic::element_type>();
  for (const char* name : {"a", "ab", "w/微笑", "墙"}) (*walls)[name] = std::make_shared<NRDataWall>();
  return MessageRecordLexerDelegate::initWithSimpleAccountDic(accounts, walls);
}

// Child positions count in the source text, not from the topic's start. An absent list passes, an
// empty one does not, and the index 0 access below relies on that. A wall topic starts with a
// zero-length image, followed by one wall topic child over the whole range or by pieces that leave
// out the '#' at each end. For a topic at 10 of length 6 the pieces run from 11 to 15.
void checkChildren(const NRElement& topic) {
  const auto& children = topic.childList();
  if (!children) return;
  check(!children->empty(), "child list present but empty");
  const std::int32_t begin = topic.textInSrcIndex();
  const std::int32_t end = begin + topic.textDataLen();
  std::size_t first = 0;
  if (topic.type() == NRElementTypeWallTopic) {
    const auto& sign = (*children)[0];
    check(sign->type() == NRElementTypeImage && sign->textDataLen() == 0, "wall topic without its sign");
    first = 1;
    if (children->size() == 2 && (*children)[1]->type() == NRElementTypeWallTopic) {
      check((*children)[1]->textInSrcIndex() == begin && (*children)[1]->textDataLen() == topic.textDataLen(),
            "plain wall topic child range");
      return;
    }
    // A complex wall topic has lost its two '#'.
    std::int32_t pos = begin + 1;
    for (std::size_t i = first; i < children->size(); ++i) {
      const auto& c = (*children)[i];
      check(c->textInSrcIndex() == pos && c->textDataLen() >= 0, "wall topic children out of order");
      pos += c->textDataLen();
    }
    check(pos == end - 1, "wall topic children do not reach the closing '#'");
    return;
  }
  // Other topics keep their whole range: at 4 with length 5, children of 2 and 3 units move pos to
  // 6 and then to 9, the end.
  std::int32_t pos = begin;
  for (const auto& c : *children) {
    check(c->textInSrcIndex() == pos && c->textDataLen() >= 0, "topic children out of order");
    check(!c->childList(), "nested children");
    pos += c->textDataLen();
  }
  check(pos == end, "topic children do not cover the topic");
}

// The length is in UTF-16 units, as are the element positions. Since pos is the end of the element
// before, one equality catches both a gap and an overlap.
void checkResult(const std::shared_ptr<NRElementList>& result, std::size_t length) {
  check(result != nullptr, "no result for a non-empty text with a delegate");
  std::int64_t pos = 0;
  bool previousIsText = false;
  for (const auto& e : *result) {
    check(e->textInSrcIndex() == pos, "gap or overlap");
    check(e->textDataLen() > 0, "empty element at top level");
    check(e->text().has_value(), "element without text");
    bool isText = e->type() == NRElementTypeText;
    check(!(isText && previousIsText), "unmerged neighbouring text");
    previousIsText = isText;
    if (e->type() == NRElementTypeTopic || e->type() == NRElementTypeWallTopic) checkChildren(*e);
    pos += e->textDataLen();
  }
  check(pos == static_cast<std::int64_t>(length), "elements do not reach the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Runs once, on the first input, so the prefix is set before any text is lexed; later inputs
  // share the delegate.
  static const auto delegate = [] {
    NRLexer::setShortLinkPrefix("http://pl.example/");
    return makeDelegate();
  }();
  const std::string utf8(reinterpret_cast<const char*>(data), size);
  if (!utf8.empty()) checkResult(NRLexer::DoParseMsgText(utf8, delegate), richtext::utf8ToUtf16(utf8).size());

  // Two bytes make one unit, low byte first, and an odd last byte is dropped: 5 bytes give 2
  // units. Unpaired surrogates can occur, as 00 D8 gives 0xD800.
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  if (!units.empty()) checkResult(NRLexer::DoParseMsgText(std::u16string_view(units), delegate), units.size());
  return 0;
}
