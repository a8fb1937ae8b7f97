#pragma once
// NRContextNumber: a signed 64-bit number as an object, for the `context` of
// a request (which holds an object) and for keys that screens hand in: the
// message id of a comment list, the identity of the screen that asked for a
// topic list.

#include <cstdint>
#include <memory>

#include "pf/core/Object.h"

class NRContextNumber : public pf::core::Object {
 public:
  explicit NRContextNumber(std::int64_t value = 0) : value_(value) {}
  ~NRContextNumber() override;

  static std::shared_ptr<NRContextNumber> make(std::int64_t value) { return std::make_shared<NRContextNumber>(value); }
  // The number an object identity is read as: the address as a signed
  // integer, widened to 64 bits.
  static std::int64_t identityOf(const void* object) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(object));
  }

  std::int64_t value() const { return value_; }

 private:
  std::int64_t value_;
};

using NRContextNumberRef = std::shared_ptr<NRContextNumber>;
