#pragma once
// Helpers for the records' debugging descriptions.

#include <memory>
#include <string>
#include <vector>

#include "foundation/DataModel.h"

namespace nr_describe {

// The text, or "(null)" when absent.
std::string text(const NROptString& value);

// "(a, b, ...)", or "(null)" for an absent list.
std::string strings(const NRStringList& list);

// A reference to an object without a description of its own: "<Class: 0x...>",
// or "(null)".
std::string object(const char* className, const void* address);

// "(null)" for an absent record, otherwise its description().
template <class R>
std::string record(const std::shared_ptr<R>& r) {
  return r ? r->description() : std::string("(null)");
}

// A list of records as "(<each>, ...)" using describeOne for every element.
template <class R, class F>
std::string records(const NRList<std::shared_ptr<R>>& list, F describeOne) {
  if (!list) return "(null)";
  std::string out = "(";
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i) out += ", ";
    out += describeOne((*list)[i]);
  }
  return out + ")";
}

}  // namespace nr_describe
