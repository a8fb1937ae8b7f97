/*
 * Makes the page's elements as litehtml kinds wrapped in a template that routes selector matching
 * through one shared work counter. A style pass opened by an element covers the passes nested in
 * it; inside, trying a selector first pays steps and then opens a try, during which ancestor
 * searches read and fill a common memo. Once a limited pass has run out of steps, the wrappers
 * answer "no match" instead of searching. Outside a pass, selector matching goes straight to the
 * engine. List items also get their number here, at their first render with a numbered marker.
 */
#include "src/StyleMatching.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

namespace pf::web {

// The step limit and the address of the unlimited sheet survive a reset. Emptying the memo also
// lets go of the elements its entries hold.
void SelectorWork::reset() {
  steps_ = 0;
  limitedSteps_ = 0;
  dropped_ = false;
  limited_ = false;
  passDepth_ = 0;
  tryDepth_ = 0;
  memo_ = {};
}

void SelectorWork::beginPass(const litehtml::css& sheet) {
  // Only the outermost pass decides whether steps are limited, and nested ones inherit that. The
  // sheet is recognised by address, so an equal copy of the unlimited sheet would be limited.
  if (passDepth_++ == 0) limited_ = &sheet != unlimited_;
}

void SelectorWork::endPass() {
  if (--passDepth_ == 0) limited_ = false;
}

// With a limit of 100 and 98 steps taken, take(2) still succeeds, while take(3) reaches 101, sets
// dropped_ and fails. From then on every limited call fails until reset(), though steps_ keeps
// counting the attempts.
bool SelectorWork::take(long n) {
  steps_ += n;
  if (!limited_) return true;
  if (dropped_) return false;
  limitedSteps_ += n;
  if (limitedSteps_ > maxSteps_) dropped_ = true;
  return !dropped_;
}

void SelectorWork::endTry() {
  // Inner tries leave the memo alone, since the outer try goes on using what they found.
  if (--tryDepth_ > 0 || memo_.empty()) return;
  // A large table is given back rather than cleared bucket by bucket on
  // every later try.
  if (memo_.bucket_count() > 1024)
    memo_ = {};
  else
    memo_.clear();
}

// Null means not looked for yet; an entry whose element is null means looked for and not found.
// The pointer leads into the memo and must not be kept past the end of the try.
const SelectorWork::Found* SelectorWork::remembered(const litehtml::element* from,
                                                    const litehtml::css_selector* selector, bool applyPseudo) const {
  const auto it = memo_.find(Key{from, selector, applyPseudo});
  return it == memo_.end() ? nullptr : &it->second;
}

void SelectorWork::remember(const litehtml::element* from, const litehtml::css_selector* selector, bool applyPseudo,
                            Found found) {
  // An entry made outside a try would stay, holding its element alive, until some later try ended.
  // When the memo is full the result is just not kept, and a later search repeats the work.
  if (tryDepth_ == 0 || memo_.size() >= kMaxRemembered) return;
  memo_.emplace(Key{from, selector, applyPseudo}, std::move(found));
}

namespace {

// The engine's element of a kind, its matching counted and remembered in
// a page's SelectorWork while a style pass runs (outside passes, as the
// engine does it).
template <typename Base>
class Counted final : public Base {
 public:
  Counted(const std::shared_ptr<litehtml::document>& doc, std::shared_ptr<SelectorWork> work)
      : Base(doc), work_(std::move(work)) {}

  void apply_stylesheet(const litehtml::css& sheet) override {
    // spent() is true only inside a limited pass, so this stops nested elements. An outermost call
    // still enters, and its selectors then fail in take().
    if (work_->spent()) return;
    work_->beginPass(sheet);
    Base::apply_stylesheet(sheet);
    work_->endPass();
  }

  using Base::select;
  int select(const litehtml::css_selector& selector, bool applyPseudo) override {
    if (!work_->inPass()) return Base::select(selector, applyPseudo);
    // Each condition of the compound is a comparison of its own.
    if (!work_->take(1 + static_cast<long>(selector.m_right.m_attrs.size()))) return litehtml::select_no_match;
    // The try opens only after the steps are granted, so the early return above leaves the try
    // depth balanced.
    work_->beginTry();
    const int result = Base::select(selector, applyPseudo);
    work_->endTry();
    return result;
  }

  litehtml::element::ptr find_ancestor(const litehtml::css_selector& selector, bool applyPseudo,
                                       bool* isPseudo) override {
    if (!work_->inPass()) return Base::find_ancestor(selector, applyPseudo, isPseudo);
    if (work_->spent()) return nullptr;
    // A hit must look like a fresh search to the caller, so isPseudo is written only when an
    // element was found, as below.
    if (const SelectorWork::Found* found = work_->remembered(this, &selector, applyPseudo)) {
      if (isPseudo && found->element) *isPseudo = found->pseudo;
      return found->element;
    }
    // A local flag records the pseudo result even if this caller passed no isPseudo, because a
    // later caller served from the memo may ask for it.
    bool pseudo = false;
    litehtml::element::ptr element = Base::find_ancestor(selector, applyPseudo, &pseudo);
    if (isPseudo && element) *isPseudo = pseudo;
    // Failed searches are stored too; otherwise each repeat would climb the ancestors again.
    work_->remember(this, &selector, applyPseudo, SelectorWork::Found{element, pseudo});
    return element;
  }

