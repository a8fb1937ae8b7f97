#pragma once
// A command's request body as its handlers read it: only the parameters the
// command declares, each of which the bounds table (SampleTextBounds) has
// checked before any handler runs. A handler that reads another name would
// take something no bound has seen; that is the handler's fault, so the read
// throws UndeclaredParameter (the service answers its own failure and logs
// the name) rather than hand the value over.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "loopback/command_server.h"
#include "protocol/NRCommandSchema.h"

namespace sample {

struct UndeclaredParameter : std::logic_error {
  UndeclaredParameter(const std::string& command, const std::string& name)
      : std::logic_error("command " + command + " read the undeclared parameter " + name) {}
};

class DeclaredParams {
 public:
  DeclaredParams(const NRCommandEntry& entry, const nrloop::CommandAttrs& attrs) : entry_(entry), attrs_(attrs) {}

  const NRCommandEntry& entry() const { return entry_; }
  bool declares(const std::string& name) const {
    for (const NRParamDesc& p : entry_.requestParas())
      if (name == p.paraName) return true;
    return false;
  }
  // The body, once `name` is known to be one of the command's parameters.
  const nrloop::CommandAttrs& attrs(const std::string& name) const {
    if (!declares(name)) throw UndeclaredParameter(entry_.functionName, name);
    return attrs_;
  }

  bool has(const std::string& name) const { return attrs(name).has(name); }
  std::optional<std::int32_t> int32(const std::string& name) const { return attrs(name).int32(name); }
  std::optional<std::int16_t> int16(const std::string& name) const { return attrs(name).int16(name); }
  std::optional<std::int8_t> int8(const std::string& name) const { return attrs(name).int8(name); }
  std::optional<bool> boolean(const std::string& name) const { return attrs(name).boolean(name); }
  std::optional<std::int64_t> int64(const std::string& name) const { return attrs(name).int64(name); }
  std::optional<std::string> string(const std::string& name) const { return attrs(name).string(name); }
  std::optional<qor::Bytes> bytes(const std::string& name) const { return attrs(name).bytes(name); }
  std::optional<qor::StringMap> stringMap(const std::string& name) const { return attrs(name).stringMap(name); }
  template <qor::BixNamedReadable T>
  std::optional<T> structure(const std::string& name) const {
    return attrs(name).template structure<T>(name);
  }
  template <qor::BixNamedReadable T>
  std::optional<std::vector<T>> structList(const std::string& name) const {
    return attrs(name).template structList<T>(name);
  }

 private:
  const NRCommandEntry& entry_;
  const nrloop::CommandAttrs& attrs_;
};

}  // namespace sample
