/*
 * Serialises values as tagged fields into a growable byte buffer. A head holding type and tag goes
 * first, then any payload, with numbers in big-endian order, and all output passes through append,
 * which has reserve enlarge the buffer. Integers are handed down to the narrowest writer that
 * holds them, while containers combine a head, a count and elements written by the other writers.
 */
#include "wire/BixOutputStream.h"

#include <cstring>
#include <limits>
#include <new>

#include "Format.h"
#include "wire/BixException.h"

namespace qor {

using detail::format;

namespace {

// Fills from the last byte backwards: 300 in 2 bytes stores 0x2C in out[1], then 0x01 in out[0].
void putBigEndian(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

// Counts of maps, lists and byte arrays travel as int32.
void checkCount(std::size_t count, std::uint8_t tag) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw BixEncodeException(format("invalid size, tag: %d, size: %zu", int{tag}, count));
  }
}

}  // namespace

// Can only shrink: a larger length is ignored, as it would expose bytes that hold no current
// output. Capacity is kept, so setLength(0) readies the same buffer for reuse.
void BixOutputStream::setLength(std::size_t length) {
  if (length <= length_) length_ = length;
}

void BixOutputStream::reserve(std::size_t size) {
  if (capacity_ >= size) return;
  // Keeps the doubling below from wrapping round to a small capacity.
  if (size > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
  const std::size_t capacity = size * 2;
  auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  if (length_ != 0) std::memcpy(grown.get(), data_.get(), length_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

void BixOutputStream::append(const void* bytes, std::size_t count) {
  // An empty vector's data() may be null, which memcpy must not be given.
  if (count == 0) return;
  reserve(length_ + count);
  std::memcpy(data_.get() + length_, bytes, count);
  length_ += count;
}

// Tags 0 to 14 share one byte with the type. A high nibble of 0xF means that the tag follows in
// its own byte, so tag 15 already takes two bytes.
void BixOutputStream::writeHead(std::uint8_t type, std::uint8_t tag) {
  if (tag < 15) {
    const std::uint8_t b = static_cast<std::uint8_t>((tag << 4) | (type & 0x0F));
    append(&b, 1);
  } else {
    const std::uint8_t b = static_cast<std::uint8_t>(0xF0 | (type & 0x0F));
    append(&b, 1);
    append(&tag, 1);
  }
}

void BixOutputStream::writeChar(std::int8_t value, std::uint8_t tag) {
  if (value == 0) {
    writeHead(kBixZero, tag);
    return;
  }
  writeHead(kBixChar, tag);
  const std::uint8_t b = static_cast<std::uint8_t>(value);
  append(&b, 1);
}

void BixOutputStream::writeShort(std::int16_t value, std::uint8_t tag) {
  if (value >= -128 && value <= 127) {
    writeChar(static_cast<std::int8_t>(value), tag);
    return;
  }
  writeHead(kBixShort, tag);
  std::uint8_t b[2];
  putBigEndian(b, static_cast<std::uint16_t>(value), 2);
  append(b, 2);
}

void BixOutputStream::writeInt32(std::int32_t value, std::uint8_t tag) {
  if (value >= -32768 && value <= 32767) {
    writeShort(static_cast<std::int16_t>(value), tag);
    return;
  }
  writeHead(kBixInt32, tag);
  std::uint8_t b[4];
  putBigEndian(b, static_cast<std::uint32_t>(value), 4);
  append(b, 4);
}

// Small values pass down the chain: 5 ends in writeChar as a head and one byte, 200 stops at
// writeShort as 00 C8, and 0 is a head alone. A reader must therefore accept narrower types than
// the field's own.
void BixOutputStream::writeInt64(std::int64_t value, std::uint8_t tag) {
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    writeInt32(static_cast<std::int32_t>(value), tag);
    return;
  }
  writeHead(kBixInt64, tag);
  std::uint8_t b[8];
  putBigEndian(b, static_cast<std::uint64_t>(value), 8);
  append(b, 8);
}

void BixOutputStream::writeString(const std::string& value, std::uint8_t tag) {
  const std::size_t n = value.size();
  // Checked before the head goes out, so a rejected string adds nothing to the stream.
  if (n > kBixMaxStringSize) {
    throw BixEncodeException(format("invalid string size, tag: %d, size: %zu", int{tag}, n));
  }
  // 255 still fits the one-byte length; 256 is written as 00 00 01 00.
  if (n <= 255) {
    writeHead(kBixShortString, tag);
    const std::uint8_t b = static_cast<std::uint8_t>(n);
    append(&b, 1);
  } else {
    writeHead(kBixLongString, tag);
    std::uint8_t b[4];
    putBigEndian(b, n, 4);
    append(b, 4);
  }
  append(value.data(), n);
}

// The cast narrows, so callers run checkCount first.
void BixOutputStream::writeCount(std::size_t count, std::uint8_t tag) {
  writeInt32(static_cast<std::int32_t>(count), tag);
}

// Three bytes under tag 7 take 7 bytes in all: head, element head, count as a head plus 03, then
// the raw data without heads of its own.
void BixOutputStream::writeBytes(const Bytes& value, std::uint8_t tag) {
  checkCount(value.size(), tag);
  writeHead(kBixByteArray, tag);
  writeHead(kBixChar, 0);
  writeCount(value.size(), 0);
  append(value.data(), value.size());
}

void BixOutputStream::writeStringMap(const StringMap& value, std::uint8_t tag) {
  checkCount(value.size(), tag);
  writeHead(kBixMap, tag);
  writeCount(value.size(), 0);
  // Tags start over in each entry: 0 for the key, 1 for the value.
  for (const auto& [key, entry] : value) {
    writeString(key, 0);
    writeString(entry, 1);
  }
}

void BixOutputStream::writeTypedBytesMap(const TypedBytesMap& value, std::uint8_t tag) {
  checkCount(value.size(), tag);
  writeHead(kBixMap, tag);
  writeCount(value.size(), 0);
  for (const auto& [key, entry] : value) {
    writeString(key, 0);
    writeBytes(entry, 1);
  }
}

void BixOutputStream::writeAttrMap(const AttrMap& value, std::uint8_t tag) {
  checkCount(value.size(), tag);
  writeHead(kBixMap, tag);
  writeCount(value.size(), 0);
  for (const auto& [key, entry] : value) {
    writeString(key, 0);
    writeTypedBytesMap(entry, 1);
  }
}

void BixOutputStream::writeInt64List(const std::vector<std::int64_t>& value, std::uint8_t tag) {
  checkCount(value.size(), tag);
  writeHead(kBixList, tag);
  writeCount(value.size(), 0);
  // Elements all carry tag 0, so only the count tells where the list ends.
  for (const std::int64_t element : value) writeInt64(element, 0);
}

void BixOutputStream::writeStringList(const std::vector<std::string>& value, std::uint8_t tag) {
  checkCount(value.size(), tag);
  writeHead(kBixList, tag);
  writeCount(value.size(), 0);
  for (const auto& element : value) writeString(element, 0);
}

}  // namespace qor