  // Selectors on siblings and positions among them look through this
  // element's children.
  litehtml::element::ptr find_adjacent_sibling(const litehtml::element::ptr& el, const litehtml::css_selector& selector,
                                               bool applyPseudo, bool* isPseudo) override {
    if (!siblingsAllowed()) return nullptr;
    return Base::find_adjacent_sibling(el, selector, applyPseudo, isPseudo);
  }
  litehtml::element::ptr find_sibling(const litehtml::element::ptr& el, const litehtml::css_selector& selector,
                                      bool applyPseudo, bool* isPseudo) override {
    if (!siblingsAllowed()) return nullptr;
    return Base::find_sibling(el, selector, applyPseudo, isPseudo);
  }
  bool is_nth_child(const litehtml::element::ptr& el, int num, int off, bool ofType) const override {
    if (!siblingsAllowed()) return false;
    return Base::is_nth_child(el, num, off, ofType);
  }
  bool is_nth_last_child(const litehtml::element::ptr& el, int num, int off, bool ofType) const override {
    if (!siblingsAllowed()) return false;
    return Base::is_nth_last_child(el, num, off, ofType);
  }
  bool is_only_child(const litehtml::element::ptr& el, bool ofType) const override {
    if (!siblingsAllowed()) return false;
    return Base::is_only_child(el, ofType);
  }

 private:
  // Looking at a sibling costs a small part of trying a selector on it.
  bool siblingsAllowed() const {
    // Outside a pass nothing is charged. Inside, 40 children cost 1 + 40 / 16 = 3 steps, and fewer
    // than 16 cost one. The call is const but still changes the shared counter.
    return !work_->inPass() || work_->take(1 + static_cast<long>(Base::get_children_count()) / 16);
  }

  // Shared by the page's elements, so steps and remembered ancestors are common to them.
  std::shared_ptr<SelectorWork> work_;
};

// A list item: numbered among the list items before it from the list's
// "start" (the engine's own list item type is not among its installed
// headers).
class ListItem : public litehtml::html_tag {
 public:
  explicit ListItem(const std::shared_ptr<litehtml::document>& doc) : html_tag(doc) {}

  int render(int x, int y, int max_width, bool second_pass) override {
    // Relies on the engine's enum listing the unnumbered markers up to square, with the numbered
    // ones after it.
    if (m_list_style_type > litehtml::list_style_type_square && !numbered_) {
      if (const litehtml::element::ptr list = parent()) {
        const char* start = list->get_attr("start");
        // A "start" that does not begin with a number reads as 0, not as the default 1.
        int index = start ? static_cast<int>(std::strtol(start, nullptr, 10)) : 1;
        const int count = static_cast<int>(list->get_children_count());
        for (int i = 0; i < count; ++i) {
          const litehtml::element::ptr child = list->get_child(i);
          if (child.get() == this) {
            // The index counts only the "li" children before this one: with start="5" the third
            // item gets 7. It has to be set before the engine's render below, which draws on the
            // attribute.
            set_attr("list_index", std::to_string(index).c_str());
            break;
          }
          const char* tag = child->get_tagName();
          if (tag && std::strcmp(tag, "li") == 0) ++index;
        }
      }
      // Rendering can run several times per layout, and the scan is linear in the list's children,
      // so it is done once. Items added to the list later do not renumber this one.
      numbered_ = true;
    }
    return html_tag::render(x, y, max_width, second_pass);
  }

 private:
  bool numbered_ = false;
};

// Kind must be constructible from the document alone, as that is all Counted hands to its base.
template <typename Kind>
litehtml::element::ptr makeCounted(const std::shared_ptr<litehtml::document>& doc, const std::shared_ptr<SelectorWork>& work) {
  return std::make_shared<Counted<Kind>>(doc, work);
}

}  // namespace

// Tag names are compared exactly, so they must come in lower case: "TD" would become a plain
// html_tag.
litehtml::element::ptr createCountedElement(const char* tag, const std::shared_ptr<litehtml::document>& doc,
                                            const std::shared_ptr<SelectorWork>& work) {
  if (!tag) return nullptr;
  const auto is = [tag](const char* name) { return std::strcmp(tag, name) == 0; };
  // Style sheets and scripts are no tags to the engine: it makes them.
  if (is("style") || is("script")) return nullptr;
  if (is("br")) return makeCounted<litehtml::el_break>(doc, work);
  if (is("p")) return makeCounted<litehtml::el_para>(doc, work);
  if (is("img")) return makeCounted<litehtml::el_image>(doc, work);
  if (is("table")) return makeCounted<litehtml::el_table>(doc, work);
  if (is("td") || is("th")) return makeCounted<litehtml::el_td>(doc, work);
  if (is("link")) return makeCounted<litehtml::el_link>(doc, work);
  if (is("title")) return makeCounted<litehtml::el_title>(doc, work);
  if (is("a")) return makeCounted<litehtml::el_anchor>(doc, work);
  if (is("tr")) return makeCounted<litehtml::el_tr>(doc, work);
  if (is("base")) return makeCounted<litehtml::el_base>(doc, work);
  if (is("body")) return makeCounted<litehtml::el_body>(doc, work);
  if (is("div")) return makeCounted<litehtml::el_div>(doc, work);
  if (is("font")) return makeCounted<litehtml::el_font>(doc, work);
  if (is("li")) return makeCounted<ListItem>(doc, work);
  // Tags without a kind of their own are wrapped as well, so that matching on them is also
  // counted.
  return makeCounted<litehtml::html_tag>(doc, work);
}

}  // namespace pf::web
