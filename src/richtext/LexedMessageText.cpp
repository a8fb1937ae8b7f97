/*
 * Lexes a message into one heap block and later turns that block into element objects. lex runs
 * the lexer in the thread's scratch area, adds up the exact size of what must be kept, then fills
 * the block in the same order it was sized: walls, packed runs, nicknames, lead elements, kept
 * text. makeElements reads it back by the stored counts and offsets, builds the list and frees the
 * block. Where a value does not fit the packed form, lex builds the elements at once and returns a
 * holder of the finished list.
 */
#include "LexedMessageText.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "LexerPasses.h"
#include "richtext/NRElement.h"

using richtext::lexer::PackedRun;
using richtext::lexer::Run;
using richtext::lexer::Scratch;
using richtext::lexer::ScratchLease;

// The measurements lex takes before allocating. Both offsets count from the start of the byte area
// behind the runs, and textOffset already includes the nicknames, which is why bytes() does not
// add leadOffset.
struct LexedMessageText::Sizes {
  std::size_t walls = 0;
  std::size_t runs = 0;
  std::size_t topCount = 0;
  std::size_t leadOffset = 0;
  std::size_t leadCount = 0;
  std::size_t textOffset = 0;
  std::size_t textLength = 0;
  bool keepsText = false;

  std::size_t bytes() const {
    // The parts go from strictest alignment to loosest: shared pointers first, then the 32-bit
    // pairs of the runs, then plain bytes, so no padding is needed between them.
    return walls * sizeof(std::shared_ptr<NRDataWall>) + runs * sizeof(PackedRun) + textOffset + textLength;
  }
};

namespace {

// Byte strings are packed as their length (seven bits a byte, low bits
// first, the top bit set on all but the last) and their bytes.
std::size_t packedSize(std::size_t length) {
  // A length below 128 takes one prefix byte; 200 takes two, so 200 bytes of text pack into 202.
  std::size_t n = 1;
  for (std::size_t rest = length; rest >= 0x80; rest >>= 7) ++n;
  return n + length;
}

char* pack(char* out, std::string_view bytes) {
  std::size_t length = bytes.size();
  // For a length of 200 this writes 0xC8 (the low seven bits, 72, with the top bit set) and then
  // 0x01.
  while (length >= 0x80) {
    *out++ = static_cast<char>(0x80 | (length & 0x7F));
    length >>= 7;
  }
  *out++ = static_cast<char>(length);
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

// Moves the cursor past the prefix and the bytes, so that successive calls walk the area. The view
// returned points into the block and is valid only until freeParts.
std::string_view unpack(const char*& in) {
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    length |= static_cast<std::size_t>(byte & 0x7Fu) << shift;
    if (!(byte & 0x80u)) break;
  }
  const std::string_view bytes(in, length);
  in += length;
  return bytes;
}

// A lead element: its type (four bytes), which texts it has, and those.
constexpr unsigned char kHasText = 1;
constexpr unsigned char kHasId = 2;

// Must agree byte for byte with what lex writes for a lead element, since the text offset is built
// from this sum.
std::size_t packedLeadSize(const NRElementFields& f) {
  return sizeof(std::int32_t) + 1 + (f.text ? packedSize(f.text->size()) : 0) +
         (f.pelToId ? packedSize(f.pelToId->size()) : 0);
}

std::shared_ptr<NRElement> leadElement(std::int32_t type, NROptString text, NROptString pelToId) {
  auto element = std::make_shared<NRElement>();
  element->setType(type);
  element->setText(std::move(text));
  element->setPelToId(std::move(pelToId));
  return element;
}

}  // namespace

// Allocates raw storage only. The destructor destroys wallCount_ shared pointers, so lex has to
// construct every one of them in place before the object can go away.
LexedMessageText::LexedMessageText(const Sizes& sizes)
    : parts_(sizes.bytes() ? static_cast<std::byte*>(::operator new(sizes.bytes())) : nullptr),
      wallCount_(static_cast<std::uint32_t>(sizes.walls)),
      runCount_(static_cast<std::uint32_t>(sizes.runs)),
      topCount_(static_cast<std::uint32_t>(sizes.topCount)),
      leadOffset_(static_cast<std::uint32_t>(sizes.leadOffset)),
      textOffset_(static_cast<std::uint32_t>(sizes.textOffset)),
      textLength_(sizes.textLength),
      leadCount_(static_cast<std::uint16_t>(sizes.leadCount)),
      keepsText_(sizes.keepsText) {}

LexedMessageText::~LexedMessageText() { freeParts(); }

void LexedMessageText::freeParts() const {
  // The null check lets the destructor run after makeElements has already freed the block.
  if (!parts_) return;
  auto* w = std::launder(reinterpret_cast<std::shared_ptr<NRDataWall>*>(parts_));
  // The walls are the only parts with destructors; runs and bytes go with the storage.
  for (std::uint32_t i = 0; i < wallCount_; ++i) std::destroy_at(w + i);
  ::operator delete(parts_);
  parts_ = nullptr;
}

const std::shared_ptr<NRDataWall>* LexedMessageText::walls() const {
  return std::launder(reinterpret_cast<const std::shared_ptr<NRDataWall>*>(parts_));
}

const PackedRun* LexedMessageText::runs() const {
  return reinterpret_cast<const PackedRun*>(parts_ + wallCount_ * sizeof(std::shared_ptr<NRDataWall>));
}

const char* LexedMessageText::bytes() const { return reinterpret_cast<const char*>(runs() + runCount_); }

