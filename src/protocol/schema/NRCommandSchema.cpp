/*
 * Turns the command definition list into constant tables at compile time by including it several
 * times under different macros. The first passes make parameter lists and names keyed by function
 * name, and the later ones join them into command entries and record class rows. At run time one
 * shared schema keeps a sorted index of pointers into the entries for lookup, and can export the
 * entries as nested dictionaries.
 */
#include "protocol/NRCommandSchema.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The parameter lists of every record, each closed by an empty description
// (so that an empty list is still an array).
#define NR_PARAM_LIST(Class) constexpr NRParamDesc kParams_##Class[] = {
// Storing the table class under the function name lets the response line, which knows only fn,
// pick it up when the entry is made.
#define NR_REQUEST(Class, Base, fn, servant, tableClass) \
  constexpr const char* kTableRequestClass_##fn = tableClass;  \
  NR_PARAM_LIST(Class)
#define NR_RESPONSE(Class, fn, servant) NR_PARAM_LIST(Class)
// No command entry refers to the lists of local records, hence maybe_unused.
#define NR_LOCAL_REQUEST(Class, Base, fn, servant) [[maybe_unused]] NR_PARAM_LIST(Class)
#define NR_LOCAL_RESPONSE(Class, fn, servant) [[maybe_unused]] NR_PARAM_LIST(Class)
#define NR_PARAM(name, Name, type) {#name, #type, NRParamTypeFromWord(#type), false, false},
// Differs from NR_PARAM in the last flag alone, which marks the parameter as optional.
#define NR_PARAM_OPTIONAL(name, Name, type) {#name, #type, NRParamTypeFromWord(#type), false, true},
// The C++ type is dropped: the schema describes a parameter by its type word.
#define NR_PARAM_AS(name, Name, type, Cpp) NR_PARAM(name, Name, type)
#define NR_PARAM_BASE(name, type) NR_PARAM(name, name, type)
// The closing element is not a parameter, so the counts subtract one: two parameters make an array
// of three and a count of 2.
#define NR_END() \
  {}             \
  }              \
  ;
#include "protocol/ProtocolCommands.def"
#undef NR_PARAM_LIST

// The request record of each command, by function name, for its entry.
#define NR_REQUEST(Class, Base, fn, servant, tableClass) constexpr const NRParamDesc* kRequestParams_##fn = kParams_##Class; \
  constexpr std::size_t kRequestParamCount_##fn = std::size(kParams_##Class) - 1;
#include "protocol/ProtocolCommands.def"

// One entry per command with a schema entry, made when its response is seen.
constexpr NRCommandEntry kEntries[] = {
#define NR_RESPONSE(Class, fn, servant)                                                               \
  {#fn,   kTableRequestClass_##fn, kRequestParams_##fn, kRequestParamCount_##fn, #Class, kParams_##Class, \
   std::size(kParams_##Class) - 1},
#include "protocol/ProtocolCommands.def"
};

// Wider than kEntries, since local records have rows too; their last flag is false.
constexpr NRRecordClassInfo kRecordClasses[] = {
#define NR_REQUEST(Class, Base, fn, servant, tableClass) {#Class, #fn, true, true},
#define NR_RESPONSE(Class, fn, servant) {#Class, #fn, false, true},
#define NR_LOCAL_REQUEST(Class, Base, fn, servant) {#Class, #fn, true, false},
#define NR_LOCAL_RESPONSE(Class, fn, servant) {#Class, #fn, false, false},
#include "protocol/ProtocolCommands.def"
};

const char* recordClassOf(std::string_view functionName, bool request) {
  for (const auto& info : kRecordClasses) {
    if (info.isRequest == request && functionName == info.functionName) return info.className;
  }
  // Null tells the caller that no record of the wanted direction has this function name.
  return nullptr;
}

pf::core::Value paramList(std::span<const NRParamDesc> params) {
  pf::core::Array list;
  list.reserve(params.size());
  for (const auto& p : params) {
    pf::core::Dictionary d;
    d["paraName"] = pf::core::Value(p.paraName);
    d["paraType"] = pf::core::Value(p.paraType);
    d["header"] = pf::core::Value(p.header);
    d["optional"] = pf::core::Value(p.optional);
    list.emplace_back(std::move(d));
  }
  return pf::core::Value(std::move(list));
}

}  // namespace

// The static is built on the first call, once even if threads race for it.
const NRCommandSchema& NRCommandSchema::shared() {
  static const NRCommandSchema schema;
  return schema;
}

NRCommandSchema::NRCommandSchema() {
  byName_.reserve(std::size(kEntries));
  for (const auto& e : kEntries) byName_.push_back(&e);
  // find() searches by halves and needs this order. Only the pointers are sorted; entries() still
  // gives the order of the definition list.
  std::sort(byName_.begin(), byName_.end(),
            [](const NRCommandEntry* a, const NRCommandEntry* b) { return std::strcmp(a->functionName, b->functionName) < 0; });
}

const NRCommandEntry* NRCommandSchema::find(std::string_view functionName) const {
  auto it = std::lower_bound(byName_.begin(), byName_.end(), functionName,
                             [](const NRCommandEntry* e, std::string_view name) { return e->functionName < name; });
  // lower_bound gives the first name not less than the one sought: with "b" and "d" in the index,
  // "c" lands on "d", so equality must be checked.
  if (it == byName_.end() || (*it)->functionName != functionName) return nullptr;
  return *it;
}

std::span<const NRCommandEntry> NRCommandSchema::entries() const { return kEntries; }

pf::core::Value NRCommandSchema::toPropertyList() const {
  pf::core::Dictionary table;
  for (const auto& e : kEntries) {
    pf::core::Dictionary entry;
    // This is the table class named in the definition, which need not equal the record class that
    // requestClassOf returns.
    entry["RequestClass"] = pf::core::Value(e.requestClass);
    entry["RequestParas"] = paramList(e.requestParas());
    entry["ResponseClass"] = pf::core::Value(e.responseClass);
    entry["ResponseParas"] = paramList(e.responseParas());
    table[e.functionName] = pf::core::Value(std::move(entry));
  }
  return pf::core::Value(std::move(table));
}

std::span<const NRRecordClassInfo> NRCommandSchema::recordClasses() { return kRecordClasses; }

const char* NRCommandSchema::requestClassOf(std::string_view functionName) { return recordClassOf(functionName, true); }

const char* NRCommandSchema::responseClassOf(std::string_view functionName) {
  return recordClassOf(functionName, false);
}
