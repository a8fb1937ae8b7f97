/*
 * Turns optional texts, lists and object references into debugging text, keeping absent apart from
 * empty: an absent list gives "(null)", an empty one "()".
 */
#include "records/Describe.h"

#include <cstdio>

namespace nr_describe {

std::string text(const NROptString& value) { return value ? *value : std::string("(null)"); }

std::string strings(const NRStringList& list) {
  if (!list) return "(null)";
  std::string out = "(";
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i) out += ", ";
    out += (*list)[i];
  }
  return out + ")";
}

std::string object(const char* className, const void* address) {
  if (!address) return "(null)";
  char buf[64];
  // A long class name is cut, as snprintf writes at most 63 characters and the NUL.
  std::snprintf(buf, sizeof buf, "<%s: %p>", className, address);
  return buf;
}

}  // namespace nr_describe
