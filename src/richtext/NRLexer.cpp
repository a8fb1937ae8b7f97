/*
 * Turns a message into a list of NRElement objects. DoParseMsgText borrows a Scratch through
 * ScratchLease, and lexNodes runs the token, syntax and topic passes that leave nodes there.
 * Materializer then builds the elements, through NodeSource straight from the nodes or through
 * RunSource from the flat runs that lexToRuns leaves. Top-level elements live in one ElementBlock
 * with a copy of the text, so they do not depend on the scratch area or the caller's buffer. The
 * short link prefix is shared between threads: a mutex guards it and a counter shows a Scratch
 * that its converted copy is stale.
 */
#include "richtext/NRLexer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "LexerPasses.h"
#include "TextUnits.h"
#include "TrailingAllocator.h"
#include "richtext/NRLexerProtocol.h"

NRLexerProtocol::~NRLexerProtocol() = default;

namespace {

std::mutex& prefixMutex() {
  static std::mutex m;
  return m;
}

// Read and written with prefixMutex held; the reference must not be used after the lock is
// released.
std::string& prefixStorage() {
  static std::string prefix = "http://pelto.example/";
  return prefix;
}

// Counts changes of the prefix, so that a lexing thread converts it again
// only after one.
std::atomic<std::uint64_t> prefixGeneration{1};

}  // namespace

namespace richtext::lexer {

// text16 and prefix are left alone: lexNodes calls this after toUtf16 has run, when the text to be
// lexed may lie in text16.
void Scratch::clear() {
  nodes.clear();
  result.clear();
  stack.clear();
  children.clear();
  mentions.clear();
  runs.clear();
  topCount = 0;
  walls.clear();
}


void composedUtf8(std::u16string_view text, std::size_t location, std::size_t length, std::string& out) {
  const std::size_t n = text.size();
  const std::size_t start = location < n ? location : n;
  // Comparing length with n - start avoids the overflow that start + length could have. With 10
  // units, location 8 and length 5 give start 8 and end 10.
  const std::size_t end = length < n - start ? start + length : n;
  UnitRange r{start, end - start};
  // When both ends are plain boundaries the range stands as it is; otherwise composedRange adjusts
  // it to whole composed sequences. An empty range needs neither.
  if (start != end && !((start == 0 || plainBoundary(text, start)) && (end == n || plainBoundary(text, end)))) {
    r = composedRange(text, {location, length});
  }
  const std::u16string_view part = text.substr(r.location, r.length);
  // At most three bytes a unit (a surrogate pair is four bytes for two).
  out.resize(part.size() * 3);
  char* const begin = out.data();
  char* o = begin;
  for (std::size_t i = 0; i < part.size();) {
    const char16_t c = part[i];
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
      ++i;
    } else if (c < 0x800) {
      o[0] = static_cast<char>(0xC0 | (c >> 6));
      o[1] = static_cast<char>(0x80 | (c & 0x3F));
      o += 2;
      ++i;
    } else if (c < 0xD800 || c > 0xDFFF) {
      o[0] = static_cast<char>(0xE0 | (c >> 12));
      o[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      o[2] = static_cast<char>(0x80 | (c & 0x3F));
      o += 3;
      ++i;
    } else {
      std::string piece;
      // The decoder moves i forward itself, so no step follows here.
      pf::core::appendUtf8(piece, pf::core::decodeUtf16(part, i));
      std::memcpy(o, piece.data(), piece.size());
      o += piece.size();
    }
  }
  out.resize(static_cast<std::size_t>(o - begin));
}

// The lexer's access to the private state of the elements it makes.
struct ElementAccess {
  static void init(NRElement& e, const Run& run, std::int32_t type) {
    e.type_ = type;
    e.textInSrcIndex_ = run.index;
    e.textDataLen_ = run.length;
  }
  // The text is cut from `source` on first read.
  static void setPendingText(NRElement& e, const std::u16string_view* source) {
    // The slot holds either a string or a source pointer, so a live string must be destroyed
    // before the pointer overwrites it. Relaxed order is enough, as the element has not been
    // handed out yet.
    if (e.textState_.load(std::memory_order_relaxed) == NRElement::kTextReady) std::destroy_at(&e.slot_.text);
    e.slot_.source = source;
    e.textState_.store(NRElement::kTextPending, std::memory_order_relaxed);
  }
};

namespace {

// One lexed message: its text and its top-level elements, in one block that
// every element handed out keeps alive (one allocation per message). Topic
// children are elements of their own (they keep no block alive and need no
// source).
class ElementBlock {
 public:
  // The elements, then the text, in `region` (room for both, aligned for
  // elements).
  ElementBlock(std::byte* region, std::u16string_view text, std::size_t count) : region_(region), count_(count) {
    // The text starts right behind the last element; the static_assert in make keeps that address
    // aligned for char16_t.
    auto* chars = reinterpret_cast<char16_t*>(region_ + count * sizeof(NRElement));
    std::char_traits<char16_t>::copy(chars, text.data(), text.size());
    source_ = std::u16string_view(chars, text.size());
    // Default-initialised, not value-initialised: every field has its own
    // initialiser, and zeroing the whole element first costs more than the
    // rest of making it.
    auto* elements = reinterpret_cast<NRElement*>(region_);
    for (std::size_t i = 0; i < count; ++i) new (elements + i) NRElement;
  }
  ~ElementBlock() {
    // The elements were made by placement new in raw room, so they must be destroyed by hand; the
    // room goes with the shared allocation.
    NRElement* elements = element(0);
    // Every element here is an NRElement itself: no virtual call needed.
    for (std::size_t i = 0; i < count_; ++i) elements[i].NRElement::~NRElement();
  }
  ElementBlock(const ElementBlock&) = delete;
  ElementBlock& operator=(const ElementBlock&) = delete;

