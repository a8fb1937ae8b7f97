#pragma once
// Common ground of the plain records: the shared base NRDataModel, the types
// used for absent-or-present values, and the one-line property declaration.
//
// Absence is explicit throughout the records:
//   - a string or byte block that may be absent is a std::optional;
//   - a list is a shared reference to a vector (NRList); null means absent,
//     an empty vector is a present, empty list;
//   - a nested record is a shared reference; null means absent.
// Lists and nested records are shared between owners, as records are.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pf/core/Object.h"

// A yes/no value stored in 8 bits (0 = no).
using NRFlag = std::int8_t;

using NROptString = std::optional<std::string>;
// Byte data (same type as pf::core::Bytes); absent as std::nullopt.
using NRBytes = std::vector<std::uint8_t>;
using NROptBytes = std::optional<NRBytes>;

template <class T>
using NRList = std::shared_ptr<std::vector<T>>;
using NRStringList = NRList<std::string>;

// Makes a list holding the given elements.
template <class T>
NRList<T> NRMakeList(std::vector<T> elements = {}) {
  return std::make_shared<std::vector<T>>(std::move(elements));
}

// Declares one record property: a getter `name()`, a setter `setName(value)`
// that only stores the value, and the stored member. The member starts
// value-initialised (0, no, absent) unless NR_PROPERTY_INIT gives a default.
// Leaves the class in private access.
#define NR_PROPERTY_INIT(Type, name, Name, init)                \
 public:                                                        \
  const Type& name() const { return name##_; }                  \
  void set##Name(Type value) { name##_ = std::move(value); }    \
                                                                \
 private:                                                       \
  Type name##_ = init;

#define NR_PROPERTY(Type, name, Name)                           \
 public:                                                        \
  const Type& name() const { return name##_; }                  \
  void set##Name(Type value) { name##_ = std::move(value); }    \
                                                                \
 private:                                                       \
  Type name##_{};

// The common base of the message, account, private-message, topic and draft
// records. It has no properties and no operations of its own.
class NRDataModel : public pf::core::Object {
 public:
  NRDataModel() = default;
  ~NRDataModel() override;
};

// Account ids are compared without regard to letter case wherever records are
// looked up by id. NRAccountIdKey gives the lower-case form used as a lookup
// key; NRAccountIdEquals compares two ids that way. Only ASCII letters change
// case; other bytes are compared as they are.
std::string NRAccountIdKey(std::string_view accountId);
bool NRAccountIdEquals(std::string_view a, std::string_view b);
