/*
 * Decodes tagged, big-endian fields from a borrowed buffer. A field starts with a head that holds
 * its tag and type; openField finds the head, and the typed read methods then decode the payload
 * into the caller's variable. The cursor moves forward until setBuffer resets it, so fields must
 * be asked for in ascending tag order, and unknown ones in between are skipped. An absent optional
 * field leaves the caller's value unchanged, while an absent required field or malformed data
 * throws BixDecodeException.
 */
#include "wire/BixInputStream.h"

#include <bit>
#include <cstring>

#include "Format.h"
#include "wire/BixException.h"

namespace qor {

using detail::format;

namespace {

// Most significant byte first: 00 00 01 02 gives 258. The bytes are widened to unsigned before the
// shift so that a high first byte does not reach the sign bit of an int.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Being noreturn, it lets callers use it as the last branch and carry on below without a return.
[[noreturn]] void mismatch(const char* what, std::uint8_t tag, std::uint8_t type) {
  throw BixDecodeException(
      format("read '%s' type mismatch, tag: %d, get type: %d.", what, int{tag}, int{type}));
}

}  // namespace

// Counts one level of structure, list or map nesting while it is read or
// skipped, and refuses to go deeper than kBixMaxNestingDepth.
class BixInputStream::Nesting {
 public:
  explicit Nesting(BixInputStream& stream) : stream_(stream) {
    // The check comes before the increment because a destructor does not run for an object whose
    // constructor threw; the other order would leave depth_ one too high.
    if (stream_.depth_ >= kBixMaxNestingDepth) {
      throw BixDecodeException(format("nesting too deep, over %d levels.", kBixMaxNestingDepth));
    }
    ++stream_.depth_;
  }
  // Also runs while an exception unwinds, so depth_ is right again when skipToTag catches the
  // exception and reading goes on.
  ~Nesting() { --stream_.depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

 private:
  BixInputStream& stream_;
};

// Stores the pointer without copying, so the buffer must outlive the reads. A null buffer gets
// length 0 and then behaves like an empty one.
void BixInputStream::setBuffer(const void* buffer, std::uint32_t length) {
  buffer_ = static_cast<const std::uint8_t*>(buffer);
  length_ = buffer_ ? length : 0;
  cursor_ = 0;
  depth_ = 0;
}

namespace {

// Kept out of line and marked cold so that the message formatting adds nothing to the inlined
// check below.
[[noreturn]] [[gnu::cold]] [[gnu::noinline]] void overflow(std::uint32_t length) {
  throw BixDecodeException(format("buffer overflow when peekBuf, over %u.", length));
}

}  // namespace

inline void BixInputStream::checkAvailable(std::uint64_t count, std::uint64_t offset) const {
  // The sum is formed in 64 bits. With cursor_ at 10 and a count of 4294967295, a 32-bit sum would
  // wrap to 9 and pass.
  if (std::uint64_t{cursor_} + offset + count > length_) [[unlikely]] overflow(length_);
}

// Returns the length of the head without moving the cursor. The low four bits are the type and the
// high four the tag, so 0x36 is tag 3, type 6. High bits of 15 mean that the tag is in the next
// byte: 0xF1 0x14 is tag 20, type 1.
std::uint32_t BixInputStream::readHead(BixHead& head) {
  checkAvailable(1);
  const std::uint8_t first = buffer_[cursor_];
  head.type = first & 0x0F;
  if (first < 0xF0) {
    head.tag = first >> 4;
    return 1;
  }
  checkAvailable(1, 1);
  head.tag = buffer_[cursor_ + 1];
  return 2;
}

void BixInputStream::peekBuf(void* destination, std::size_t count, std::size_t offset) {
  checkAvailable(count, offset);
  // memcpy must not be given a null pointer even for zero bytes, and buffer_ may be null.
  if (count != 0) std::memcpy(destination, buffer_ + cursor_ + offset, count);
}

void BixInputStream::skip(std::size_t count) {
  // Checked against the end, in 64 bits, so the cursor only ever moves
  // forward and never past the data.
  checkAvailable(count);
  cursor_ += static_cast<std::uint32_t>(count);
}

// Stops with the cursor still on the head that ended the search, be it the wanted tag, a higher
// one or a structure end. With fields 1, 2 and 5, a search for 3 skips two fields, returns false
// and leaves 5 for a later read. This relies on tags being stored in ascending order.
bool BixInputStream::skipToTag(std::uint8_t tag) {
  try {
    for (;;) {
      BixHead head;
      const std::uint32_t headLength = readHead(head);
      if (head.tag >= tag || head.type == kBixStructEnd) return head.tag == tag;
      skip(headLength);
      skipField(head.type);
    }
  } catch (const BixDecodeException&) {
    // Outside a structure no end head marks the last field, so running out of data has to count as
    // not found. Other decode errors met while skipping end here as well.
    return false;
  }
}

// Expects the head to be consumed already, with the cursor on the payload.
void BixInputStream::skipField(std::uint8_t type) {
  switch (type) {
    case kBixChar:
      skip(1);
      return;
    case kBixShort:
      skip(2);
      return;
    case kBixInt32:
    case kBixFloat:
      skip(4);
      return;
    case kBixInt64:
    case kBixEightBytes:
      skip(8);
      return;
    case kBixShortString: {
      std::uint8_t n = 0;
      peekBuf(&n, 1);
      // The length byte itself plus the text: a length of 5 moves the cursor by 6.
      skip(std::size_t{1} + n);
      return;
    }
    case kBixLongString: {
      std::uint8_t n[4];
      peekBuf(n, 4);
      skip(std::size_t{4} + be32(n));
      return;
    }
    case kBixMap:
    case kBixList: {
      Nesting nesting(*this);
      const std::int64_t count = readCount();
      // A map entry is two fields, key and value. The count is widened to 64 bits first, since
      // doubling 1500000000 would overflow 32 bits. An excessive count needs no check here,
      // because each round consumes at least one head byte and so runs into the end of the data.
      const std::int64_t fields = type == kBixMap ? 2 * count : count;
      for (std::int64_t i = 0; i < fields; ++i) {
        BixHead head;
        skip(readHead(head));
        skipField(head.type);
      }
      return;
    }
    case kBixStructBegin: {
      Nesting nesting(*this);
      skipToStructEnd();
      return;
    }
    case kBixStructEnd:
    // The head is the whole field for these two types; no payload follows.
    case kBixZero:
      return;
    // The layout is a head giving the element type, a count stored as an integer field, then the
    // raw bytes with no heads of their own.
    case kBixByteArray: {
      BixHead inner;
      const std::uint32_t innerLength = readHead(inner);
      if (inner.type != kBixChar) {
        throw BixDecodeException(format("skipField with invalid type, type value: %d, %d.",
                                        int{kBixByteArray}, int{inner.type}));
      }
      skip(innerLength);
      const std::int32_t count = readCount();
      if (count < 0) {
        throw BixDecodeException(
            format("skipField with invalid size, type value: %d, size: %d.", int{kBixByteArray}, count));
      }
      skip(static_cast<std::size_t>(count));
      return;
    }
    default:
      throw BixDecodeException(format("skipField with invalid type, type value:%d.", int{type}));
  }
}

// Called with the cursor inside a structure, and consumes its end head too. A nested structure is
// skipped through skipField, which comes back here one level deeper, so an inner end head does not
// close the outer structure.
void BixInputStream::skipToStructEnd() {
  for (;;) {
    BixHead head;
    skip(readHead(head));
    if (head.type == kBixStructEnd) return;
    skipField(head.type);
  }
}

// On true the cursor is on the payload, just past the head; on false it stays on the head that
// stopped the search. fullStop affects nothing but the wording of the error.
bool BixInputStream::openField(BixHead& head, std::uint8_t tag, bool required, bool fullStop) {
  // Fields mostly come in order, one-byte heads first: the head at the cursor
  // is then the one asked for, and the search below would stop at it at once.
  if (cursor_ < length_) {
    const std::uint8_t first = buffer_[cursor_];
    // Two-byte heads must be kept out: their high bits are 15 whatever the tag, so a search for
    // tag 15 would otherwise match them all.
    if (first < 0xF0 && (first >> 4) == tag) {
      head.tag = tag;
      head.type = first & 0x0F;
      // The cursor stays on the end head, which skipToStructEnd still has to consume for the
      // enclosing structure.
      if (head.type == kBixStructEnd && !required) return false;
      ++cursor_;
      return true;
    }
  }
  if (!skipToTag(tag)) {
    if (required) {
      throw BixDecodeException(fullStop ? format("require field not exist, tag: %d.", int{tag})
                                        : format("require field not exist, tag: %d", int{tag}));
    }
    return false;
  }
  const std::uint32_t headLength = readHead(head);
  // The end head of a structure carries tag 0, so a search for tag 0 stops
  // there. For an optional field that means the field is absent (a structure
  // whose fields are all optional may arrive empty); a required read goes on
  // and reports the type mismatch.
  if (head.type == kBixStructEnd && !required) return false;
  skip(headLength);
  return true;
}

// A count is an ordinary integer field with tag 0, so a small one may be stored as a char or a
// zero head. The result may be negative, and callers that allocate must check it.
std::int32_t BixInputStream::readCount() {
  std::int32_t count = 0;
  readInt32(count, 0, true);
  return count;
}

namespace {

// Payload of an integer of type 0 to 3, sign-extended.
std::int64_t integerPayload(BixInputStream& in, std::uint8_t type) {
  std::uint8_t b[8];
  switch (type) {
    case kBixChar:
      in.peekBuf(b, 1);
      in.skip(1);
      return static_cast<std::int8_t>(b[0]);
    case kBixShort:
      in.peekBuf(b, 2);
      in.skip(2);
      // The cast to the signed type of the same width must come before widening: FF FE becomes -2,
      // where a plain widening would give 65534.
      return static_cast<std::int16_t>((b[0] << 8) | b[1]);
    case kBixInt32:
      in.peekBuf(b, 4);
      in.skip(4);
      return static_cast<std::int32_t>(be32(b));
    // The callers let through nothing but the four integer types, so int64 is what remains.
    default: {
      in.peekBuf(b, 8);
      in.skip(8);
      const std::uint64_t high = be32(b);
      const std::uint64_t low = be32(b + 4);
      return static_cast<std::int64_t>((high << 32) | low);
    }
  }
}

}  // namespace

// Takes a char or a zero head; a wider integer type is a mismatch even if its value would fit.
void BixInputStream::readChar(std::int8_t& value, std::uint8_t tag, bool required) {
  BixHead head;
  if (!openField(head, tag, required, true)) return;
  if (head.type == kBixZero) {
    value = 0;
  } else if (head.type == kBixChar) {
    value = static_cast<std::int8_t>(integerPayload(*this, head.type));
  } else {
    mismatch("Char", tag, head.type);
  }
}

// Accepts a narrower stored type as well as its own, so a 5 stored as a char can be read here, but
// a wider one is a mismatch. The comparison depends on the type numbers rising with width,
// starting at char. readInt32 and readInt64 follow the same rule.
void BixInputStream::readShort(std::int16_t& value, std::uint8_t tag, bool required) {
  BixHead head;
  if (!openField(head, tag, required)) return;
  if (head.type == kBixZero) {
    value = 0;
  } else if (head.type <= kBixShort) {
    value = static_cast<std::int16_t>(integerPayload(*this, head.type));
  } else {
    mismatch("Short", tag, head.type);
  }
}

void BixInputStream::readInt32(std::int32_t& value, std::uint8_t tag, bool required) {
  BixHead head;
  if (!openField(head, tag, required)) return;
  if (head.type == kBixZero) {
    value = 0;
  } else if (head.type <= kBixInt32) {
    value = static_cast<std::int32_t>(integerPayload(*this, head.type));
  } else {
    mismatch("Int32", tag, head.type);
  }
}

void BixInputStream::readInt64(std::int64_t& value, std::uint8_t tag, bool required) {
  BixHead head;
  if (!openField(head, tag, required)) return;
  if (head.type == kBixZero) {
    value = 0;
  } else if (head.type <= kBixInt64) {
    value = integerPayload(*this, head.type);
  } else {
    mismatch("Int64", tag, head.type);
  }
}

void BixInputStream::readFloat(float& value, std::uint8_t tag, bool required) {
  BixHead head;
  if (!openField(head, tag, required)) return;
  if (head.type == kBixZero) {
    value = 0.0f;
  } else if (head.type == kBixFloat) {
    std::uint8_t b[4];
    peekBuf(b, 4);
    skip(4);
    // The four bytes are the bit pattern of the float, not an integer to convert: 3F 80 00 00
    // gives 1.0.
    value = std::bit_cast<float>(be32(b));
  } else {
    mismatch("Float", tag, head.type);
  }
}

// The short form has a one-byte length, up to 255, and the long form a four-byte one. There is no
// zero-head form, so even an empty string carries a length.
void BixInputStream::readString(std::string& value, std::uint8_t tag, bool required) {
  BixHead head;
  if (!openField(head, tag, required)) return;
  std::uint32_t size = 0;
  if (head.type == kBixShortString) {
    std::uint8_t n = 0;
    peekBuf(&n, 1);
    skip(1);
    size = n;
  } else if (head.type == kBixLongString) {
    std::uint8_t n[4];
    peekBuf(n, 4);
    size = be32(n);
    if (size > kBixMaxStringSize) {
      throw BixDecodeException(
          format("invalid string size, tag: %d, size: %d", int{tag}, static_cast<int>(size)));
    }
    skip(4);
  } else {
    mismatch("string", tag, head.type);
  }
  // Checked before anything is allocated; the destination changes only once
  // all its bytes are there.
  checkAvailable(size);
  value.assign(reinterpret_cast<const char*>(here()), size);
  // No further check is needed, as checkAvailable has just covered these bytes.
  cursor_ += size;
}

// Accepts two encodings of the same value: a list whose elements have their own heads, and a
// compact array of raw bytes behind one element type.
void BixInputStream::readBytes(Bytes& value, std::uint8_t tag, bool required) {
  BixHead head;
  if (!openField(head, tag, required)) return;
  if (head.type == kBixList) {
    const std::int32_t count = readCount();
    // Every element takes at least one byte.
    if (count < 0 || static_cast<std::uint32_t>(count) > remaining()) {
      throw BixDecodeException(
          format("invalid size, tag: %d, type: %d, size: %d", int{tag}, int{kBixList}, count));
    }
    // The size is known to fit the remaining data by now, so a false count cannot cause a huge
    // allocation. If an element then fails to decode, value keeps the bytes read so far.
    value.assign(static_cast<std::size_t>(count), 0);
    for (auto& byte : value) {
      std::int8_t c = 0;
      readChar(c, 0, true);
      // Restores the unsigned byte: 200 is read as -56 and becomes 200 again.
      byte = static_cast<std::uint8_t>(c);
    }
  } else if (head.type == kBixByteArray) {
    BixHead inner;
    const std::uint32_t innerLength = readHead(inner);
    if (inner.type != kBixChar) {
      throw BixDecodeException(format("type mismatch, tag: %d, type: %d, %d", int{tag},
                                      int{kBixByteArray}, int{inner.type}));
    }
    skip(innerLength);
    const std::int32_t count = readCount();
    if (count < 0) {
      throw BixDecodeException(format("invalid size, tag: %d, type: %d, %d, size: %d", int{tag},
                                      int{kBixByteArray}, int{kBixChar}, count));
    }
    // The count is not negative here, so the cast keeps its value. The check must precede the
    // copy, which reads straight from the buffer.
    checkAvailable(static_cast<std::uint32_t>(count));
    value.assign(here(), here() + count);
    cursor_ += static_cast<std::uint32_t>(count);
  } else {
    throw BixDecodeException(format("type mismatch, tag: %d, type: %d", int{tag}, int{head.type}));
  }
}

namespace {

// Entries of a map take at least two bytes each (the key's head and length).
constexpr std::uint32_t kMinMapEntryBytes = 2;
// Elements of a string or structure list take at least two bytes each.
constexpr std::uint32_t kMinElementBytes = 2;

// Reads count key/value pairs; of repeated keys the first wins.
template <class Map, class Value>
void readEntries(BixInputStream& in, Map& map, std::int32_t count,
                 void (BixInputStream::*readValue)(Value&, std::uint8_t, bool)) {
  // Reached once openMap has succeeded, so an absent optional map keeps its former entries.
  map.clear();
  for (std::int32_t i = 0; i < count; ++i) {
    std::string key;
    // Within an entry the key has tag 0 and the value tag 1, and both are required.
    in.readString(key, 0, true);
    Value entry;
    (in.*readValue)(entry, 1, true);
    map.emplace(std::move(key), std::move(entry));
  }
}

}  // namespace

// Leaves the cursor on the first entry when it returns true; on false, count has not been set.
bool BixInputStream::openMap(std::uint8_t tag, bool required, std::int32_t& count) {
  BixHead head;
  if (!openField(head, tag, required)) return false;
  if (head.type != kBixMap) mismatch("map", tag, head.type);
  count = readCount();
  // Rejects an impossible count before any entry is read: with 100 bytes left, at most 50 entries
  // can follow. Dividing the remainder avoids the overflow that multiplying the count could cause.
  if (count < 0 || static_cast<std::uint32_t>(count) > remaining() / kMinMapEntryBytes) {
    throw BixDecodeException(format("invalid map, tag: %d, size: %d", int{tag}, count));
  }
  return true;
}

// minElementBytes is the smallest encoding of one element and must not be zero. With 10 bytes left
// and a minimum of 2, a count of 6 is refused, which bounds what the callers allocate.
bool BixInputStream::openList(std::uint8_t tag, bool required, std::uint32_t minElementBytes,
                              std::int32_t& count) {
  BixHead head;
  if (!openField(head, tag, required)) return false;
  if (head.type != kBixList) mismatch("vector", tag, head.type);
  count = readCount();
  if (count < 0 || static_cast<std::uint32_t>(count) > remaining() / minElementBytes) {
    throw BixDecodeException(
        format("invalid size, tag: %d, type: %d, size: %d", int{tag}, int{kBixList}, count));
  }
  return true;
}

void BixInputStream::readStringMap(StringMap& value, std::uint8_t tag, bool required) {
  Nesting nesting(*this);
  std::int32_t count = 0;
  if (openMap(tag, required, count)) readEntries(*this, value, count, &BixInputStream::readString);
}

void BixInputStream::readTypedBytesMap(TypedBytesMap& value, std::uint8_t tag, bool required) {
  Nesting nesting(*this);
  std::int32_t count = 0;
  if (openMap(tag, required, count)) readEntries(*this, value, count, &BixInputStream::readBytes);
}

// Uses two nesting levels, one here and one taken by each inner map while it is read.
void BixInputStream::readAttrMap(AttrMap& value, std::uint8_t tag, bool required) {
  Nesting nesting(*this);
  std::int32_t count = 0;
  if (openMap(tag, required, count)) {
    readEntries(*this, value, count, &BixInputStream::readTypedBytesMap);
  }
}

void BixInputStream::readList(std::vector<std::string>& value, std::uint8_t tag, bool required) {
  Nesting nesting(*this);
  std::int32_t count = 0;
  if (!openList(tag, required, kMinElementBytes, count)) return;
  // Old elements are discarded, but not before openList has accepted the count.
  value.assign(static_cast<std::size_t>(count), std::string());
  for (auto& element : value) readString(element, 0, true);
}

void BixInputStream::readList(std::vector<std::int32_t>& value, std::uint8_t tag, bool required) {
  Nesting nesting(*this);
  std::int32_t count = 0;
  // An int32 element can be a single zero head.
  if (!openList(tag, required, 1, count)) return;
  value.assign(static_cast<std::size_t>(count), 0);
  for (auto& element : value) readInt32(element, 0, true);
}

// Reads the known fields through readFields, then moves past the end head. Without that last step,
// the next search in the enclosing data would stop at this structure's end.
void BixInputStream::readStruct(const StructInfo& info, void* object, std::uint8_t tag,
                                bool required) {
  BixHead head;
  if (!openField(head, tag, required)) return;
  if (head.type != kBixStructBegin) mismatch("struct", tag, head.type);
  Nesting nesting(*this);
  readFields(*this, info, object);
  // Fields this reader does not know, later tags included, and the end head.
  skipToStructEnd();
}

// The list type is hidden behind void*, so list must be of the kind that the functions in info
// work on.
void BixInputStream::readStructList(const StructInfo& info, void* list, std::uint8_t tag,
                                    bool required) {
  Nesting nesting(*this);
  std::int32_t count = 0;
  if (!openList(tag, required, kMinElementBytes, count)) return;
  // Going through size 0 drops the old elements; otherwise an optional field absent from the data
  // could keep its value from an earlier read.
  info.listResize(list, 0);
  info.listResize(list, static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    // Elements are structures with tag 0, and each takes a nesting level on top of the list's own.
    readStruct(info, info.listAt(list, i), 0, true);
  }
}

}  // namespace qor