  static std::shared_ptr<ElementBlock> make(std::u16string_view text, std::size_t count) {
    static_assert(sizeof(NRElement) % alignof(char16_t) == 0);
    std::byte* region = nullptr;
    // The added alignof(NRElement) pays for the bytes that aligned may skip at the start.
    const std::size_t extra = alignof(NRElement) + count * sizeof(NRElement) + text.size() * sizeof(char16_t);
    TrailingAllocator<ElementBlock> allocator(extra, &region);
    // The allocator runs before the block is made, so `region` is set when
    // the constructor reads it.
    return std::allocate_shared<ElementBlock>(allocator, Deferred{&region}, text, count);
  }

  // Where the allocator will have put the room, read when the block is made.
  struct Deferred {
    std::byte** region;
  };
  ElementBlock(Deferred deferred, std::u16string_view text, std::size_t count)
      : ElementBlock(aligned(*deferred.region), text, count) {}

  NRElement* element(std::size_t i) { return std::launder(reinterpret_cast<NRElement*>(region_)) + i; }
  const std::u16string_view* source() const { return &source_; }

 private:
  static std::byte* aligned(std::byte* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t mask = alignof(NRElement) - 1;
    // With an alignment of 8, an address ending in 3 moves on by 5, and an aligned one by (8 - 0)
    // & 7 = 0. The mask works because alignments are powers of two.
    return p + ((alignof(NRElement) - (address & mask)) & mask);
  }

