/*
 * Keeps named attributes as encoded bytes in attributes_, filed first by name and then by type
 * name. A put encodes its value at tag 0 in the shared writer_ and copies the bytes into the map;
 * a get looks the bytes up, points the shared reader_ at them and decodes. encodeBody and
 * decodeBody move the whole map to and from one byte block through the same writer_ and reader_,
 * so calls on one bundle must not overlap.
 */
#include "wire/AttrBundle.h"

#include <limits>
#include <stdexcept>

namespace qor {

namespace {

// These names are lookup keys and are also written out with the map by encodeBody, so a changed
// spelling no longer matches data encoded under the old one.
constexpr const char* kInt32 = "int32";
constexpr const char* kChar = "char";
constexpr const char* kShort = "short";
constexpr const char* kBool = "bool";
constexpr const char* kInt64 = "int64";
constexpr const char* kString = "string";
constexpr const char* kCharList = "list<char>";
constexpr const char* kStringMap = "map<string,string>";
constexpr const char* kInt32List = "list<int32>";
constexpr const char* kStringList = "list<string>";
constexpr const char* kInt64List = "list<int64>";

// setBuffer takes a 32-bit length. Without the check, a block of 4294967301 bytes would be cut to
// a length of 5.
std::uint32_t streamLength(std::size_t length) {
  if (length > std::numeric_limits<std::uint32_t>::max()) {
    throw std::runtime_error("AttrBundle value too long");
  }
  return static_cast<std::uint32_t>(length);
}

}  // namespace

// Resets the shared writer so that endPut copies the bytes of one value and not those of the value
// before it.
BixOutputStream& AttrBundle::beginPut() {
  writer_.setLength(0);
  return writer_;
}

void AttrBundle::endPut(const std::string& name, const std::string& typeName) {
  // Replaces the bytes held under the same name and type. A put of the same name with another type
  // adds a second entry beside the first.
  Bytes& bytes = attributes_[name][typeName];
  bytes.assign(writer_.data(), writer_.data() + writer_.length());
}

void AttrBundle::put(const std::string& name, std::int32_t value) {
  beginPut().writeInt32(value, 0);
  endPut(name, kInt32);
}

void AttrBundle::put(const std::string& name, std::int8_t value) {
  beginPut().writeChar(value, 0);
  endPut(name, kChar);
}

void AttrBundle::put(const std::string& name, std::int16_t value) {
  beginPut().writeShort(value, 0);
  endPut(name, kShort);
}

void AttrBundle::put(const std::string& name, bool value) {
  // A bool has the same encoding as the char 1 or 0, so the stored type name is what tells the two
  // apart.
  beginPut().writeChar(value ? 1 : 0, 0);
  endPut(name, kBool);
}

void AttrBundle::put(const std::string& name, std::int64_t value) {
  beginPut().writeInt64(value, 0);
  endPut(name, kInt64);
}

void AttrBundle::put(const std::string& name, const std::string& value) {
  beginPut().writeString(value, 0);
  endPut(name, kString);
}

void AttrBundle::put(const std::string& name, const Bytes& value) {
  beginPut().writeBytes(value, 0);
  endPut(name, kCharList);
}

void AttrBundle::put(const std::string& name, const StringMap& value) {
  beginPut().writeStringMap(value, 0);
  endPut(name, kStringMap);
}

void AttrBundle::put(const std::string& name, const std::vector<std::int64_t>& value) {
  beginPut().writeInt64List(value, 0);
  endPut(name, kInt64List);
}

// Finds the bytes for a name and type, and throws if either is missing. The exact type name is
// tried first; failing that, the first stored entry is taken if its type name contains '?'.
BixInputStream& AttrBundle::readerFor(const std::string& name, const std::string& typeName) {
  const auto attribute = attributes_.find(name);
  if (attribute == attributes_.end()) {
    throw std::runtime_error("AttrBundle not found key:" + name + ",type:" + typeName);
  }
  const TypedBytesMap& values = attribute->second;
  auto entry = values.find(typeName);
  if (entry == values.end() && !values.empty() &&
      values.begin()->first.find('?') != std::string::npos) {
    entry = values.begin();  // the first stored type name is a wildcard
  }
  if (entry == values.end()) {
    std::string message = "AttrBundle type match fail,key:" + name + ",type:" + typeName + ",";
    if (!values.empty()) message += "may be:" + values.begin()->first;
    throw std::runtime_error(message);
  }
  const Bytes& bytes = entry->second;
  // The reader borrows these bytes without copying them, so attributes_ must stay unchanged until
  // the caller has finished decoding.
  reader_.setBuffer(bytes.data(), streamLength(bytes.size()));
  return reader_;
}

// The read is required, so empty stored bytes throw instead of leaving value as it was. The other
// typed getters work the same way.
void AttrBundle::get(const std::string& name, std::int32_t& value) {
  readerFor(name, kInt32).readInt32(value, 0, true);
}

void AttrBundle::get(const std::string& name, std::int8_t& value) {
  readerFor(name, kChar).readChar(value, 0, true);
}

void AttrBundle::get(const std::string& name, std::int16_t& value) {
  readerFor(name, kShort).readShort(value, 0, true);
}

void AttrBundle::get(const std::string& name, bool& value) {
  std::int8_t c = value ? 1 : 0;
  readerFor(name, kBool).readChar(c, 0, true);
  // Any nonzero char counts as true, not just the 1 that put writes.
  value = c != 0;
}

void AttrBundle::get(const std::string& name, std::int64_t& value) {
  readerFor(name, kInt64).readInt64(value, 0, true);
}

void AttrBundle::get(const std::string& name, std::string& value) {
  readerFor(name, kString).readString(value, 0, true);
}

std::string AttrBundle::get(const std::string& name) {
  std::string value;
  get(name, value);
  return value;
}

void AttrBundle::get(const std::string& name, Bytes& value) {
  readerFor(name, kCharList).readBytes(value, 0, true);
}

void AttrBundle::get(const std::string& name, StringMap& value) {
  readerFor(name, kStringMap).readStringMap(value, 0, true);
}

void AttrBundle::get(const std::string& name, std::vector<std::int32_t>& value) {
  readerFor(name, kInt32List).readList(value, 0, true);
}

void AttrBundle::get(const std::string& name, std::vector<std::string>& value) {
  readerFor(name, kStringList).readList(value, 0, true);
}

void AttrBundle::encodeBody(Bytes& out) {
  writer_.setLength(0);
  writer_.writeAttrMap(attributes_, 0);
  out.assign(writer_.data(), writer_.data() + writer_.length());
}

// The old attributes are dropped first, so a failed decode does not bring them back. Keys and
// values are copied out of bytes, which need not outlive the call.
void AttrBundle::decodeBody(const std::uint8_t* bytes, std::size_t length) {
  attributes_.clear();
  reader_.setBuffer(bytes, streamLength(length));
  reader_.readAttrMap(attributes_, 0, true);
}

}  // namespace qor
