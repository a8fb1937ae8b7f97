#pragma once
// The list and attribute forms shared by every structure's converters.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "wire/AttrBundle.h"
#include "wire/StructInfo.h"

namespace qor::convert {

// One record per element in wire order; null for an empty vector; elements
// that convert to nothing are left out (the list may end up empty).
template <class R, class W>
NRList<std::shared_ptr<R>> arrayFromWire(const std::vector<W>& wire,
                                         std::shared_ptr<R> (*convert)(const W&)) {
  if (wire.empty()) return nullptr;
  auto list = std::make_shared<std::vector<std::shared_ptr<R>>>();
  list->reserve(wire.size());
  for (const W& element : wire) {
    if (auto record = convert(element)) list->push_back(std::move(record));
  }
  return list;
}

// Decodes the attribute as a W and converts it; the default result (null or 0)
// when the container has no attribute of that name. The decoded value is a
// local, so it is gone when this returns or throws.
template <class W, class Convert>
auto fromAttr(AttrBundle& attrs, const std::string& name, Convert convert)
    -> decltype(convert(std::declval<const W&>())) {
  if (!attrs.attributes().contains(name)) return {};
  W wire{};
  attrs.get(name, wire);
  return convert(wire);
}

// Converts a list of structures while it is decoded: each element is read
// into one structure and turned into its record at once, so that no list of
// structures is built. Results and errors are those of decoding the
// whole list and converting it with arrayFromWire.
template <class W, class R>
class RecordStream {
 public:
  // Turns the element just read into its record; it may take the
  // element's texts and lists, which are not used again.
  using Convert = std::shared_ptr<R> (*)(W&);

  // What the container's list read needs: W's name and fields, and list
  // functions that hand out the one structure (the "list" they are given is
  // a vector holding this stream as its only element).
  static std::string className() { return W::className(); }
  static const StructInfo& info() {
    static const StructInfo kInfo{W::info().name, W::info().className, W::info().fields,
                                  &listSize,      &listResize,          &listAt};
    return kInfo;
  }
  void readFrom(BixInputStream&) {}

  static NRList<std::shared_ptr<R>> fromAttr(AttrBundle& attrs, const std::string& name, Convert convert) {
    if (!attrs.attributes().contains(name)) return nullptr;
    std::vector<RecordStream> holder(1);
    RecordStream& stream = holder.front();
    stream.convert_ = convert;
    attrs.get(name, holder);
    stream.flush();
    return std::move(stream.records_);
  }

 private:
  static RecordStream& of(void* list) { return static_cast<std::vector<RecordStream>*>(list)->front(); }
  static std::size_t listSize(const void* list) {
    const auto& stream = static_cast<const std::vector<RecordStream>*>(list)->front();
    return stream.records_ ? stream.records_->size() : 0;
  }
  static void listResize(void* list, std::size_t count) {
    RecordStream& stream = of(list);
    stream.flush();
    if (count == 0) return;
    stream.records_ = std::make_shared<std::vector<std::shared_ptr<R>>>();
    stream.records_->reserve(count);
  }
  static void* listAt(void* list, std::size_t) {
    RecordStream& stream = of(list);
    stream.flush();
    stream.pending_ = true;
    return &stream.frame_;
  }

  void flush() {
    if (!pending_) return;
    pending_ = false;
    if (auto record = convert_(frame_)) records_->push_back(std::move(record));
    frame_ = W{};
  }

  W frame_{};
  bool pending_ = false;
  Convert convert_ = nullptr;
  NRList<std::shared_ptr<R>> records_;
};

// stringFromWire and stringArrayFromWire for texts that are not needed
// afterwards: a text that is good as it is moves into the result.
NROptString takeText(std::string& bytes);
NRStringList takeTexts(std::vector<std::string>& wire);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& bytes, std::size_t length);

}  // namespace qor::convert