  std::byte* region_ = nullptr;
  std::size_t count_ = 0;
  std::u16string_view source_;
};

Scratch& threadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

thread_local bool scratchInUse = false;

}  // namespace

// Lexing can nest on one thread, for example when a delegate lexes while it is asked for a wall.
// The inner lease then gets a Scratch of its own, as sharing would overwrite the outer one's nodes
// and text.
ScratchLease::ScratchLease() {
  if (scratchInUse) {
    own_ = std::make_unique<Scratch>();
    scratch_ = own_.get();
  } else {
    scratchInUse = true;
    scratch_ = &threadScratch();
  }
}

ScratchLease::~ScratchLease() {
  // A lease with its own Scratch must leave the flag set, because the outer lease still holds the
  // thread's one. The flag is thread_local, so a lease has to end on the thread it began on.
  if (!own_) scratchInUse = false;
}

// Well formed one-, two- and three-byte sequences are decoded here; anything
// else (four bytes, malformed input) goes through the platform decoder.
std::u16string_view toUtf16(std::string_view text, Scratch& scratch) {
  // The returned view points into text16, so the next call on the same scratch may overwrite or
  // free what it shows.
  if (scratch.text16Capacity < text.size()) {  // never more units than bytes
    scratch.text16 = std::make_unique<char16_t[]>(text.size());
    scratch.text16Capacity = text.size();
  }
  char16_t* const begin = scratch.text16.get();
  char16_t* o = begin;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      // A run of ASCII, eight bytes at once while it lasts.
      while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
        for (int k = 0; k < 8; ++k) o[k] = p[i + k];
        o += 8;
        i += 8;
      }
      while (i < n && p[i] < 0x80) *o++ = p[i++];
      if (i >= n) break;
    }
    // A run of three-byte characters (leads E1 to EF but ED, which any two
    // continuation bytes complete), two at once from eight bytes, then one
    // from four.
    if constexpr (std::endian::native == std::endian::little) {
      // Two characters take six bytes but the load reads eight, hence the bound; the last two
      // bytes are ignored and read again.
      while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const auto lead0 = static_cast<std::uint32_t>(word & 0xFFu);
        const auto lead1 = static_cast<std::uint32_t>((word >> 24) & 0xFFu);
        // The mask checks both lead nibbles and the four continuation marks in one comparison. E0
        // could begin an overlong form and ED a surrogate, so those leads are left to the checked
        // path below.
        if ((word & 0xC0C0F0C0C0F0ull) != 0x8080E08080E0ull || lead0 == 0xE0u || lead0 == 0xEDu || lead1 == 0xE0u ||
            lead1 == 0xEDu) {
          break;
        }
        // E4 BD A0 gives 0x4000 | 0x0F40 | 0x0020 = 0x4F60. The shifts rely on the first byte
        // being the lowest, as it is in little-endian order.
        o[0] = static_cast<char16_t>(((lead0 & 0x0Fu) << 12) | (((word >> 8) & 0x3Fu) << 6) | ((word >> 16) & 0x3Fu));
        o[1] = static_cast<char16_t>(((lead1 & 0x0Fu) << 12) | (((word >> 32) & 0x3Fu) << 6) | ((word >> 40) & 0x3Fu));
        o += 2;
        i += 6;
      }
      while (i + 4 <= n) {
        std::uint32_t word;
        std::memcpy(&word, p + i, 4);
        const std::uint32_t lead = word & 0xFFu;
        if ((word & 0x00C0C0F0u) != 0x008080E0u || lead == 0xE0u || lead == 0xEDu) break;
        *o++ = static_cast<char16_t>(((lead & 0x0Fu) << 12) | (((word >> 8) & 0x3Fu) << 6) | ((word >> 16) & 0x3Fu));
        i += 3;
      }
      if (i >= n) break;
    }
    // The last run may have stopped at ASCII again. Two-byte leads are taken from C2 on, because
    // C0 and C1 could begin nothing but overlong forms.
    const unsigned char b0 = p[i];
    if (b0 < 0x80) {
      *o++ = b0;
      ++i;
      continue;
    }
    if ((b0 & 0xF0) == 0xE0 && i + 2 < n) {
      const unsigned b1 = p[i + 1];
      const unsigned b2 = p[i + 2];
      const unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
      // Continuation bytes, no overlong form, no surrogate.
      if (((b1 & 0xC0u) == 0x80u) & ((b2 & 0xC0u) == 0x80u) & (cp >= 0x800u) & ((cp < 0xD800u) | (cp > 0xDFFFu))) {
        *o++ = static_cast<char16_t>(cp);
        i += 3;
        continue;
      }
    } else if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      *o++ = static_cast<char16_t>(((b0 & 0x1F) << 6) | (p[i + 1] & 0x3F));
      i += 2;
      continue;
    }
    // The decoder moves i past what it read. A code point above the 16-bit range becomes a
    // surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
    char32_t cp = pf::core::decodeUtf8(text, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
  }
  return std::u16string_view(begin, static_cast<std::size_t>(o - begin));
}

namespace {

// Where the elements come from: the lexer's nodes, at once.
class NodeSource {
 public:
  NodeSource(Scratch& scratch, NRLexerProtocol* delegate) : s_(scratch), delegate_(delegate) {}

  std::size_t topCount() const { return s_.result.size(); }
  Run top(std::size_t i) { return take(s_.nodes[static_cast<std::size_t>(s_.result[i])]); }
  std::size_t childCount() const { return current_->hasChildren ? static_cast<std::size_t>(current_->childCount) : 0; }
  Run child(std::size_t c) {
    // take makes the child current, so the topic is put back afterwards for the next child and the
    // count. mention_ stays the child's, which mention needs.
    const Node& topic = *current_;
    const Run run = take(s_.nodes[static_cast<std::size_t>(s_.children[static_cast<std::size_t>(topic.childBegin) + c])]);
    current_ = &topic;
    return run;
  }
  // The mention of the run just taken.
  void mention(NRElement& e, const Run&, std::u16string_view) {
    Mention& m = s_.mentions[static_cast<std::size_t>(mention_)];
    e.setText(std::move(m.nickName));
    e.setPelToId(std::move(m.id));
  }
  // The wall of the topic run last taken at the top level, its name left in
  // the scratch area's UTF-8 text.
  std::shared_ptr<NRDataWall> wall(const Run& run, std::u16string_view source) {
    // The name is the topic without its first and last unit: index 10 and length 4 give units 11
    // and 12. A run under two units has no such pair to strip.
    if (!delegate_ || run.length < 2) return nullptr;
    composedUtf8(source, static_cast<std::size_t>(run.index) + 1, static_cast<std::size_t>(run.length) - 2, s_.utf8);
    return delegate_->getNRDataWallByWallName(s_.utf8);
  }