std::shared_ptr<const NRLexedText> LexedMessageText::lex(std::string_view text, NRLexerProtocol* delegate,
                                                         NRLexedTextForm form) {
  ScratchLease lease;
  Scratch& s = lease.get();
  bool lexed = false;
  std::u16string_view text16;
  if (!text.empty()) {
    text16 = richtext::lexer::toUtf16(text, s);
    // Runs keep their index and length as signed 32-bit numbers, so a longer text is treated as
    // one that cannot be lexed.
    lexed = text16.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
            richtext::lexer::lexToRuns(s, text16, delegate);
  }
  if (!lexed && !form.listAlways) return nullptr;
  // Discards whatever a failed pass left behind, so that only the lead goes into the result.
  if (!lexed) s.clear();
  // A text that is not the record's content is kept only where there is
  // something to make from it.
  const bool keepsText = form.keepsText && !s.runs.empty();
  // A lead is a few elements (an author line); more than a count can hold
  // are not kept.
  if (form.lead.size() > std::numeric_limits<std::uint16_t>::max()) {
    form.lead.resize(std::numeric_limits<std::uint16_t>::max());
  }

  Sizes sizes;
  sizes.walls = s.walls.size();
  sizes.runs = s.runs.size();
  sizes.topCount = s.topCount;
  // Only nicknames are packed. The ids are cut from the text again when the elements are made.
  for (const richtext::lexer::Mention& m : s.mentions) sizes.leadOffset += packedSize(m.nickName.size());
  sizes.leadCount = form.lead.size();
  sizes.textOffset = sizes.leadOffset;
  for (const NRElementFields& f : form.lead) sizes.textOffset += packedLeadSize(f);
  sizes.textLength = keepsText ? text.size() : 0;
  sizes.keepsText = keepsText;
  bool fits = sizes.textOffset <= std::numeric_limits<std::uint32_t>::max();
  // A single run that does not fit sends the whole message down the other path.
  for (const Run& run : s.runs) fits = fits && PackedRun::fits(run);
  if (!fits) {
    // Millions of units in one element, or gigabytes of nicknames: the
    // elements are made at once instead.
    auto list = std::make_shared<NRElementList>();
    for (const NRElementFields& f : form.lead) list->push_back(leadElement(f.type, f.text, f.pelToId));
    if (lexed) richtext::lexer::makeElements(s, text16, richtext::lexer::runsOf(s), *list);
    // The scratch area outlives this call, and walls left in it would stay referenced by the
    // thread.
    s.walls.clear();
    return NRLexedText::holding(std::move(list));
  }

  auto made = std::make_shared<LexedMessageText>(sizes);
  LexedMessageText& t = *made;

  auto* walls = reinterpret_cast<std::shared_ptr<NRDataWall>*>(t.parts_);
  // Placement new, because the storage holds no shared pointers yet and assigning would read
  // garbage as an old value.
  for (std::size_t i = 0; i < sizes.walls; ++i) new (walls + i) std::shared_ptr<NRDataWall>(std::move(s.walls[i]));
  s.walls.clear();
  auto* runs = const_cast<PackedRun*>(t.runs());
  for (std::size_t i = 0; i < sizes.runs; ++i) runs[i] = PackedRun::pack(s.runs[i]);
  // From here the cursor has to follow the order used for the offsets above: nicknames, lead,
  // text.
  char* out = const_cast<char*>(t.bytes());
  for (const richtext::lexer::Mention& m : s.mentions) out = pack(out, m.nickName);
  for (const NRElementFields& f : form.lead) {
    // Copied bytewise because the nicknames before it can leave this position unaligned.
    std::memcpy(out, &f.type, sizeof(std::int32_t));
    out += sizeof(std::int32_t);
    *out++ = static_cast<char>((f.text ? kHasText : 0) | (f.pelToId ? kHasId : 0));
    // Text goes before the id; makeElements reads them in that order, guided by the flag byte.
    if (f.text) out = pack(out, *f.text);
    if (f.pelToId) out = pack(out, *f.pelToId);
  }
  if (keepsText) std::memcpy(out, text.data(), text.size());
  return made;
}

// Good for one call per object, as both ways out free the parts it reads. Lead elements come first
// in the list, then those made from the runs.
NRList<std::shared_ptr<NRElement>> LexedMessageText::makeElements(const NROptString& content) const {
  auto list = std::make_shared<NRElementList>();
  list->reserve(leadCount_ + topCount_);
  const char* in = bytes() + leadOffset_;
  for (std::uint16_t i = 0; i < leadCount_; ++i) {
    std::int32_t type = 0;
    std::memcpy(&type, in, sizeof(type));
    in += sizeof(type);
    const auto has = static_cast<unsigned char>(*in++);
    NROptString text;
    NROptString id;
    if (has & kHasText) text.emplace(unpack(in));
    if (has & kHasId) id.emplace(unpack(in));
    list->push_back(leadElement(type, std::move(text), std::move(id)));
  }
  if (runCount_ == 0) {
    freeParts();
    return list;
  }
  // Without a kept text, `content` must be the very text that was lexed, because the runs are
  // positions in it.
  const std::string_view text = keepsText_ ? std::string_view(bytes() + textOffset_, textLength_)
                                           : (content ? std::string_view(*content) : std::string_view());
  ScratchLease lease;
  Scratch& s = lease.get();
  richtext::lexer::RunsView view;
  view.packedRuns = runs();
  view.runCount = runCount_;
  view.topCount = topCount_;
  view.packedNickNames = bytes();
  view.walls = walls();
  // Run positions count UTF-16 units, so the UTF-8 text is converted again. The view and a kept
  // text both point into the block, so it can be freed only after this call.
  richtext::lexer::makeElements(s, richtext::lexer::toUtf16(text, s), view, *list);
  // The elements hold all that is needed of the parts from now on.
  freeParts();
  return list;
}
