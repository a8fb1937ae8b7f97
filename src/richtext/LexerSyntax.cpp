// The syntax pass: mentions are resolved through the delegate, emoticon
// tokens are cut at the first known code, and runs of tokens between two '#'
// become topics when they are short enough and not blank; neighbouring texts
// are joined as they come. Then the marking of complex topics.

#include "LexerPasses.h"
#include "richtext/NRLexer.h"
#include "richtext/NRLexerProtocol.h"

namespace richtext::lexer {
namespace {

class SyntaxPass {
 public:
  SyntaxPass(Scratch& scratch, std::u16string_view text, NRLexerProtocol* delegate)
      : s_(scratch), text_(text), delegate_(delegate) {}

  bool handle(std::int32_t token) {
    const std::int32_t type = s_.nodes[token].type;
    // Most tokens are plain text outside any topic.
    if (type == NRElementTypeText && !inTopic_) {
      emit(token);
      return true;
    }
    switch (type) {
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
  // Appends a top-level node, joined to the text before it when both are
  // text; empty nodes are dropped. A node's type and length are final when
  // it gets here.
  void emit(std::int32_t node) {
    const Node& e = s_.nodes[node];
    if (e.type == NRElementTypeText && !s_.result.empty()) {
      Node& last = s_.nodes[s_.result.back()];
      if (last.type == NRElementTypeText) {
        last.length += e.length;
        return;
      }
    }
    if (e.length > 0) s_.result.push_back(node);
  }

  std::int32_t newNode(std::int32_t type, std::int32_t index, std::int32_t length) {
    Node& node = s_.nodes.emplace_back();
    node.type = type;
    node.index = index;
    node.length = length;
    return static_cast<std::int32_t>(s_.nodes.size() - 1);
  }

  bool mention(std::int32_t token) {
    if (!delegate_) return false;
    const Node& node = s_.nodes[token];
    composedUtf8(text_, static_cast<std::size_t>(node.index) + 1, static_cast<std::size_t>(node.length) - 1, s_.utf8);
    std::optional<std::string> nickName = delegate_->getNikeNameByPelToId(s_.utf8);
    if (nickName) {
      s_.mentions.push_back(Mention{s_.utf8, std::move(*nickName)});
      s_.nodes[token].mention = static_cast<std::int32_t>(s_.mentions.size() - 1);
    } else {
      s_.nodes[token].type = NRElementTypeText;
    }
    add(token);
    return true;
  }

  bool emoticon(std::int32_t token) {
    if (!delegate_) return false;
    const std::int32_t start = s_.nodes[token].index;
    const std::int32_t length = s_.nodes[token].length;
    // Each candidate code is the token's first k units, widened to whole
    // composed characters. Where no widening can happen, the candidates are
    // prefixes of one conversion of the token.
    std::size_t ends[5] = {0, 0, 0, 0, 0};
    const bool prefixes = prefixCodes(static_cast<std::size_t>(start), static_cast<std::size_t>(length), ends);
    for (std::int32_t k = 2; k <= length; ++k) {
      const std::size_t to = static_cast<std::size_t>(start + k);
      std::string_view code;
      if (prefixes && (to == text_.size() || plainBoundary(text_, to))) {
        code = std::string_view(s_.code).substr(0, ends[k]);
      } else {
        composedUtf8(text_, static_cast<std::size_t>(start), static_cast<std::size_t>(k), s_.utf8);
        code = s_.utf8;
      }
      if (!delegate_->checkFaceIconByKey(code)) continue;
      add(newNode(NRElementTypeEmoticon, start, k));
      add(newNode(NRElementTypeText, start + k, length - k));
      return true;
    }
    s_.nodes[token].type = NRElementTypeText;
    add(token);
    return true;
  }

  // Converts the units [start, start + length) (at most four, no surrogate
  // halves, starting a composed character) into s_.code, with the byte end
  // of each unit in ends[1..length]. False when the token is not like that.
  bool prefixCodes(std::size_t start, std::size_t length, std::size_t ends[5]) {
    if (length > 4 || (start != 0 && !plainBoundary(text_, start))) return false;
    s_.code.resize(3 * length);
    char* const begin = s_.code.data();
    char* o = begin;
    for (std::size_t k = 0; k < length; ++k) {
      const char16_t c = text_[start + k];
      if (c < 0x80) {
        *o++ = static_cast<char>(c);
      } else if (c < 0x800) {
        o[0] = static_cast<char>(0xC0 | (c >> 6));
        o[1] = static_cast<char>(0x80 | (c & 0x3F));
        o += 2;
      } else if (c < 0xD800 || c > 0xDFFF) {
        o[0] = static_cast<char>(0xE0 | (c >> 12));
        o[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<char>(0x80 | (c & 0x3F));
        o += 3;
      } else {
        return false;
      }
      ends[k + 1] = static_cast<std::size_t>(o - begin);
    }
    s_.code.resize(static_cast<std::size_t>(o - begin));
    return true;
  }

  void topic(std::int32_t token) {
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

  void closeTopic(std::int32_t token, std::int32_t n) {
    const std::int32_t topic = newNode(NRElementTypeTopic, s_.nodes[s_.stack.front()].index, n + 1);
    const auto childBegin = static_cast<std::int32_t>(s_.children.size());
    bool allText = true;
    for (std::int32_t child : s_.stack) {
      Node& c = s_.nodes[child];
      if (c.type == NRElementTypeTopic) c.type = NRElementTypeText;
      if (c.type != NRElementTypeText) allText = false;
      s_.children.push_back(child);
    }
    s_.children.push_back(newNode(NRElementTypeText, s_.nodes[token].index, 1));
    if (allText) {
      s_.children.resize(static_cast<std::size_t>(childBegin));
    } else {
      Node& t = s_.nodes[topic];
      t.hasChildren = true;
      t.childBegin = childBegin;
      t.childCount = static_cast<std::int32_t>(s_.children.size()) - childBegin;
    }
    emit(topic);
    s_.stack.clear();
    inTopic_ = false;
    Node& closing = s_.nodes[token];
    closing.index += 1;
    closing.length -= 1;
  }

  void openTopic(std::int32_t token) {
    const std::int32_t length = s_.nodes[token].length;
    if (length <= 0) {
      emit(token);  // dropped: empty
      return;
    }
    if (length > 1) {
      emit(newNode(NRElementTypeText, s_.nodes[token].index, length - 1));
      Node& t = s_.nodes[token];
      t.index += length - 1;
      t.length = 1;
    }
    s_.stack.push_back(token);
    inTopic_ = true;
  }

  // Whether the source between the opening '#' and this token holds nothing
  // but white space and line breaks.
  bool isBlankInside(std::int32_t token) const {
    std::size_t from = static_cast<std::size_t>(s_.nodes[s_.stack.front()].index) + 1;
    std::size_t to = static_cast<std::size_t>(s_.nodes[token].index);
    for (std::size_t i = from; i < to && i < text_.size(); ++i) {
      if (!isWhiteSpaceOrNewline(text_[i])) return false;
    }
    return true;
  }

  std::int32_t stackLength() const {
    std::int64_t sum = 0;
    for (std::int32_t e : s_.stack) sum += s_.nodes[e].length;
    return static_cast<std::int32_t>(sum);
  }

  void add(std::int32_t node) {
    if (!inTopic_) {
      emit(node);
      return;
    }
    s_.stack.push_back(node);
    if (stackLength() > NRLexer::kMaxTopicUnits) flushTopicStack();
  }

  void flushTopicStack() {
    for (std::int32_t e : s_.stack) {
      Node& node = s_.nodes[e];
      if (node.type == NRElementTypeTopic) node.type = NRElementTypeText;
      emit(e);
    }
    s_.stack.clear();
    inTopic_ = false;
  }

  Scratch& s_;
  std::u16string_view text_;
  NRLexerProtocol* delegate_;
  bool inTopic_ = false;
};

}  // namespace

bool syntaxPass(Scratch& scratch, std::u16string_view text, NRLexerProtocol* delegate) {
  SyntaxPass pass(scratch, text, delegate);
  // Tokens are the nodes the split made; the pass appends nodes of its own.
  const auto tokenCount = static_cast<std::int32_t>(scratch.nodes.size());
  for (std::int32_t token = 0; token < tokenCount; ++token) {
    if (!pass.handle(token)) return false;
  }
  pass.finish();
  return true;
}

void markComplexTopics(Scratch& scratch) {
  // Every child range left in scratch.children belongs to a topic with
  // children, and every such topic is at the top level.
  for (std::int32_t child : scratch.children) {
    Node& node = scratch.nodes[static_cast<std::size_t>(child)];
    if (node.type == NRElementTypeText) node.type = NRElementTypeTopic;
  }
}

}  // namespace richtext::lexer