 private:
  Run take(const Node& node) {
    current_ = &node;
    mention_ = node.mention;
    Run run;
    run.index = node.index;
    run.length = node.length;
    run.type = static_cast<std::uint8_t>(node.type);
    return run;
  }

  Scratch& s_;
  NRLexerProtocol* delegate_;
  const Node* current_ = nullptr;
  std::int32_t mention_ = -1;
};

// Where the elements come from: kept runs, one after another.
class RunSource {
 public:
  // Runs lie in reading order, a topic followed by its children, and the index arguments of top
  // and child are ignored. Callers must therefore take a topic, then its children, before the next
  // top-level run.
  RunSource(Scratch& scratch, const RunsView& runs) : s_(scratch), v_(runs), nickNames_(runs.packedNickNames) {}

  std::size_t topCount() const { return v_.topCount; }
  Run top(std::size_t) { return next(); }
  std::size_t childCount() const { return std::min<std::size_t>(childCount_, v_.runCount - r_); }
  Run child(std::size_t) {
    // next replaces childCount_ with the child's own count, so the topic's is kept across the
    // call.
    const std::size_t left = childCount_;
    const Run run = next();
    childCount_ = left;
    return run;
  }
  void mention(NRElement& e, const Run& run, std::u16string_view source) {
    // Mentions come either as ready objects or as packed nick names; in the second form the id is
    // the source text after the run's first unit.
    if (v_.mentionList) {
      Mention& m = v_.mentionList[mention_++];
      e.setText(std::move(m.nickName));
      e.setPelToId(std::move(m.id));
      return;
    }
    e.setText(nextNickName());
    composedUtf8(source, static_cast<std::size_t>(run.index) + 1, static_cast<std::size_t>(run.length) - 1, s_.utf8);
    e.setPelToId(s_.utf8);
  }
  std::shared_ptr<NRDataWall> wall(const Run& run, std::u16string_view source) {
    // walls holds entries for flagged runs alone, so wall_ must not move on without the flag. The
    // name goes to utf8 because makeWallTopic reads it there.
    if (!(run.flags & Run::kWall)) return nullptr;
    composedUtf8(source, static_cast<std::size_t>(run.index) + 1, static_cast<std::size_t>(run.length) - 2, s_.utf8);
    return v_.walls[wall_++];
  }

 private:
  Run next() {
    if (r_ >= v_.runCount) return Run{};  // not reached: the runs are whole
    const Run run = v_.runs ? v_.runs[r_] : v_.packedRuns[r_].unpack();
    ++r_;
    childCount_ = run.childCount;
    return run;
  }

  std::string nextNickName() {
    // The length is stored seven bits a byte, lowest first, with the top bit set while more
    // follow: 82 01 is 2 + (1 << 7) = 130.
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(*nickNames_++);
      length |= static_cast<std::size_t>(byte & 0x7Fu) << shift;
      if (!(byte & 0x80u)) break;
    }
    std::string name(nickNames_, length);
    nickNames_ += length;
    return name;
  }

  Scratch& s_;
  const RunsView& v_;
  const char* nickNames_;
  std::size_t r_ = 0;
  std::size_t childCount_ = 0;
  std::size_t mention_ = 0;
  std::size_t wall_ = 0;
};

template <class Source>
class Materializer {
 public:
  Materializer(Scratch& scratch, Source& from) : s_(scratch), from_(from) {}

