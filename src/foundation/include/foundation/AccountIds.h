#pragma once

// Account ids name one account whatever the case of their letters.

#include <strings.h>

#include "foundation/DataModel.h"

namespace nrids {

// Both ids present and naming the same account.
inline bool sameAccountId(const NROptString& a, const NROptString& b) {
  return a && b && a->size() == b->size() && strcasecmp(a->c_str(), b->c_str()) == 0;
}

}  // namespace nrids
