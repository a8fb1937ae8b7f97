#pragma once

#include <stdexcept>
#include <string>

namespace qor {

// Base of the stream errors; the formatted message is the exception's text.
class BixException : public std::runtime_error {
 public:
  explicit BixException(const std::string& message);
};

// Every error of the input stream.
class BixDecodeException : public BixException {
 public:
  using BixException::BixException;
};

// The error of the output stream (a string too long to write).
class BixEncodeException : public BixException {
 public:
  using BixException::BixException;
};

}  // namespace qor
