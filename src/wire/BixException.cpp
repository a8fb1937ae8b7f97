/*
 * Passes the message to std::runtime_error, whose what() returns it.
 */
#include "wire/BixException.h"

namespace qor {

BixException::BixException(const std::string& message) : std::runtime_error(message) {}

}  // namespace qor
