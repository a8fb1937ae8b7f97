// The syntax pass: mentions are resolved through the delegate, emoticon
// tokens are cut at the first known code, and runs of tokens between two '#'
// become topics when they are short enough and not blank.

#include "LexerPasses.h"
#include "TextUnits.h"
#include "richtext/NRLexer.h"
#include "richtext/NRLexerProtocol.h"

namespace richtext::lexer {
namespace {

class SyntaxPass {
 public:
  SyntaxPass(std::u16string_view text, NRLexerProtocol* delegate, NRElementList& result)
      : text_(text), delegate_(delegate), result_(result) {}

  bool handle(const std::shared_ptr<NRElement>& token) {
    switch (token->type()) {
      case NRElementTypeMention:
        return mention(token);
      case NRElementTypeTopic:
        topic(token);
        return true;
      case NRElementTypeEmoticon:
        return emoticon(token);
      case NRElementTypeText:
      case NRElementTypeLink:
      case NRElementTypeImage:
        add(token);
        return true;
      default:
        return false;
    }
  }

  void finish() { flushTopicStack(); }

 private:
  std::string substring(std::size_t location, std::size_t length) const {
    return composedSubstring(text_, {location, length});
  }

  bool mention(const std::shared_ptr<NRElement>& token) {
    if (!delegate_) return false;
    std::string id = substring(token->textInSrcIndex() + 1, token->textDataLen() - 1);
    std::optional<std::string> nickName = delegate_->getNikeNameByPelToId(id);
    if (nickName) {
      token->setText(std::move(nickName));
      token->setPelToId(std::move(id));
    } else {
      token->setType(NRElementTypeText);
    }
    add(token);
    return true;
  }

  bool emoticon(const std::shared_ptr<NRElement>& token) {
    if (!delegate_) return false;
    const std::int32_t start = token->textInSrcIndex();
    const std::int32_t length = token->textDataLen();
    for (std::int32_t k = 2; k <= length; ++k) {
      std::string code = substring(start, k);
      if (!delegate_->checkFaceIconByKey(code)) continue;
      auto face = NRLexer::createElementByType(NRElementTypeEmoticon, start, k);
      face->setText(std::move(code));
      add(face);
      add(NRLexer::createElementByType(NRElementTypeText, start + k, length - k));
      return true;
    }
    token->setType(NRElementTypeText);
    add(token);
    return true;
  }

  void topic(const std::shared_ptr<NRElement>& token) {
    if (inTopic_) {
      const std::int32_t n = stackLength();
      if (n >= NRLexer::kMaxTopicUnits || isBlankInside(token)) {
        flushTopicStack();
      } else {
        closeTopic(token, n);
      }
    }
    if (!inTopic_) openTopic(token);
  }

  void closeTopic(const std::shared_ptr<NRElement>& token, std::int32_t n) {
    auto topic = NRLexer::createElementByType(NRElementTypeTopic, stack_.front()->textInSrcIndex(), n + 1);
    bool allText = true;
    for (auto& child : stack_) {
      if (child->type() == NRElementTypeTopic) child->setType(NRElementTypeText);
      if (child->type() != NRElementTypeText) allText = false;
      child->setParent(topic);
      topic->addChildItem(child);
    }
    auto closing = NRLexer::createElementByType(NRElementTypeText, token->textInSrcIndex(), 1);
    closing->setParent(topic);
    topic->addChildItem(closing);
    if (allText) topic->deleteAllChildItem();
    result_.push_back(topic);
    stack_.clear();
    inTopic_ = false;
    token->setTextInSrcIndex(token->textInSrcIndex() + 1);
    token->setTextDataLen(token->textDataLen() - 1);
  }

  void openTopic(const std::shared_ptr<NRElement>& token) {
    const std::int32_t length = token->textDataLen();
    if (length <= 0) {
      result_.push_back(token);  // dropped by the merge
      return;
    }
    if (length > 1) {
      result_.push_back(NRLexer::createElementByType(NRElementTypeText, token->textInSrcIndex(), length - 1));
      token->setTextInSrcIndex(token->textInSrcIndex() + length - 1);
      token->setTextDataLen(1);
    }
    stack_.push_back(token);
    inTopic_ = true;
  }

  // Whether the source between the opening '#' and this token holds nothing
  // but white space and line breaks.
  bool isBlankInside(const std::shared_ptr<NRElement>& token) const {
    std::size_t from = static_cast<std::size_t>(stack_.front()->textInSrcIndex()) + 1;
    std::size_t to = static_cast<std::size_t>(token->textInSrcIndex());
    for (std::size_t i = from; i < to && i < text_.size(); ++i) {
      if (!isWhiteSpaceOrNewline(text_[i])) return false;
    }
    return true;
  }

  std::int32_t stackLength() const {
    std::int64_t sum = 0;
    for (auto& e : stack_) sum += e->textDataLen();
    return static_cast<std::int32_t>(sum);
  }

  void add(const std::shared_ptr<NRElement>& element) {
    if (!inTopic_) {
      result_.push_back(element);
      return;
    }
    stack_.push_back(element);
    if (stackLength() > NRLexer::kMaxTopicUnits) flushTopicStack();
  }

  void flushTopicStack() {
    for (auto& e : stack_) {
      if (e->type() == NRElementTypeTopic) e->setType(NRElementTypeText);
      result_.push_back(e);
    }
    stack_.clear();
    inTopic_ = false;
  }

  std::u16string_view text_;
  NRLexerProtocol* delegate_;
  NRElementList& result_;
  NRElementList stack_;
  bool inTopic_ = false;
};

}  // namespace

bool syntaxPass(const NRElementList& tokens, std::u16string_view text, NRLexerProtocol* delegate,
                NRElementList& result) {
  SyntaxPass pass(text, delegate, result);
  for (auto& token : tokens) {
    if (!pass.handle(token)) return false;
  }
  pass.finish();
  return true;
}

}  // namespace richtext::lexer
