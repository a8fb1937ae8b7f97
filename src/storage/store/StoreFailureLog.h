#pragma once
// The line a store failure leaves on standard error when no handler takes it.
// The failure's text carries SQLite's message, which can quote names and
// values from the file: it is escaped as the location SDK escapes its lines,
// so it can neither break the line nor reach a terminal as control codes.

#include <string>
#include <string_view>

#include "foundation/NRError.h"

namespace storage {

// Backslash, CR, LF and tab as \\, \r, \n and \t; every other control
// character (C0, DEL, C1) and every byte that is not part of well-formed
// UTF-8 as \xHH; all else as it is.
std::string escapeLogText(std::string_view text);

// "<domain> (<code>): <description>", escaped, one line.
std::string storeFailureLine(const NRError& error);
void printStoreFailure(const NRError& error);

}  // namespace storage
