#include "richtext/NRLexer.h"

#include <limits>
#include <mutex>

#include "LexerPasses.h"
#include "TextUnits.h"
#include "richtext/NRLexerProtocol.h"

NRLexerProtocol::~NRLexerProtocol() = default;

namespace {

std::mutex& prefixMutex() {
  static std::mutex m;
  return m;
}

std::string& prefixStorage() {
  static std::string prefix = "http://pelto.example/";
  return prefix;
}

}  // namespace

namespace richtext::lexer {

void mergeTextElements(NRElementList& elements) {
  NRElementList merged;
  merged.reserve(elements.size());
  for (auto& e : elements) {
    if (e->type() == NRElementTypeText && !merged.empty() && merged.back()->type() == NRElementTypeText) {
      merged.back()->setTextDataLen(merged.back()->textDataLen() + e->textDataLen());
    } else if (e->textDataLen() > 0) {
      merged.push_back(e);
    }
  }
  elements.swap(merged);
}

void markComplexTopics(const NRElementList& elements) {
  for (auto& e : elements) {
    if (e->type() != NRElementTypeTopic || !e->childList()) continue;
    for (auto& child : *e->childList()) {
      if (child->type() == NRElementTypeText) child->setType(NRElementTypeTopic);
    }
  }
}

namespace {

std::string sourceText(std::u16string_view text, const NRElement& e) {
  return composedSubstring(text, {static_cast<std::size_t>(e.textInSrcIndex()),
                                  static_cast<std::size_t>(e.textDataLen())});
}

void fillOne(const std::shared_ptr<NRElement>& e, std::u16string_view text) {
  if (e->type() != NRElementTypeMention) e->setText(sourceText(text, *e));
}

// A topic named after a wall becomes a wall topic led by the wall sign.
void checkTopicIsWall(const std::shared_ptr<NRElement>& topic, std::u16string_view text,
                      NRLexerProtocol* delegate) {
  if (!delegate || topic->textDataLen() < 2) return;
  std::string name = composedSubstring(text, {static_cast<std::size_t>(topic->textInSrcIndex()) + 1,
                                              static_cast<std::size_t>(topic->textDataLen()) - 2});
  std::shared_ptr<NRDataWall> wall = delegate->getNRDataWallByWallName(name);
  if (!wall) return;
  topic->setType(NRElementTypeWallTopic);
  topic->setWallInfo(std::move(wall));
  topic->setText(name);

  auto sign = NRLexer::createElementByType(NRElementTypeImage, 0, 0);
  sign->setText(std::string(NRLexer::kWallSignImageName));
  sign->setParent(topic);
  auto children = topic->childList();
  if (!children || children->empty()) {
    auto named = NRLexer::createElementByType(NRElementTypeWallTopic, topic->textInSrcIndex(), topic->textDataLen());
    named->setText(std::move(name));
    named->setParent(topic);
    topic->addChildItem(sign);
    topic->addChildItem(named);
    return;
  }
  NRElementList inner(children->begin() + 1, children->end() - (children->size() > 1 ? 1 : 0));
  topic->deleteAllChildItem();
  topic->addChildItem(sign);
  for (auto& child : inner) topic->addChildItem(child);
}

}  // namespace

void fillTexts(const NRElementList& elements, std::u16string_view text, NRLexerProtocol* delegate) {
  for (auto& e : elements) {
    fillOne(e, text);
    if (e->type() != NRElementTypeTopic) continue;
    if (e->childList()) {
      for (auto& child : *e->childList()) fillOne(child, text);
    }
    checkTopicIsWall(e, text, delegate);
  }
}

}  // namespace richtext::lexer

std::shared_ptr<NRElementList> NRLexer::DoParseMsgText(std::string_view msgText,
                                                       const std::shared_ptr<NRLexerProtocol>& delegate) {
  if (msgText.empty()) return nullptr;
  return DoParseMsgText(std::u16string_view(richtext::utf8ToUtf16(msgText)), delegate);
}

std::shared_ptr<NRElementList> NRLexer::DoParseMsgText(std::u16string_view msgText,
                                                       const std::shared_ptr<NRLexerProtocol>& delegate) {
  using namespace richtext::lexer;
  if (msgText.empty() || msgText.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return nullptr;
  }
  const std::u16string prefix = richtext::utf8ToUtf16(shortLinkPrefix());
  NRElementList tokens;
  tokenSplit(msgText, prefix, tokens);

  auto result = std::make_shared<NRElementList>();
  result->reserve(tokens.size());
  if (!syntaxPass(tokens, msgText, delegate.get(), *result)) return nullptr;
  tokens.clear();

  mergeTextElements(*result);
  markComplexTopics(*result);
  fillTexts(*result, msgText, delegate.get());
  return result;
}

std::shared_ptr<NRElement> NRLexer::createElementByType(std::int32_t type, std::int32_t index, std::int32_t length) {
  auto e = std::make_shared<NRElement>();
  e->setType(type);
  e->setTextInSrcIndex(index);
  e->setTextDataLen(length);
  e->setText(std::string());
  return e;
}

bool NRLexer::checkTheStringIsDomainEndString(std::u16string_view suffix) {
  if (suffix.size() == 2) return true;
  if (suffix.size() < 3 || suffix.size() > 4) return false;
  std::string lower;
  for (char16_t c : suffix) {
    if (c >= u'A' && c <= u'Z') c = c + (u'a' - u'A');
    if (c > 0x7F) return false;
    lower.push_back(static_cast<char>(c));
  }
  static const char* const kDomains[] = {"com", "org", "net",  "gov",  "mil",  "biz",
                                         "info", "name", "aero", "mobi", "jobs"};
  for (const char* d : kDomains) {
    if (lower == d) return true;
  }
  return false;
}

std::string NRLexer::shortLinkPrefix() {
  std::lock_guard<std::mutex> lock(prefixMutex());
  return prefixStorage();
}

void NRLexer::setShortLinkPrefix(std::string prefix) {
  std::lock_guard<std::mutex> lock(prefixMutex());
  prefixStorage() = std::move(prefix);
}
