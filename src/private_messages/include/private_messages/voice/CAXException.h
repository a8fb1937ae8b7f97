#pragma once
// The failure of an audio or clip-file step: the step's text (at most 255
// characters) and the status code.

#include <cstdint>
#include <string>

class CAXException {
 public:
  CAXException(const char* operation, std::int32_t error);

  const char* operation() const { return operation_; }
  std::int32_t error() const { return error_; }
  // The code as four quoted characters when all four bytes are printable,
  // else as a decimal number.
  static std::string formatError(std::int32_t error);

 private:
  char operation_[256];
  std::int32_t error_;
};
