#pragma once
// The passes of the message-text lexer, in the order they run: token split,
// syntax (which joins neighbouring texts), complex-topic marking, runs. They
// work on plain nodes in one scratch area; what is kept of a message is its
// runs (plain values), and the elements the caller sees are made from the
// runs, in one block per message, at once or when first asked for.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/NRElement.h"

class NRDataWall;
class NRLexerProtocol;

namespace richtext::lexer {

// Character classes; only ASCII characters are ever special.
bool isAlpha(char16_t c);
bool isNumber(char16_t c);
bool isSpecialToken(char16_t c);     // '#', '/', '@', 'H', 'h'
bool isUserNameChar(char16_t c);     // letter, digit, '-', '_'
bool isMailHeadChar(char16_t c);     // letter, digit, '-', '.', '_'
bool isDomainHeadChar(char16_t c);   // letter, digit, '-'
bool isWhiteSpaceOrNewline(char16_t c);

// One lexed piece: a token of the split, or an element the syntax pass made.
struct Node {
  std::int32_t type = NRElementTypeText;
  std::int32_t index = 0;
  std::int32_t length = 0;
  // A resolved mention: its slot in Scratch::mentions.
  std::int32_t mention = -1;
  // A closed topic with children: their node numbers are
  // Scratch::children[childBegin, childBegin + childCount).
  bool hasChildren = false;
  std::int32_t childBegin = 0;
  std::int32_t childCount = 0;
};

struct Mention {
  std::string id;
  std::string nickName;
};

// One kept piece of a lexed message, in the order of the elements: each
// top-level element, a topic's children right after it.
struct Run {
  static constexpr std::uint8_t kWall = 1;  // a topic named after a wall

  std::int32_t index = 0;
  std::int32_t length = 0;
  std::uint8_t type = 0;
  std::uint8_t flags = 0;
  std::uint16_t childCount = 0;  // a topic: how many child runs follow
};
static_assert(sizeof(Run) == 12);

// A run as a lexed text keeps it: the same in eight bytes, for the runs that
// fit (a length under 2^22 units, at most 31 children).
struct PackedRun {
  static constexpr std::uint32_t kMaxLength = (1u << 22) - 1;
  static constexpr std::uint32_t kMaxChildren = 31;

  static bool fits(const Run& run) {
    return run.length >= 0 && static_cast<std::uint32_t>(run.length) <= kMaxLength && run.type < 16 &&
           run.childCount <= kMaxChildren && run.flags <= 1;
  }
  static PackedRun pack(const Run& run) {
    return PackedRun{static_cast<std::uint32_t>(run.index),
                     static_cast<std::uint32_t>(run.length) | (std::uint32_t{run.type} << 22) |
                         (std::uint32_t{run.flags} << 26) | (std::uint32_t{run.childCount} << 27)};
  }
  Run unpack() const {
    Run run;
    run.index = static_cast<std::int32_t>(index);
    run.length = static_cast<std::int32_t>(bits & kMaxLength);
    run.type = static_cast<std::uint8_t>((bits >> 22) & 0xF);
    run.flags = static_cast<std::uint8_t>((bits >> 26) & 1);
    run.childCount = static_cast<std::uint16_t>(bits >> 27);
    return run;
  }

