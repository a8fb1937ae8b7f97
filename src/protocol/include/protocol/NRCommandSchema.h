#pragma once
// The command schema table: for each command (function name) the class of its
// request record, the ordered parameters of its request body, the class of its
// response record and the ordered parameters of its reply body. Built once from
// ProtocolCommands.def and never changed; safe to read from any thread.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "pf/core/Value.h"
#include "protocol/NRParamType.h"

// One parameter description.
struct NRParamDesc {
  const char* paraName;  // attribute name in the body and property name of the record
  const char* paraType;  // the type word as the table spells it
  NRParamType type;      // the parsed word; Unknown outside the vocabulary
  bool header;           // travels among the envelope attributes (no entry sets it)
  bool optional;         // the other side may leave it out (changes nothing)
};

// One command entry.
struct NRCommandEntry {
  const char* functionName;
  const char* requestClass;   // as the entry spells it; four name no class
  const NRParamDesc* requestParams;
  std::size_t requestParamCount;
  const char* responseClass;  // always a registered class
  const NRParamDesc* responseParams;
  std::size_t responseParamCount;

  std::span<const NRParamDesc> requestParas() const { return {requestParams, requestParamCount}; }
  std::span<const NRParamDesc> responseParas() const { return {responseParams, responseParamCount}; }
};

// A record class of a command, whether or not the command has an entry.
struct NRRecordClassInfo {
  const char* className;
  const char* functionName;
  bool isRequest;
  bool hasSchemaEntry;
};

class NRCommandSchema {
 public:
  // The one table of the process.
  static const NRCommandSchema& shared();

  // The entry of a function name (case-sensitive); null when it has none.
  const NRCommandEntry* find(std::string_view functionName) const;

  // Every entry, in the order of the description.
  std::span<const NRCommandEntry> entries() const;

  // The table as a property list: function name -> {"RequestClass",
  // "RequestParas", "ResponseClass", "ResponseParas"}, each parameter a
  // dictionary {"paraName", "paraType", "header", "optional"}.
  pf::core::Value toPropertyList() const;

  // Every request and response record class, base classes first.
  static std::span<const NRRecordClassInfo> recordClasses();
  // The request or response record class of a command (also of a command
  // without entry); null when it has none.
  static const char* requestClassOf(std::string_view functionName);
  static const char* responseClassOf(std::string_view functionName);

 private:
  NRCommandSchema();
  std::vector<const NRCommandEntry*> byName_;
};
