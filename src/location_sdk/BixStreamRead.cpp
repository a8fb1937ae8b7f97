// Readers and skipping of the tagged stream. Every length and count read from
// the buffer is checked against the bytes that remain before anything is
// allocated or skipped, so the cursor never passes the end of the buffer.
#include <cstring>

#include "location_sdk/BixStream.h"
#include "location_sdk/BixStruct.h"
#include "location_sdk/JBlobArray.h"
#include "location_sdk/JMapWrapper.h"
#include "location_sdk/ResultCodes.h"

namespace zlbs {

namespace {

// Holds at most four bytes; with more, the first ones would be shifted out. Eight-byte values are
// therefore read in two halves.
std::uint32_t bigEndian(const std::uint8_t* b, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | b[i];
  return v;
}

}  // namespace

// Copies without moving the cursor. The offset is tested first because remaining() - offset would
// otherwise wrap round to a huge number and let the second test pass.
int BixStream::peek(void* out, std::size_t n, std::size_t offset) {
  if (offset > remaining() || n > remaining() - offset) {
    fail("buffer overflow when peekBuf, over %u.", static_cast<unsigned>(buffer_.length()));
    return kDecodeError;
  }
  if (n > 0) std::memcpy(out, buffer_.data() + cursor_ + offset, n);
  return kOk;
}

// The cursor moves only when all n bytes were there.
int BixStream::read(void* out, std::size_t n) {
  if (int r = peek(out, n, 0); r != kOk) return r;
  cursor_ += n;
  return kOk;
}

int BixStream::skipBytes(std::size_t n) {
  if (n > remaining()) {
    fail("buffer overflow when peekBuf, over %u.", static_cast<unsigned>(buffer_.length()));
    return kDecodeError;
  }
  cursor_ += n;
  return kOk;
}

// Decodes a head into head_ without consuming it, so that skipToTag can stop in front of a field
// it does not want. On failure head_ keeps its former value.
int BixStream::peekHead(std::size_t& headSize) {
  std::uint8_t first = 0;
  if (int r = peek(&first, 1, 0); r != kOk) return r;
  BixHead h;
  h.type = first & 0x0F;
  // A high half of 15 is the escape for a tag in the next byte: 0x31 is type 1 at tag 3, while
  // 0xF1 0x14 is type 1 at tag 20.
  if (first < 0xF0) {
    h.tag = static_cast<std::uint8_t>(first >> 4);
    headSize = 1;
  } else {
    if (int r = peek(&h.tag, 1, 1); r != kOk) return r;
    headSize = 2;
  }
  head_ = h;
  return kOk;
}

// headSize_ is kept for readStructBodyImpl, which subtracts the size of the closing head.
int BixStream::readHead() {
  std::size_t size = 0;
  if (int r = peekHead(size); r != kOk) return r;
  cursor_ += size;
  headSize_ = size;
  return kOk;
}

// A count is an integer field with its own head, so reading it overwrites head_; a type needed
// afterwards must be saved before.
int BixStream::readCount(std::int32_t& count) { return readInt32(count, 0, true); }

int BixStream::skipField(std::uint8_t type) { return skipFieldAt(type, 0); }

int BixStream::skipOneField() { return skipOneFieldAt(0); }

int BixStream::skipToStructEnd() { return skipToStructEndAt(0); }

int BixStream::skipOneFieldAt(int depth) {
  if (int r = readHead(); r != kOk) return r;
  return skipFieldAt(head_.type, depth);
}

// Expects the cursor just behind the field's head and moves it past the body. The type comes in as
// a copy because nested reads change head_.
int BixStream::skipFieldAt(std::uint8_t type, int depth) {
  switch (type) {
    case kBixChar:
      return skipBytes(1);
    case kBixShort:
      return skipBytes(2);
    case kBixInt32:
    case kBixFloat:
      return skipBytes(4);
    case kBixInt64:
    case kBixDouble:
      return skipBytes(8);
    case kBixString1: {
      std::uint8_t len = 0;
      if (int r = read(&len, 1); r != kOk) return r;
      return skipBytes(len);
    }
    case kBixString4: {
      std::uint8_t b[4];
      if (int r = read(b, 4); r != kOk) return r;
      return skipBytes(bigEndian(b, 4));
    }
    case kBixMap:
    case kBixList: {
      // Lists and maps recurse for their elements, so the depth limit bounds the stack that
      // hostile or damaged nesting could use.
      if (depth >= kMaxNesting) {
        fail("nesting too deep, depth: %d", depth);
        return kDecodeError;
      }
      std::int32_t count = 0;
      if (int r = readCount(count); r != kOk) return r;
      // Every field takes at least one byte.
      std::uint64_t fields = static_cast<std::uint64_t>(count) * (type == kBixMap ? 2 : 1);
      if (count < 0 || fields > remaining()) {
        fail("invalid size, type: %d, size: %d", type, count);
        return kDecodeError;
      }
      for (std::uint64_t i = 0; i < fields; ++i) {
        if (int r = skipOneFieldAt(depth + 1); r != kOk) return r;
      }
      return kOk;
    }
    case kBixStructBegin:
      return skipToStructEndAt(depth + 1);
    // These types consist of the head alone, which has been consumed already.
    case kBixStructEnd:
    case kBixZero:
      return kOk;
    // Unlike a list, the elements have no heads; the element type and the count come first, and
    // then len raw bytes are passed over in one step.
    case kBixByteArray: {
      if (int r = readHead(); r != kOk) return r;
      if (head_.type != kBixChar) {
        fail("skipField with invalid type, type value: %d, %d.", kBixByteArray, head_.type);
        return kDecodeError;
      }
      std::int32_t len = 0;
      if (int r = readInt32(len, 0, true); r != kOk) return r;
      if (len < 0) {
        fail("invalid size, type: %d, size: %d", kBixByteArray, len);
        return kDecodeError;
      }
      return skipBytes(static_cast<std::size_t>(len));
    }
    default:
      fail("skipField with invalid type, type value:%d.", type);
      return kDecodeError;
  }
}

// Starts behind a begin head and stops behind the end head that matches it. Structs nested
// directly are counted in open instead of recursed into: begin, begin, end, end takes it from 1 to
// 2, 1 and 0. Other fields go through skipFieldAt, so a begin or end byte inside a string is not
// mistaken for a marker.
int BixStream::skipToStructEndAt(int depth) {
  if (depth >= kMaxNesting) {
    fail("nesting too deep, depth: %d", depth);
    return kDecodeError;
  }
  std::int64_t open = 1;
  for (;;) {
    if (int r = readHead(); r != kOk) return r;
    if (head_.type == kBixStructBegin) {
      ++open;
    } else if (head_.type == kBixStructEnd) {
      if (--open == 0) return kOk;
    } else if (int r = skipFieldAt(head_.type, depth); r != kOk) {
      return r;
    }
  }
}

// Relies on fields being in ascending tag order. It stops in front of the first tag not below the
// wanted one: looking for 4 among 1, 3 and 6 skips two fields and leaves 6 unread for a later
// call. A tag already passed is not found again without a rewind.
int BixStream::skipToTag(std::uint8_t tag) {
  for (;;) {
    std::size_t size = 0;
    if (int r = peekHead(size); r != kOk) return r;
    // The end head needs its own test: writeStructBody gives it tag 0, so by tag alone it would be
    // skipped and the search would run on into the enclosing data.
    if (head_.tag >= tag || head_.type == kBixStructEnd) break;
    cursor_ += size;
    if (int r = skipFieldAt(head_.type, 0); r != kOk) return r;
  }
  if (head_.tag != tag) {
    fail("tag %d not found", tag);
    return kDecodeError;
  }
  return kOk;
}

// On success the head is consumed and the cursor stands at the body. For an optional field any
// failure of the search, the end of the buffer included, counts as absent, so errorText_ may hold
// a message although the reader returns kOk.
int BixStream::findField(std::uint8_t tag, bool required) {
  if (skipToTag(tag) != kOk) {
    if (!required) return kFieldAbsent;
    fail("require field not exist, tag: %d", tag);
    return kDecodeError;
  }
  return readHead();
}

namespace {

// Reads the body of an integer field of type 0, 1, 2, 3 or 12, sign-extended.
int readIntegerBody(BixStream& s, std::uint8_t type, std::int64_t& out) {
  // The type must have been checked by the caller, since the default branch takes whatever is left
  // as an eight-byte integer.
  std::uint8_t b[8];
  switch (type) {
    case kBixZero:
      out = 0;
      return kOk;
    case kBixChar:
      if (int r = s.read(b, 1); r != kOk) return r;
      // Going through the signed type carries the sign into the 64 bits: the byte 0xFF becomes -1,
      // not 255.
      out = static_cast<std::int8_t>(b[0]);
      return kOk;
    case kBixShort:
      if (int r = s.read(b, 2); r != kOk) return r;
      out = static_cast<std::int16_t>(bigEndian(b, 2));
      return kOk;
    case kBixInt32:
      if (int r = s.read(b, 4); r != kOk) return r;
      out = static_cast<std::int32_t>(bigEndian(b, 4));
      return kOk;
    default: {
      if (int r = s.read(b, 8); r != kOk) return r;
      std::uint64_t u = (static_cast<std::uint64_t>(bigEndian(b, 4)) << 32) | bigEndian(b + 4, 4);
      out = static_cast<std::int64_t>(u);
      return kOk;
    }
  }
}

}  // namespace

// As in the other readers, an absent optional field gives kOk and leaves value as it was, so the
// caller can set a default beforehand.
int BixStream::readChar(std::int8_t& value, std::uint8_t tag, bool required) {
  int r = findField(tag, required);
  if (r == kFieldAbsent) return kOk;
  if (r != kOk) return r;
  if (head_.type != kBixChar && head_.type != kBixZero) {
    fail("read 'Char' type mismatch, tag: %d, get type: %d.", tag, head_.type);
    return kDecodeError;
  }
  std::int64_t v = 0;
  if ((r = readIntegerBody(*this, head_.type, v)) != kOk) return r;
  value = static_cast<std::int8_t>(v);
  return kOk;
}

// Narrower types must be accepted because the writers shrink values: a short of 5 is stored as a
// char, and 0 as a bare head.
int BixStream::readShort(std::int16_t& value, std::uint8_t tag, bool required) {
  int r = findField(tag, required);
  if (r == kFieldAbsent) return kOk;
  if (r != kOk) return r;
  if (head_.type != kBixChar && head_.type != kBixShort && head_.type != kBixZero) {
    fail("read 'Short' type mismatch, tag: %d, get type: %d.", tag, head_.type);
    return kDecodeError;
  }
  std::int64_t v = 0;
  if ((r = readIntegerBody(*this, head_.type, v)) != kOk) return r;
  value = static_cast<std::int16_t>(v);
  return kOk;
}

int BixStream::readInt32(std::int32_t& value, std::uint8_t tag, bool required) {
  int r = findField(tag, required);
  if (r == kFieldAbsent) return kOk;
  if (r != kOk) return r;
  // The comparison depends on the integer types being numbered in order of width from the char
  // type up; the zero type lies outside that run and is allowed separately.
  if (head_.type > kBixInt32 && head_.type != kBixZero) {
    fail("read 'Int32' type mismatch, tag: %d, get type: %d.", tag, head_.type);
    return kDecodeError;
  }
  std::int64_t v = 0;
  if ((r = readIntegerBody(*this, head_.type, v)) != kOk) return r;
  value = static_cast<std::int32_t>(v);
  return kOk;
}

int BixStream::readInt64(std::int64_t& value, std::uint8_t tag, bool required) {
  int r = findField(tag, required);
  if (r == kFieldAbsent) return kOk;
  if (r != kOk) return r;
  // Every integer type is accepted here, as writeInt64 may have stored any of them.
  if (head_.type > kBixInt64 && head_.type != kBixZero) {
    fail("read 'Int64' type mismatch, tag: %d, get type: %d.", tag, head_.type);
    return kDecodeError;
  }
  std::int64_t v = 0;
  if ((r = readIntegerBody(*this, head_.type, v)) != kOk) return r;
  value = v;
  return kOk;
}

// Takes both length forms, whichever the writer chose. The cursor moves past the text only after
// the copy succeeded.
int BixStream::readString(JString& value, std::uint8_t tag, bool required) {
  int r = findField(tag, required);
  if (r == kFieldAbsent) return kOk;
  if (r != kOk) return r;
  std::uint32_t len = 0;
  if (head_.type == kBixString1) {
    std::uint8_t b = 0;
    if ((r = read(&b, 1)) != kOk) return r;
    len = b;
  } else if (head_.type == kBixString4) {
    std::uint8_t b[4];
    if ((r = read(b, 4)) != kOk) return r;
    len = bigEndian(b, 4);
    // Only the four-byte form needs this limit, as one byte cannot go beyond 255.
    if (len > kMaxStringLength) {
      fail("invalid string size, tag: %d, size: %d", tag, static_cast<int>(len));
      return kDecodeError;
    }
  } else {
    fail("read 'string' type mismatch, tag: %d, get type: %d.", tag, head_.type);
    return kDecodeError;
  }
  // skipBytes is certain to fail here; it is called for its message and error code.
  if (len > remaining()) return skipBytes(len);  // records the overflow
  if ((r = value.assign(buffer_.data() + cursor_, len)) != kOk) return r;
  cursor_ += len;
  return kOk;
}

// Mirrors writeBytes: array head, element head, count, raw bytes. The element type must be char,
// since the count is used directly as a number of bytes.
int BixStream::readBytes(JString& value, std::uint8_t tag, bool required) {
  int r = findField(tag, required);
  if (r == kFieldAbsent) return kOk;
  if (r != kOk) return r;
  if (head_.type != kBixByteArray) {
    fail("type mismatch, tag: %d, type: %d", tag, head_.type);
    return kDecodeError;
  }
  if ((r = readHead()) != kOk) return r;
  if (head_.type != kBixChar) {
    fail("type mismatch, tag: %d, type: %d, %d", tag, kBixByteArray, head_.type);
    return kDecodeError;
  }
  std::int32_t len = 0;
  if ((r = readInt32(len, 0, true)) != kOk) return r;
  // Checked before the cast, which would turn -1 into the largest size.
  if (len < 0) {
    fail("invalid size, tag: %d, type: %d, %d, size: %d", tag, kBixByteArray, kBixChar, len);
    return kDecodeError;
  }
  auto n = static_cast<std::size_t>(len);
  if (n > remaining()) return skipBytes(n);  // records the overflow
  if ((r = value.assign(buffer_.data() + cursor_, n)) != kOk) return r;
  cursor_ += n;
  return kOk;
}

// Elements are not decoded: each is measured by skipping it and then handed over as raw bytes with
// its head, the form writeList writes back. The list is not cleared first, and elements added
// before a failure stay in it.
int BixStream::readList(JBlobArray& list, std::uint8_t tag, bool required) {
  int r = findField(tag, required);
  if (r == kFieldAbsent) return kOk;
  if (r != kOk) return r;
  if (head_.type != kBixList) {
    fail("read 'vector' type mismatch, tag: %d, get type: %d.", tag, head_.type);
    return kDecodeError;
  }
  std::int32_t count = 0;
  if ((r = readCount(count)) != kOk) return r;
  // An element takes at least its head byte, so a count above the remaining bytes cannot be true.
  if (count < 0 || static_cast<std::size_t>(count) > remaining()) {
    fail("invalid size, tag: %d, type: %d, size: %d", tag, kBixList, count);
    return kDecodeError;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::size_t start = cursor_;
    // Depth starts at 1 because the list itself is the first level.
    if ((r = skipOneFieldAt(1)) != kOk) return r;
    if ((r = list.pushBack(buffer_.data() + start, cursor_ - start)) != kOk) return r;
  }
  return kOk;
}

// Keys and values are passed on as encoded fields, so a later find needs its key encoded with the
// same type and tag, as AttrBundle does. Pairs put before a failure stay in the map.
int BixStream::readMap(JMapWrapper& map, std::uint8_t tag, bool required) {
  int r = findField(tag, required);
  if (r == kFieldAbsent) return kOk;
  if (r != kOk) return r;
  if (head_.type != kBixMap) {
    fail("read 'map' type mismatch, tag: %d, get type: %d.", tag, head_.type);
    return kDecodeError;
  }
  std::int32_t count = 0;
  if ((r = readCount(count)) != kOk) return r;
  // Each pair needs at least two bytes; the product is formed in 64 bits so that a large count
  // cannot wrap round and pass.
  if (count < 0 || 2 * static_cast<std::uint64_t>(count) > remaining()) {
    fail("invalid map, tag: %d, size: %d", tag, count);
    return kDecodeError;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    // Skipping the key and then the value yields three cursor positions, which bound both pieces
    // without decoding either.
    std::size_t keyStart = cursor_;
    if ((r = skipOneFieldAt(1)) != kOk) return r;
    std::size_t valueStart = cursor_;
    if ((r = skipOneFieldAt(1)) != kOk) return r;
    r = map.put(buffer_.data() + keyStart, valueStart - keyStart, buffer_.data() + valueStart,
                cursor_ - valueStart);
    if (r != kOk) return r;
  }
  return kOk;
}

// Copies the bytes between the begin and end heads. Absence is passed on as kFieldAbsent, not kOk,
// so that readStruct can tell a missing struct from an empty one and leave its target alone.
int BixStream::readStructBodyImpl(JString& value, std::uint8_t tag, bool required) {
  int r = findField(tag, required);
  if (r != kOk) return r;
  if (head_.type != kBixStructBegin) {
    fail("read 'struct' type mismatch, tag: %d, get type: %d.", tag, head_.type);
    return kDecodeError;
  }
  std::size_t start = cursor_;
  if ((r = skipToStructEndAt(0)) != kOk) return r;
  // headSize_ still belongs to the end head, because skipToStructEndAt returns right after reading
  // it.
  std::size_t end = cursor_ - headSize_;  // the struct-end head is not part of the body
  return value.assign(buffer_.data() + start, end - start);
}

// The caller sees absence as success with value unchanged.
int BixStream::readStructBody(JString& value, std::uint8_t tag, bool required) {
  int r = readStructBodyImpl(value, tag, required);
  return r == kFieldAbsent ? kOk : r;
}

// The body is decoded from a stream of its own, so readFrom cannot run into the fields behind the
// struct, and this cursor already stands behind the end head however many fields it reads.
int BixStream::readStruct(BixStruct& value, std::uint8_t tag, bool required) {
  JString body;
  int r = readStructBodyImpl(body, tag, required);
  if (r == kFieldAbsent) return kOk;
  if (r != kOk) return r;
  BixStream fields;
  if ((r = fields.setBuffer(body.bytes(), static_cast<std::size_t>(body.length()))) != kOk) return r;
  if ((r = value.readFrom(fields)) != kOk) {
    // The message was recorded in the local stream and would be lost with it.
    std::memcpy(errorText_, fields.errorText_, sizeof errorText_);
    return r;
  }
  return kOk;
}

}  // namespace zlbs