  void run(std::u16string_view text, NRElementList& out) {
    const std::size_t count = from_.topCount();
    auto block = ElementBlock::make(text, count);
    const std::u16string_view source = *block->source();
    for (std::size_t i = 0; i < count; ++i) {
      const Run run = from_.top(i);
      NRElement& e = *block->element(i);
      ElementAccess::init(e, run, run.type);
      if (run.type == NRElementTypeMention) {
        from_.mention(e, run, source);
      } else {
        ElementAccess::setPendingText(e, block->source());
      }
      out.emplace_back(block, &e);
      if (run.type == NRElementTypeTopic) {
        // Read once before the loop: RunSource bounds its count by the runs left, which shrink as
        // children are taken. With three children at the very end, asking again after two would
        // give 1 and lose the third.
        const std::size_t children = from_.childCount();
        for (std::size_t c = 0; c < children; ++c) {
          auto child = newChild(from_.child(c), source);
          child->setParent(out.back());
          out.back()->addChildItem(std::move(child));
        }
        // Comes after the children: makeWallTopic rearranges them, and a mention child may
        // overwrite s_.utf8, where wall leaves the name.
        if (std::shared_ptr<NRDataWall> wall = from_.wall(run, source)) makeWallTopic(out.back(), run, std::move(wall));
      }
    }
  }

 private:
  std::shared_ptr<NRElement> newChild(const Run& run, std::u16string_view source) {
    auto child = std::make_shared<NRElement>();
    ElementAccess::init(*child, run, run.type);
    if (run.type == NRElementTypeMention) {
      from_.mention(*child, run, source);
    } else {
      // Cut at once, since a child holds no block whose text could be read later.
      child->setText(composedSubstring(source, {static_cast<std::size_t>(run.index),
                                                static_cast<std::size_t>(run.length)}));
    }
    return child;
  }

  // A topic named after a wall (its name in s_.utf8) becomes a wall topic led
  // by the wall sign.
  void makeWallTopic(const std::shared_ptr<NRElement>& topic, const Run& run, std::shared_ptr<NRDataWall> wall) {
    topic->setType(NRElementTypeWallTopic);
    topic->setWallInfo(std::move(wall));
    topic->setText(s_.utf8);

    auto sign = NRLexer::createElementByType(NRElementTypeImage, 0, 0);
    sign->setText(std::string(NRLexer::kWallSignImageName));
    sign->setParent(topic);
    auto children = topic->childList();
    if (!children || children->empty()) {
      auto named = NRLexer::createElementByType(NRElementTypeWallTopic, run.index, run.length);
      named->setText(s_.utf8);
      named->setParent(topic);
      topic->addChildItem(std::move(sign));
      topic->addChildItem(std::move(named));
      return;
    }
    // Copied out before the list is emptied. The first child and, when there are several, the last
    // are left out: A, B, C, D becomes sign, B, C, while A alone becomes just the sign.
    NRElementList inner(children->begin() + 1, children->end() - (children->size() > 1 ? 1 : 0));
    topic->deleteAllChildItem();
    topic->addChildItem(std::move(sign));
    for (auto& child : inner) topic->addChildItem(std::move(child));
  }

  Scratch& s_;
  Source& from_;
};

}  // namespace

// Flattens the nodes into s.runs, a topic directly followed by its children, and puts mentions and
// walls in the same order, so that RunSource can read all three front to back.
void runsPass(Scratch& s, std::u16string_view text, NRLexerProtocol* delegate) {
  s.runs.clear();
  s.walls.clear();
  s.topCount = s.result.size();
  // The mentions, moved into the order of the runs.
  std::vector<Mention>& ordered = s.orderedMentions;
  ordered.clear();
  auto keep = [&s, &ordered](const Node& node) {
    Run run;
    run.index = node.index;
    run.length = node.length;
    run.type = static_cast<std::uint8_t>(node.type);
    if (node.type == NRElementTypeMention) {
      ordered.push_back(std::move(s.mentions[static_cast<std::size_t>(node.mention)]));
    }
    s.runs.push_back(run);
  };
  for (std::int32_t top : s.result) {
    const Node& node = s.nodes[static_cast<std::size_t>(top)];
    keep(node);
    if (node.type != NRElementTypeTopic) continue;
    // An index rather than a reference, because keep may make s.runs reallocate.
    const std::size_t at = s.runs.size() - 1;
    if (node.hasChildren) {
      s.runs[at].childCount = static_cast<std::uint16_t>(node.childCount);
      for (std::int32_t i = 0; i < node.childCount; ++i) {
        keep(s.nodes[static_cast<std::size_t>(s.children[static_cast<std::size_t>(node.childBegin + i)])]);
      }
    }
    if (!delegate || node.length < 2) continue;
    composedUtf8(text, static_cast<std::size_t>(node.index) + 1, static_cast<std::size_t>(node.length) - 2, s.utf8);
    if (std::shared_ptr<NRDataWall> wall = delegate->getNRDataWallByWallName(s.utf8)) {
      s.runs[at].flags |= Run::kWall;
      s.walls.push_back(std::move(wall));
    }
  }
  // From here node.mention no longer indexes s.mentions, so NodeSource cannot follow this pass on
  // the same scratch.
  s.mentions.swap(ordered);
}