  std::uint32_t index;
  std::uint32_t bits;
};
static_assert(sizeof(PackedRun) == 8);

// The runs of one message and what the delegate answered for them, as the
// elements are made from them.
struct RunsView {
  const Run* runs = nullptr;          // either these
  const PackedRun* packedRuns = nullptr;  // or these
  std::size_t runCount = 0;
  std::size_t topCount = 0;      // top-level runs
  // The mentions, in order: either a list whose ids and nicknames are taken
  // (moved out), or their nicknames packed one after another, each led by
  // its length in bytes (seven bits a byte, low bits first, the top bit set
  // on all but the last), the ids then cut from the text.
  Mention* mentionList = nullptr;
  const char* packedNickNames = nullptr;
  const std::shared_ptr<NRDataWall>* walls = nullptr;  // one per wall topic, in order
};

// Everything one lexing call needs besides its result; kept per thread and
// reused, so that steady lexing allocates only what it hands out.
struct Scratch {
  std::vector<Node> nodes;
  std::vector<std::int32_t> result;    // top-level node numbers
  std::vector<std::int32_t> stack;     // open topic
  std::vector<std::int32_t> children;  // child ranges of topics
  std::vector<Mention> mentions;         // resolved mentions
  std::vector<Mention> orderedMentions;
  // The runs of the message (see runsPass).
  std::vector<Run> runs;
  std::size_t topCount = 0;
  std::vector<std::shared_ptr<NRDataWall>> walls;
  std::string utf8;                    // a piece of the source as UTF-8
  std::string code;                    // an emoticon candidate as UTF-8
  std::unique_ptr<char16_t[]> text16;  // the text being lexed, from UTF-8
  std::size_t text16Capacity = 0;
  std::u16string prefix;               // the short-link prefix in UTF-16
  std::uint64_t prefixGeneration = 0;  // which setting of the prefix it is

  void clear();
};

// Whether a composed sequence surely begins at unit `i` (0 < i < size): the
// unit is no mark, selector, modifier or surrogate half, and no joiner comes
// before it. When this says no, composedRange decides.
inline bool plainBoundary(std::u16string_view text, std::size_t i) {
  const char16_t c = text[i];
  const bool plain = c < 0x0300 || (c >= 0x3100 && c < 0xD800) || (c >= 0xE000 && c < 0xFE00);
  return plain && text[i - 1] != 0x200D;
}

// The UTF-8 form of a range of the text, widened to whole composed
// characters, written into `out`.
void composedUtf8(std::u16string_view text, std::size_t location, std::size_t length, std::string& out);

// One left-to-right scan that cuts the text into tokens (nodes of type text,
// link, mention, topic or emoticon) covering it without gaps.
void tokenSplit(std::u16string_view text, std::u16string_view linkPrefix, std::vector<Node>& tokens);

// Resolves mentions and emoticons, gathers topics; the top-level node numbers
// go to scratch.result, neighbouring texts joined and empty nodes dropped. False when a token cannot be handled (a mention or
// emoticon without a delegate, or an unknown type).
bool syntaxPass(Scratch& scratch, std::u16string_view text, NRLexerProtocol* delegate);

// Turns the text children of every top-level complex topic into topic type.
void markComplexTopics(Scratch& scratch);

// Keeps the top-level nodes as runs and asks the delegate which topics are
// walls (scratch.runs, topCount, walls).
void runsPass(Scratch& scratch, std::u16string_view text, NRLexerProtocol* delegate);

// The whole lexer: split, syntax, complex topics, runs. False where the text
// cannot be lexed (see syntaxPass).
bool lexToRuns(Scratch& scratch, std::u16string_view text, NRLexerProtocol* delegate);

// The runs in the scratch area; making elements from them takes its mentions.
RunsView runsOf(Scratch& scratch);

// Appends the elements made from `runs` over `text` (the text they were
// lexed from) to `out`.
void makeElements(Scratch& scratch, std::u16string_view text, const RunsView& runs, NRElementList& out);

// UTF-8 to UTF-16 as utf8ToUtf16 does it, into the scratch area's buffer.
std::u16string_view toUtf16(std::string_view text, Scratch& scratch);

// This thread's scratch area, or a fresh one while the thread's own is in
// use (a delegate that lexes from inside a lexing call).
class ScratchLease {
 public:
  ScratchLease();
  ~ScratchLease();
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  Scratch& get() { return *scratch_; }

 private:
  std::unique_ptr<Scratch> own_;
  Scratch* scratch_;
};

}  // namespace richtext::lexer
