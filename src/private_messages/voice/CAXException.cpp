/*
 * Carries the name of a failed operation with its error code, and formats such codes for log
 * lines.
 */
#include "private_messages/voice/CAXException.h"

#include <cctype>
#include <cstring>

CAXException::CAXException(const char* operation, std::int32_t error) : error_(error) {
  // A null operation becomes an empty text, and a long one is cut to fit the buffer.
  std::strncpy(operation_, operation ? operation : "", sizeof operation_ - 1);
  operation_[sizeof operation_ - 1] = '\0';
}

std::string CAXException::formatError(std::int32_t error) {
  auto u = static_cast<std::uint32_t>(error);
  // Highest byte first: 0x666D743F prints as 'fmt?', while -50 contains unprintable bytes and
  // comes out as the number.
  char c[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
               static_cast<char>(u)};
  bool printable = true;
  for (char ch : c) printable = printable && std::isprint(static_cast<unsigned char>(ch));
  if (printable) return std::string("'") + std::string(c, 4) + "'";
  return std::to_string(error);
}