namespace {

bool lexNodes(Scratch& scratch, std::u16string_view text, NRLexerProtocol* delegate) {
  // Loaded before the lock is taken: if the prefix changes in between, the new text is stamped
  // with the old count, which costs one more conversion next time but cannot leave a stale prefix
  // in use.
  const std::uint64_t generation = prefixGeneration.load(std::memory_order_acquire);
  if (scratch.prefixGeneration != generation) {
    std::lock_guard<std::mutex> lock(prefixMutex());
    scratch.prefix = richtext::utf8ToUtf16(prefixStorage());
    scratch.prefixGeneration = generation;
  }
  scratch.clear();
  tokenSplit(text, scratch.prefix, scratch.nodes);
  if (!syntaxPass(scratch, text, delegate)) return false;
  markComplexTopics(scratch);
  return true;
}

}  // namespace

bool lexToRuns(Scratch& scratch, std::u16string_view text, NRLexerProtocol* delegate) {
  if (!lexNodes(scratch, text, delegate)) return false;
  runsPass(scratch, text, delegate);
  return true;
}

// The view points into the scratch, so it lasts until that is cleared or lexed into again.
// makeElements moves the mentions out, so it can use such a view once.
RunsView runsOf(Scratch& scratch) {
  RunsView v;
  v.runs = scratch.runs.data();
  v.runCount = scratch.runs.size();
  v.topCount = scratch.topCount;
  v.mentionList = scratch.mentions.data();
  v.walls = scratch.walls.data();
  return v;
}

// text must be the one the runs were made from, since their indexes refer to it.
void makeElements(Scratch& scratch, std::u16string_view text, const RunsView& runs, NRElementList& out) {
  RunSource from(scratch, runs);
  Materializer<RunSource>(scratch, from).run(text, out);
}

namespace {

// Lexes and makes the elements at once, from the nodes (no runs kept).
std::shared_ptr<NRElementList> lex(Scratch& scratch, std::u16string_view text, NRLexerProtocol* delegate) {
  if (!lexNodes(scratch, text, delegate)) return nullptr;
  auto list = std::make_shared<NRElementList>();
  list->reserve(scratch.result.size());
  NodeSource from(scratch, delegate);
  Materializer<NodeSource>(scratch, from).run(text, *list);
  return list;
}

}  // namespace
}  // namespace richtext::lexer

std::shared_ptr<NRElementList> NRLexer::DoParseMsgText(std::string_view msgText,
                                                       const std::shared_ptr<NRLexerProtocol>& delegate) {
  using namespace richtext::lexer;
  if (msgText.empty()) return nullptr;
  // Must outlive text, which lies in the leased scratch.
  ScratchLease lease;
  Scratch& scratch = lease.get();
  const std::u16string_view text = toUtf16(msgText, scratch);
  // Elements hold their place in the text as 32-bit signed numbers, so a longer text could not be
  // addressed.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return nullptr;
  return lex(scratch, text, delegate.get());
}

std::shared_ptr<NRElementList> NRLexer::DoParseMsgText(std::u16string_view msgText,
                                                       const std::shared_ptr<NRLexerProtocol>& delegate) {
  if (msgText.empty() || msgText.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return nullptr;
  }
  richtext::lexer::ScratchLease lease;
  return richtext::lexer::lex(lease.get(), msgText, delegate.get());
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
  // Two units pass without a look at the list: "cn" is accepted, "COM" matches after lowering and
  // "html" is refused.
  if (suffix.size() == 2) return true;
  if (suffix.size() < 3 || suffix.size() > 4) return false;
  char lower[4];
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char16_t c = suffix[i];
    if (c >= u'A' && c <= u'Z') c = c + (u'a' - u'A');
    if (c > 0x7F) return false;
    lower[i] = static_cast<char>(c);
  }
  const std::string_view word(lower, suffix.size());
  static constexpr std::string_view kDomains[] = {"com", "org", "net",  "gov",  "mil",  "biz",
                                                  "info", "name", "aero", "mobi", "jobs"};
  for (std::string_view d : kDomains) {
    if (word == d) return true;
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
  // Raised after the text is stored, so a thread that sees the new count also finds the new
  // prefix. A message already past the check in lexNodes keeps the old one.
  prefixGeneration.fetch_add(1, std::memory_order_acq_rel);
}
