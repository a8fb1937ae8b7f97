// Reads arbitrary property-list text as a keyed archive of a small record
// graph: it must fail cleanly or succeed, never crash or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pf/core/ClassRegistry.h"
#include "pf/core/KeyedArchive.h"
#include "pf/core/PropertyList.h"

using namespace pf::core;

namespace {
// Holds both a single link and a list of its own class, so one archive can describe chains, trees
// and nodes reached by two paths.
class FuzzNode : public Object, public Codable {
 public:
  std::int64_t id = 0;
  std::int32_t small = 0;
  double real = 0;
  bool flag = false;
  std::optional<std::string> text;
  std::optional<Bytes> data;
  std::shared_ptr<FuzzNode> next;
  std::vector<std::shared_ptr<FuzzNode>> children;
  Value extra;

  // Writes only id, next and children, fewer fields than initWithCoder reads, so the second
  // archive is no full copy of the input.
  void encodeWithCoder(Coder& c) const override {
    c.encodeInt64("id", id);
    c.encodeObject("next", Value(next));
    c.encodeObjects("children", children);
  }
  int initWithCoder(Coder& c) override {
    id = c.decodeInt64("id");
    small = c.decodeInt32("small");
    real = c.decodeDouble("real");
    flag = c.decodeBool("flag");
    text = c.decodeString("text");
    data = c.decodeData("data");
    next = c.decodeObjectOfClass<FuzzNode>("next");
    children = c.decodeObjectsOfClass<FuzzNode>("children");
    // No class is asked for here, unlike next and children, so the archive decides what arrives.
    extra = c.decodeObject("extra");
    return 0;
  }
};
// An Object that is not Codable, registered so that an archive can also name a class without coder
// methods.
class FuzzPlain : public Object {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // The static initialiser registers both names once per process, before the first archive is
  // read.
  static const bool registered = [] {
    registerClass<FuzzNode>("N");
    registerClass<FuzzPlain>("P");
    return true;
  }();
  (void)registered;
  auto archive = readPropertyList(std::string_view(reinterpret_cast<const char*>(bytes), size));
  if (!archive) return 0;
  Value root;
  if (unarchiveValue(*archive, root) == kArchiveOk) {
    Value again;
    archiveValue(root, again);
  }
  return 0;
}
