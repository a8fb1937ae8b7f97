#pragma once
// Bounds the work of matching a page's style rules to its elements. The
// engine tries every rule on every element and, for a rule with descendant
// parts ("em div div span"), searches the element's ancestors once per way
// the parts could be placed among them: over a few hundred nested elements
// a rule of five parts takes minutes. The elements of a page are made here,
// as the engine's own kinds with matching counted and remembered:
// - within one try of a rule on an element, the ancestor found (or not)
//   for each part from each element is remembered, so every part is looked
//   for at most once from each ancestor (linear in depth times parts);
// - every selector tried on an element is a step (one more for each of its
//   conditions), sixteen siblings looked at make one; once a page's own
//   style sheets have taken `maxSteps` steps the rest of them is dropped
//   (elements not yet styled keep the default style). The default style
//   sheet is counted but never cut short.
// The text of the sheets is bounded before (StyleSheetBounds.h).

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <litehtml/litehtml.h>

namespace pf::web {

class SelectorWork {
 public:
  explicit SelectorWork(long maxSteps) : maxSteps_(maxSteps) {}

  // A new document: nothing counted, nothing remembered.
  void reset();
  // The style sheet that is never cut short.
  void setUnlimitedSheet(const litehtml::css* sheet) { unlimited_ = sheet; }

  // Steps taken by every style pass of the document.
  long steps() const { return steps_; }
  // Whether the page's own style sheets were cut short.
  bool dropped() const { return dropped_; }

  // Around one element's style pass; passes nest down the tree.
  void beginPass(const litehtml::css& sheet);
  void endPass();
  bool inPass() const { return passDepth_ > 0; }
  // Whether the running pass has no steps left.
  bool spent() const { return limited_ && dropped_; }
  // Counts `n` steps of the running pass; false when none are left.
  bool take(long n);

  // Around the try of one selector on one element (tries nest through the
  // ancestors and siblings looked at).
  void beginTry() { ++tryDepth_; }
  void endTry();

  struct Found {
    litehtml::element::ptr element;
    bool pseudo = false;
  };
  // The ancestor found for `selector` from `from`, if looked for already
  // within the running try.
  const Found* remembered(const litehtml::element* from, const litehtml::css_selector* selector,
                          bool applyPseudo) const;
  void remember(const litehtml::element* from, const litehtml::css_selector* selector, bool applyPseudo,
                Found found);

 private:
  struct Key {
    const litehtml::element* from;
    const litehtml::css_selector* selector;
    bool applyPseudo;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      const auto a = reinterpret_cast<std::uintptr_t>(k.from);
      const auto b = reinterpret_cast<std::uintptr_t>(k.selector);
      return std::hash<std::uintptr_t>()(a * 0x9E3779B97F4A7C15ull ^ (b << 1) ^ (k.applyPseudo ? 1 : 0));
    }
  };
  // Entries kept at most within one try (beyond, the steps still bound
  // the work).
  static constexpr std::size_t kMaxRemembered = 1u << 17;

  long maxSteps_;
  long steps_ = 0;
  long limitedSteps_ = 0;
  bool dropped_ = false;
  bool limited_ = false;  // the running pass counts against maxSteps_
  const litehtml::css* unlimited_ = nullptr;
  int passDepth_ = 0;
  int tryDepth_ = 0;
  std::unordered_map<Key, Found, KeyHash> memo_;
};

// An element of the engine's kind for `tag` whose matching goes through
// `work`; nothing for the elements the engine keeps to itself (style
// sheets and scripts), which it makes as before.
litehtml::element::ptr createCountedElement(const char* tag, const std::shared_ptr<litehtml::document>& doc,
                                            const std::shared_ptr<SelectorWork>& work);

}  // namespace pf::web
