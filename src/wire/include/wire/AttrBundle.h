#pragma once
// The named-attribute container: attribute name -> (type name -> encoded value).

#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"
#include "wire/WireTypes.h"

namespace qor {

// A wire structure that can be stored in the container.
template <class T>
concept BixWritable = requires(const T& value, BixOutputStream& out) {
  { T::className() } -> std::convertible_to<std::string>;
  value.writeTo(out);
};

template <class T>
concept BixNamedReadable = BixReadable<T> && requires {
  { T::className() } -> std::convertible_to<std::string>;
};

class AttrBundle {
 public:
  AttrBundle() = default;
  AttrBundle(const AttrBundle&) = delete;
  AttrBundle& operator=(const AttrBundle&) = delete;

  // Files the value's encoding (one field with tag 0) under the name and the
  // value type's name, replacing only the bytes under that type name.
  void put(const std::string& name, std::int32_t value);
  void put(const std::string& name, std::int8_t value);
  void put(const std::string& name, std::int16_t value);
  void put(const std::string& name, bool value);
  void put(const std::string& name, std::int64_t value);
  void put(const std::string& name, const std::string& value);
  void put(const std::string& name, const char* value) { put(name, std::string(value)); }
  void put(const std::string& name, const Bytes& value);
  void put(const std::string& name, const StringMap& value);
  void put(const std::string& name, const std::vector<std::int64_t>& value);
  template <BixWritable T>
  void put(const std::string& name, const T& value) {
    BixOutputStream& out = beginPut();
    out.writeHead(kBixStructBegin, 0);
    value.writeTo(out);
    out.writeHead(kBixStructEnd, 0);
    endPut(name, T::className());
  }

  // Decodes the value filed under the name and the destination's type name.
  // An absent name or type raises std::runtime_error; errors inside the
  // value's bytes raise BixDecodeException.
  void get(const std::string& name, std::int32_t& value);
  void get(const std::string& name, std::int8_t& value);
  void get(const std::string& name, std::int16_t& value);
  void get(const std::string& name, bool& value);
  void get(const std::string& name, std::int64_t& value);
  void get(const std::string& name, std::string& value);
  void get(const std::string& name, Bytes& value);
  void get(const std::string& name, StringMap& value);
  void get(const std::string& name, std::vector<std::int32_t>& value);
  void get(const std::string& name, std::vector<std::string>& value);
  std::string get(const std::string& name);
  template <BixNamedReadable T>
  void get(const std::string& name, T& value) {
    readerFor(name, T::className()).readStruct(value, 0, true);
  }
  template <BixNamedReadable T>
  void get(const std::string& name, std::vector<T>& value) {
    readerFor(name, "list<" + T::className() + ">").readList(value, 0, true);
  }

  // The attributes; callers look a name up before calling get.
  const AttrMap& attributes() const { return attributes_; }
  AttrMap& attributes() { return attributes_; }

  // The attributes as body bytes (writeAttrMap with tag 0).
  void encodeBody(Bytes& out);
  // Replaces the attributes with those read from body bytes (readAttrMap, tag
  // 0, required). The bytes need not outlive the call.
  void decodeBody(const std::uint8_t* bytes, std::size_t length);

  BixInputStream& reader() { return reader_; }
  BixOutputStream& writer() { return writer_; }

 private:
  BixOutputStream& beginPut();
  void endPut(const std::string& name, const std::string& typeName);
  // Points the reader at the bytes under the name and type name (or the
  // wildcard entry) and returns it.
  BixInputStream& readerFor(const std::string& name, const std::string& typeName);

  AttrMap attributes_;
  BixInputStream reader_;
  BixOutputStream writer_;
};

}  // namespace qor
