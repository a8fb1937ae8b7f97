/*
 * Turns ranges of an attributed string into positioned lines and runs with Pango, and draws them
 * with cairo. The layout function cuts the range at separators and feeds each paragraph to a
 * Builder, which encodes it, configures a PangoLayout and records lines from top to bottom until
 * one does not fit. leadingLines and fittingEnd reuse those records without laying out again, and
 * measureSingleLine sizes one-font text without recording any. Indices are UTF-16 units in the
 * string but bytes in Pango, so ParagraphText translates between them. Pango work here runs under
 * one shared lock, including the release of kept layouts.
 */
#include "TextEngine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "pf/core/Unicode.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/DrawnText.h"
#include "ImageDrawing.h"

namespace pf::gfx::text {

namespace {

constexpr double kS = PANGO_SCALE;
// Slack for heights that are sums of doubles: a line that exactly fills the height must not be
// refused over a rounding error.
constexpr double kEpsilon = 1e-6;
// Selects the short way of recording a glyph item, in wholeItemRun. It guards no other data, so a
// relaxed read is enough.
std::atomic<bool> wholeItemRuns{true};

// U+2028 is not among them, so it stays inside a paragraph's text and does not end the paragraph.
bool isSeparator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }

// One paragraph's text as Pango wants it, with the index maps both ways.
struct ParagraphText {
  std::string utf8;
  // Values never decrease, which the binary search in u16At relies on. Both halves of a surrogate
  // pair hold the same byte: for a, é and an emoji the entries are 0, 1, 3, 3, 7, and byte 3 leads
  // back to unit 2, the first half.
  std::vector<int> u16ToByte;           // one entry per UTF-16 unit, and one for the end

  // The UTF-16 index (from the paragraph's start) of the character that
  // starts at this byte (or of the end): the first unit written there.
  std::size_t u16At(int byte) const {
    return static_cast<std::size_t>(std::lower_bound(u16ToByte.begin(), u16ToByte.end(), byte) - u16ToByte.begin());
  }
};

// Encodes into `p`, reusing its buffers.
void encode(const std::u16string& s, std::size_t from, std::size_t to, ParagraphText& p) {
  // Clearing keeps the buffer's capacity, so later paragraphs seldom allocate.
  p.utf8.clear();
  p.u16ToByte.resize(to - from + 1);
  p.utf8.reserve((to - from) * 3);
  // The view stops at the paragraph's end, so a high surrogate there cannot pair with a unit
  // beyond it.
  const std::u16string_view text = std::u16string_view(s).substr(0, to);
  for (std::size_t i = from; i < to;) {
    const std::size_t at = i;
    const char16_t c = text[i];
    // Surrogates fall in this range too but need decoding, so they are left to the general path
    // below.
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      // The common case of this text (CJK and most symbols): three bytes.
      const int start = static_cast<int>(p.utf8.size());
      p.u16ToByte[at - from] = start;
      // The unit's 16 bits are split 4, 6 and 6: U+4E2D becomes E4 B8 AD.
      const char bytes[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                             static_cast<char>(0x80 | (c & 0x3F))};
      p.utf8.append(bytes, 3);
      ++i;
      continue;
    }
    char32_t cp = pf::core::decodeUtf16(text, i);
    if (cp == 0) cp = pf::core::kReplacementCharacter;  // Pango text must not hold NUL
    const int start = static_cast<int>(p.utf8.size());
    // Decoding has moved i past the one or two units it used; each of them maps to the character's
    // first byte.
    for (std::size_t k = at; k < i; ++k) p.u16ToByte[k - from] = start;
    pf::core::appendUtf8(p.utf8, cp);  // an unpaired surrogate half is written as U+FFFD
  }
  p.u16ToByte[to - from] = static_cast<int>(p.utf8.size());
}

// Start and end are byte offsets into the paragraph's UTF-8, the end exclusive. The list takes
// ownership of the attribute, so callers must not free it.
void insert(PangoAttrList* list, PangoAttribute* a, int start, int end) {
  a->start_index = static_cast<guint>(start);
  a->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, a);
}

guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

void insertColor(PangoAttrList* list, Color c, bool background, int start, int end) {
  insert(list,
         background ? pango_attr_background_new(channel(c.r), channel(c.g), channel(c.b))
                    : pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)),
         start, end);
  // An opaque colour needs no alpha attribute, since Pango draws without one as opaque.
  if (c.a < 1) {
    guint16 alpha = std::max<guint16>(1, channel(c.a));  // 0 would mean "opaque"
    insert(list, background ? pango_attr_background_alpha_new(alpha) : pango_attr_foreground_alpha_new(alpha),
           start, end);
  }
}

const Font& fontOf(const TextAttributes& a) { return a.font ? *a.font : *defaultFont(); }

const ParagraphStyle& styleOf(const TextAttributes& a) {
  static const ParagraphStyle defaults;
  return a.paragraphStyle ? *a.paragraphStyle : defaults;
}


// A setting of zero or less is off. The maximum is applied last, so it wins over a larger minimum:
// a height of 20 with multiple 1.5 and maximum 24 goes to 30 and then to 24.
double clampLineHeight(double h, const ParagraphStyle& ps) {
  if (ps.lineHeightMultiple > 0) h *= ps.lineHeightMultiple;
  if (ps.minimumLineHeight > 0) h = std::max(h, ps.minimumLineHeight);
  if (ps.maximumLineHeight > 0) h = std::min(h, ps.maximumLineHeight);
  return h;
}

// What one thread's layouts reuse from one to the next: the paragraph text,
// the character widths of a glyph item, and the lines and runs while they
// are recorded (the layout keeps copies of exactly their size).
struct Scratch {
  ParagraphText text;
  std::vector<int> widths;
  std::vector<Line> lines;
  std::vector<Run> runs;
};

// Records the lines and runs of one layout. Call paragraph in text order, stop once it returns
// false, then call finish, since until then the records exist only in the scratch buffers. Two
// builders must not share a Scratch at the same time: the constructor clears its lines and runs.
class Builder {
 public:
  Builder(const AttributedString& s, Layout& out, Scratch& scratch, double width, double height, bool atLeastOne,
          bool forDrawing)
      : s_(s), out_(out), text_(scratch.text), widths_(scratch.widths), lines_(scratch.lines), runs_(scratch.runs),
        width_(width), height_(height), atLeastOne_(atLeastOne), forDrawing_(forDrawing) {
    lines_.clear();
    runs_.clear();
  }

  // Hands the recorded lines and runs to the layout.
  void finish() {
    out_.lines.assign(lines_.begin(), lines_.end());
    out_.runs.assign(runs_.begin(), runs_.end());
  }

  // Returns false once a line did not fit.
  bool paragraph(std::size_t from, std::size_t to, std::size_t sepEnd) {
    // The first character decides the paragraph's style. In an empty paragraph that character is
    // the separator itself.
    const TextAttributesRef first = s_.attributesAt(from < s_.length() ? from : (from > 0 ? from - 1 : 0));
    const ParagraphStyle& ps = styleOf(*first);
    // The gap is the previous paragraph's spacing after plus this one's spacing before. The first
    // paragraph gets neither, so its text starts at the top.
    if (paragraphs_ > 0) y_ += pendingAfter_ + ps.paragraphSpacingBefore;
    ++paragraphs_;
    ParagraphText& text = text_;
    encode(s_.utf16(), from, to, text);
    // Must come before any line is recorded, because it also sets xOffset_ and may clear
    // reusableAtUsedWidth.
    PangoLayout* pl = makeLayout(text, from, to, ps, *first);
    const std::size_t paragraphIndex = static_cast<std::size_t>(paragraphs_ - 1);
    // A layout for drawing keeps its Pango layouts; one that only measures
    // lets each go as soon as its lines are recorded.
    if (forDrawing_) out_.paragraphs.push_back(pl);

    const bool ellipsized = pango_layout_is_ellipsized(pl);
    PangoLayoutIter* it = pango_layout_get_iter(pl);
    int lineIndex = 0;
    bool fits = true;
    const int lineCount = pango_layout_get_line_count(pl);
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
      if (line->resolved_dir != PANGO_DIRECTION_LTR) out_.reusableAtUsedWidth = false;
      // The first rectangle is in the layout's coordinates, with alignment and indent applied; the
      // second is relative to the line's own origin on the baseline, so its y is negative above
      // the baseline.
      PangoRectangle placed, own;
      pango_layout_iter_get_line_extents(it, nullptr, &placed);
      pango_layout_line_get_extents(line, nullptr, &own);
      Line l;
      l.paragraph = static_cast<std::uint32_t>(paragraphIndex);
      l.lineIndex = lineIndex;
      // With y -12288 and height 16384 in Pango units, the ascent is 12 and the descent 4.
      l.ascent = -own.y / kS;
      l.descent = (own.height + own.y) / kS;
      l.x = xOffset_ + placed.x / kS;
      l.width = placed.width / kS;
      // Drawing starts from the line's origin, which need not be the left edge of its logical box,
      // so the box's own offset is taken back out.
      l.drawX = xOffset_ + (placed.x - own.x) / kS;
      std::size_t start = from + text.u16At(line->start_index);
      std::size_t end = from + text.u16At(line->start_index + line->length);
      // The last line also takes in the separator, so the next paragraph starts where this range
      // ends.
      if (lineIndex == lineCount - 1) end = sepEnd;
      l.range = {start, end - start};
      l.firstRun = static_cast<std::uint32_t>(runs_.size());
      // The leading of the line: the largest of its fonts' (attachments
      // have none), or the paragraph's first font's on an empty line.
      leading_ = 0;
      lineX_ = l.x;
      // Fills runs_ and raises leading_, so the run count and the leading below can be read only
      // after it.
      runs(line, text, from, pango_layout_get_text(pl));
      l.runCount = static_cast<std::uint32_t>(runs_.size() - l.firstRun);
      // Pango widens the ellipsis of a cut line to fill the width it was
      // cut to; when the ellipsis ends the line, the line drawn ends with
      // the ellipsis' own width.
      if (ellipsized) l.width = std::max(0.0, l.width - trailingEllipsisPadding(line));
      l.leading = l.runCount == 0 ? fontOf(*first).leading() : leading_;
      double h = clampLineHeight(l.ascent + l.descent + l.leading, ps);
      // Line spacing goes between lines of a paragraph, not above its first; the space there comes
      // from the paragraph spacing.
      double top = y_ + (lineIndex > 0 ? ps.lineSpacing : 0);
      if (top + h > height_ + kEpsilon && !(atLeastOne_ && lines_.empty())) {
        // The refused line's runs are already recorded; left in place, they would belong to no
        // line.
        runs_.resize(l.firstRun);
        fits = false;
        break;
      }
      l.top = top;
      l.height = h;
      y_ = top + h;
      // Includes the line's left offset, so indents and alignment count towards the used width.
      out_.usedWidth = std::max(out_.usedWidth, l.x + l.width);
      out_.usedHeight = y_;
      out_.visibleEnd = end;
      lines_.push_back(l);
      // Counts in step with Pango's own line numbers, because draw fetches the line again by this
      // index.
      ++lineIndex;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    if (!forDrawing_) g_object_unref(pl);
    // Added only if another paragraph follows, so the used height does not include spacing after
    // the last one.
    pendingAfter_ = ps.paragraphSpacing;
    return fits;
  }

 private:
  // How much wider than its glyphs' own advances the ellipsis ending the
  // line is (zero when no ellipsis ends it).
  static double trailingEllipsisPadding(PangoLayoutLine* line) {
    // Runs are stored in visual order, so the last node is the one at the right end.
    GSList* last = line->runs ? g_slist_last(line->runs) : nullptr;
    if (!last) return 0;
    auto* gi = static_cast<PangoGlyphItem*>(last->data);
    if (!gi || !gi->item || !(gi->item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS)) return 0;
    int natural = 0;
    for (int g = 0; g < gi->glyphs->num_glyphs; ++g) {
      PangoRectangle logical;
      pango_font_get_glyph_extents(gi->item->analysis.font, gi->glyphs->glyphs[g].glyph, nullptr, &logical);
      natural += logical.width;
    }
    // The stretched width minus the glyphs' own: 11264 - 8192 leaves 3072 units, a padding of 3.
    const int padding = pango_glyph_string_get_width(gi->glyphs) - natural;
    return padding > 0 ? padding / kS : 0;
  }

  static const PangoFontDescription* description(const Font& f) { return text::description(f); }

  // Builds the configured layout for one paragraph. The caller owns the returned reference and
  // either stores it in the output or releases it.
  PangoLayout* makeLayout(const ParagraphText& text, std::size_t from, std::size_t to, const ParagraphStyle& ps,
                          const TextAttributes& first) {
    PangoLayout* pl = pango_layout_new(context());
    pango_layout_set_text(pl, text.utf8.c_str(), static_cast<int>(text.utf8.size()));
    PangoAttrList* list = pango_attr_list_new();
    // Without this Pango may add a hyphen where it breaks inside a word, which would change the
    // line's width and show a character the string lacks.
    insert(list, pango_attr_insert_hyphens_new(FALSE), 0, static_cast<int>(text.utf8.size()));
    // The paragraph's first font, so that an empty paragraph has its height.
    insert(list, pango_attr_font_desc_new(description(fontOf(first))), 0, static_cast<int>(text.utf8.size()));
    for (const auto& run : s_.runs()) {
      // Clips the attribute run to the paragraph: a run over 3 to 10 in a paragraph over 5 to 20
      // gives 5 to 10. Runs that do not overlap it are skipped.
      std::size_t a = std::max(run.range.location, from), b = std::min(run.range.end(), to);
      if (a >= b) continue;
      int bs = text.u16ToByte[a - from], be = text.u16ToByte[b - from];
      const TextAttributes& at = *run.attributes;
      // Inserted after the paragraph-wide font, so it takes precedence over the bytes it covers.
      insert(list, pango_attr_font_desc_new(description(fontOf(at))), bs, be);
      // Colours and underlines are applied to the runs after the lines are
      // broken and change no logical extent: only drawing needs them.
      if (forDrawing_) {
        if (at.foregroundColor) insertColor(list, *at.foregroundColor, false, bs, be);
        if (at.backgroundColor) insertColor(list, *at.backgroundColor, true, bs, be);
        if (at.underlineStyle)
          insert(list,
                 pango_attr_underline_new(at.underlineStyle == 2 ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE),
                 bs, be);
      }
      if (at.kerning) insert(list, pango_attr_letter_spacing_new(static_cast<int>(*at.kerning * kS)), bs, be);
      if (at.attachment) {
        const TextAttachment& t = *at.attachment;
        // The y is negative because the box rises from the baseline; its height reaches down by
        // the descent.
        PangoRectangle box{0, static_cast<int>(-t.ascent * kS), static_cast<int>(t.width * kS),
                           static_cast<int>((t.ascent + t.descent) * kS)};
        // Each character gets a shape attribute of its own. The two halves of a surrogate pair
        // start at the same byte and so share one box.
        for (std::size_t i = a; i < b; ++i) {
          if (i > a && text.u16ToByte[i - from] == text.u16ToByte[i - 1 - from]) continue;  // second half of a pair
          int cs = text.u16ToByte[i - from];
          std::size_t next = i + 1;
          while (next < b && text.u16ToByte[next - from] == cs) ++next;
          insert(list, pango_attr_shape_new(&box, &box), cs, text.u16ToByte[next - from]);
        }
      }
    }
    pango_layout_set_attributes(pl, list);
    pango_attr_list_unref(list);

    const bool leftAligned = ps.alignment == TextAlignment::Left ||
                             (ps.alignment == TextAlignment::Natural && ps.baseWritingDirection != 1);
    const bool truncated = ps.lineBreakMode == LineBreakMode::TruncateHead ||
                           ps.lineBreakMode == LineBreakMode::TruncateMiddle ||
                           ps.lineBreakMode == LineBreakMode::TruncateTail;
    // Centred, right-aligned and justified lines depend on the layout's width, and truncated ones
    // may change their content with it, so leadingLines must not reuse them.
    if (!leftAligned || truncated) out_.reusableAtUsedWidth = false;
    xOffset_ = std::min(ps.firstLineHeadIndent, ps.headIndent);
    pango_layout_set_indent(pl, static_cast<int>((ps.firstLineHeadIndent - ps.headIndent) * kS));
    // An infinite width leaves Pango's width unset, and lines then break only where the text
    // demands it. Otherwise the shift is taken off first, as it is added again to each line's x.
    if (std::isfinite(width_))
      pango_layout_set_width(pl, static_cast<int>(std::max(0.0, width_ - xOffset_) * kS));
    // Word wrapping falls back to characters when a single word is too wide. Clip has no case of
    // its own, so it wraps like this at a finite width.
    pango_layout_set_wrap(pl, ps.lineBreakMode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    switch (ps.lineBreakMode) {
      // No height is set for head and middle truncation, so Pango cuts each paragraph to one line.
      case LineBreakMode::TruncateHead:
        pango_layout_set_ellipsize(pl, PANGO_ELLIPSIZE_START);
        break;
      case LineBreakMode::TruncateMiddle:
        pango_layout_set_ellipsize(pl, PANGO_ELLIPSIZE_MIDDLE);
        break;
      case LineBreakMode::TruncateTail:
        // With no height limit there is no last line to cut, so the text simply wraps.
        if (std::isfinite(height_)) {
          // Wrap, and end the last line that fits with the ellipsis.
          double lineHeight = clampLineHeight(fontOf(first).lineHeight(), ps);
          // A height of no bound (the largest double) allows as many lines as
          // the layout can count.
          const double fit = lineHeight > 0 ? std::floor((height_ - y_ + kEpsilon) / lineHeight) : 1;
          // The comparison comes before the cast because converting a double beyond the range of
          // int is undefined. At least one line is asked for, even when nothing is left of the
          // height.
          const int lines = fit >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                   : static_cast<int>(std::max(1.0, fit));
          pango_layout_set_ellipsize(pl, PANGO_ELLIPSIZE_END);
          // A negative height is a number of lines to Pango, not a distance: 50 units left and
          // lines of 20 give -2.
          pango_layout_set_height(pl, -lines);
        }
        break;
      default:
        break;
    }
    switch (ps.alignment) {
      case TextAlignment::Center:
        pango_layout_set_alignment(pl, PANGO_ALIGN_CENTER);
        break;
      case TextAlignment::Right:
        pango_layout_set_alignment(pl, PANGO_ALIGN_RIGHT);
        break;
      case TextAlignment::Justified:
        pango_layout_set_justify(pl, TRUE);
        break;
      default:
        pango_layout_set_alignment(pl, ps.baseWritingDirection == 1 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        break;
    }
    if (!ps.tabStops.empty() || ps.defaultTabInterval > 0) {
      bool explicitStops = !ps.tabStops.empty();
      // One stop is enough for a default interval, because Pango carries on past the last stop at
      // the same spacing. Explicit stops take precedence over the interval.
      int n = explicitStops ? static_cast<int>(ps.tabStops.size()) : 1;
      PangoTabArray* tabs = pango_tab_array_new(n, FALSE);
      for (int i = 0; i < n; ++i)
        pango_tab_array_set_tab(tabs, i, PANGO_TAB_LEFT,
                                static_cast<int>((explicitStops ? ps.tabStops[i] : ps.defaultTabInterval) * kS));
      pango_layout_set_tabs(pl, tabs);
      // The layout has made its own copy of the tabs, so this one is released here.
      pango_tab_array_free(tabs);
    }
    return pl;
  }

  // Records a run of the current line, with what the line's leading takes
  // from its attributes.
  void addRun(const TextRange& range, double x, double width, std::size_t glyphs, const TextAttributes& attributes) {
    // Takes the maximum over the line's runs; paragraph resets it for each line.
    if (!attributes.attachment) leading_ = std::max(leading_, fontOf(attributes).leading());
    Run run;
    run.range = range;
    run.x = x;
    run.width = width;
    run.glyphs = static_cast<std::uint32_t>(glyphs);
    runs_.push_back(run);
  }

  // A glyph item within one attribute run is one glyph run: its width is the
  // sum of its glyphs' widths, the sum its characters' widths make. Taken only
  // where adding that sum at once gives the very position adding the
  // characters one by one gives (every value a whole number of Pango units).
  bool wholeItemRun(PangoGlyphItem* gi, const ParagraphText& text, std::size_t from, double& x) {
    PangoItem* item = gi->item;
    // Whole Pango units below this bound keep sums of widths exact in a double. An x of 3.5 gives
    // 3584 and passes, while 0.1 gives 102.4 and takes the character path. The negated comparison
    // also refuses NaN.
    if (!wholeItemRuns.load(std::memory_order_relaxed) || item->num_chars <= 0 || !(std::fabs(x) < 1e9) || std::ldexp(x, 10) != std::trunc(std::ldexp(x, 10)))
      return false;
    const std::size_t start = from + text.u16At(item->offset);
    const std::size_t end = from + text.u16At(item->offset + item->length);
    TextRange effective;
    const TextAttributesRef& attrs = attributesAt(start, &effective);
    // The attributes change inside the item, so it has to be split. Nothing has been recorded and
    // x is untouched, which lets the caller start the item afresh.
    if (effective.end() < end) return false;
    const double width = pango_glyph_string_get_width(gi->glyphs) / kS;
    addRun({start, end - start}, x, width, static_cast<std::size_t>(gi->glyphs->num_glyphs), *attrs);
    x += width;
    return true;
  }

  // The string's attributes at the index (as AttributedString::attributesAt),
  // found from the run last asked for when the index is in it or after it.
  const TextAttributesRef& attributesAt(std::size_t index, TextRange* effective = nullptr) {
    const auto& runs = s_.runs();
    if (index < s_.length() && !runs.empty()) {
      // Restarts from the first run only when the index lies before the remembered one; text asked
      // for in order costs a single walk over the runs.
      if (runIndex_ >= runs.size() || runs[runIndex_].range.location > index) runIndex_ = 0;
      while (runIndex_ + 1 < runs.size() && runs[runIndex_].range.end() <= index) ++runIndex_;
      const auto& r = runs[runIndex_];
      if (r.range.contains(index)) {
        if (effective) *effective = r.range;
        return r.attributes;
      }
    }
    // Stored in a member so that a reference can be returned; the next lookup outside the runs
    // overwrites it.
    outside_ = s_.attributesAt(index, effective);
    return outside_;
  }

  // The line's glyph runs, cut where the string's attribute runs change.
  void runs(PangoLayoutLine* line, const ParagraphText& text, std::size_t from, const char* utf8) {
    double x = lineX_;
    for (GSList* node = line->runs; node; node = node->next) {
      auto* gi = static_cast<PangoGlyphItem*>(node->data);
      PangoItem* item = gi->item;
      // Records the item and moves x past it, or changes neither and leaves it to the character
      // loop below.
      if (wholeItemRun(gi, text, from, x)) continue;
      std::vector<int>& widths = widths_;
      // One width per character, in text order, matching the walk of p below.
      widths.assign(static_cast<std::size_t>(std::max(item->num_chars, 0)), 0);
      if (!widths.empty()) pango_glyph_item_get_logical_widths(gi, utf8, widths.data());
      const char* p = utf8 + item->offset;
      TextRange range;
      double runX = 0, runWidth = 0;
      const TextAttributes* current = nullptr;
      int groupByteStart = item->offset;
      // Ends the open group, if there is one, and records it. The group counts glyphs whose
      // cluster starts within its bytes, so a ligature counts where it begins. Clusters are
      // relative to the item: offset 10 and cluster 3 mean byte 13.
      auto close = [&](int byteEnd, std::size_t u16End) {
        if (!current) return;
        range.length = u16End - range.location;
        std::size_t glyphs = 0;
        for (int g = 0; g < gi->glyphs->num_glyphs; ++g) {
          int b = item->offset + gi->glyphs->log_clusters[g];
          if (b >= groupByteStart && b < byteEnd) ++glyphs;
        }
        addRun(range, runX, runWidth, glyphs, *current);
        current = nullptr;
      };
      for (int c = 0; c < item->num_chars; ++c) {
        int byte = static_cast<int>(p - utf8);
        std::size_t u16 = from + text.u16At(byte);
        const TextAttributes* attrs = attributesAt(u16).get();
        // Attributes are compared by address, not by value, so equal attributes held in separate
        // objects still split the run.
        if (!current || attrs != current) {
          close(byte, u16);
          range = TextRange{u16, 0};
          runX = x;
          runWidth = 0;
          current = attrs;
          groupByteStart = byte;
        }
        double w = widths[static_cast<std::size_t>(c)] / kS;
        runWidth += w;
        x += w;
        p = g_utf8_next_char(p);
      }
      int itemEnd = item->offset + item->length;
      // The loop closes a group only when the attributes change, so the last one is closed here.
      // No run reaches across two glyph items.
      close(itemEnd, from + text.u16At(itemEnd));
    }
  }

  const AttributedString& s_;
  Layout& out_;
  ParagraphText& text_;
  std::vector<int>& widths_;
  std::vector<Line>& lines_;
  std::vector<Run>& runs_;
  double width_;
  double height_;
  bool atLeastOne_;
  bool forDrawing_;
  // Bottom of the last recorded line, plus any paragraph spacing added since.
  double y_ = 0;
  double pendingAfter_ = 0;
  // Shift common to the paragraph's lines, set by makeLayout and added to each line's x.
  double xOffset_ = 0;
  int paragraphs_ = 0;
  double leading_ = 0;     // of the line being recorded
  double lineX_ = 0;       // left edge of the line being recorded
  std::size_t runIndex_ = 0;  // the attribute run last found
  TextAttributesRef outside_;  // attributes past the string's runs
};

}  // namespace

void setWholeItemRuns(bool on) { wholeItemRuns.store(on); }

double runAscent(const TextAttributes& a) { return a.attachment ? a.attachment->ascent : fontOf(a).ascent(); }
double runDescent(const TextAttributes& a) { return a.attachment ? a.attachment->descent : fontOf(a).descent(); }

Layout::Layout(Layout&& o) noexcept
    : paragraphs(std::move(o.paragraphs)),
      lines(std::move(o.lines)),
      runs(std::move(o.runs)),
      requested(o.requested),
      width(o.width),
      height(o.height),
      visibleEnd(o.visibleEnd),
      usedWidth(o.usedWidth),
      usedHeight(o.usedHeight),
      atLeastOneLine(o.atLeastOneLine),
      reusableAtUsedWidth(o.reusableAtUsedWidth) {
  // Empties the source so that its destructor does not release references that now belong here.
  o.paragraphs.clear();
}

Layout::~Layout() {
  // A layout without paragraphs holds no Pango objects, so it can go without taking the lock.
  if (paragraphs.empty()) return;
  std::lock_guard guard(lock());
  for (PangoLayout* p : paragraphs) g_object_unref(p);
}

std::unique_ptr<Layout> layout(const AttributedString& s, TextRange range, double width, double height,
                               bool atLeastOneLine, bool forDrawing) {
  auto out = std::make_unique<Layout>();
  std::size_t begin = std::min(range.location, s.length());
  // Compares lengths instead of adding them first, as a huge length would wrap around; such a
  // range just runs to the string's end.
  std::size_t end = range.length > s.length() - begin ? s.length() : begin + range.length;
  out->requested = {begin, end - begin};
  out->visibleEnd = begin;
  out->width = width;
  out->height = height;
  out->atLeastOneLine = atLeastOneLine;
  // An empty range gives a layout with no lines, even when at least one line is asked for.
  if (begin == end) return out;
  // Declared after out, so if an exception unwinds, the lock is released before the destructor of
  // out takes it.
  std::lock_guard guard(lock());
  static thread_local Scratch scratch;
  Builder builder(s, *out, scratch, width, height, atLeastOneLine, forDrawing);
  const std::u16string& u = s.utf16();
  std::size_t p = begin;
  while (p < end) {
    std::size_t q = p;
    while (q < end && !isSeparator(u[q])) ++q;
    std::size_t sepEnd = q;
    // A carriage return and line feed count as one separator if both lie in the range: in a, CR,
    // LF, b the second paragraph starts at 3. A separator at the very end adds no empty paragraph,
    // because the loop then stops.
    if (q < end) sepEnd = (u[q] == u'\r' && q + 1 < end && u[q + 1] == u'\n') ? q + 2 : q + 1;
    if (!builder.paragraph(p, q, sepEnd)) break;
    p = sepEnd;
  }
  builder.finish();
  return out;
}

// Builds the layout of a shorter range with the same start by copying the lines that make it up,
// or returns null when the caller has to lay it out anew. The range must end exactly where one of
// the lines ends.
std::unique_ptr<Layout> leadingLines(const Layout& whole, const AttributedString& s, TextRange range) {
  const std::size_t begin = std::min(range.location, s.length());
  const std::size_t end = range.length > s.length() - begin ? s.length() : begin + range.length;
  if (!whole.reusableAtUsedWidth || begin != whole.requested.location || end <= begin ||
      end >= whole.requested.end())
    return nullptr;
  // Pango gives no width to a space it wraps at but counts one that ends the text, so such a
  // prefix could measure differently when laid out alone.
  if (g_unichar_isspace(s.utf16()[end - 1])) return nullptr;
  std::size_t count = 0;
  while (count < whole.lines.size() && whole.lines[count].range.end() < end) ++count;
  // An end inside a line would need that line broken again.
  if (count == whole.lines.size() || whole.lines[count].range.end() != end) return nullptr;
  ++count;
  auto out = std::make_unique<Layout>();
  out->requested = {begin, end - begin};
  out->width = whole.width;
  out->height = whole.height;
  out->atLeastOneLine = whole.atLeastOneLine;
  out->lines.assign(whole.lines.begin(), whole.lines.begin() + static_cast<std::ptrdiff_t>(count));
  const Line& last = out->lines.back();
  // Runs are stored in line order, so cutting after the last kept line leaves each line's run
  // indices valid.
  out->runs.assign(whole.runs.begin(), whole.runs.begin() + static_cast<std::ptrdiff_t>(last.firstRun + last.runCount));
  out->visibleEnd = end;
  out->usedHeight = last.top + last.height;
  // Worked out again, since the widest line may be among those left out.
  for (const Line& l : out->lines) out->usedWidth = std::max(out->usedWidth, l.x + l.width);
  // A layout made for measuring has no paragraphs to share. Otherwise each one gets a further
  // reference, so either layout may be destroyed first.
  if (!whole.paragraphs.empty()) {
    std::lock_guard guard(lock());
    for (std::size_t i = 0; i <= last.paragraph; ++i)
      out->paragraphs.push_back(PANGO_LAYOUT(g_object_ref(whole.paragraphs[i])));
  }
  return out;
}

// Finds where the text would end at a smaller height. Unlike the layout it keeps no first line by
// force: if none fits, the result is the start of the range. With line bottoms at 20 and 40 and
// height 30, it is the end of the first line.
std::size_t fittingEnd(const Layout& layout, double height) {
  std::size_t end = layout.requested.location;
  for (const Line& l : layout.lines) {
    if (l.top + l.height > height + kEpsilon) break;  // the test `layout` makes
    end = l.range.end();
  }
  return end;
}

// Returns false, leaving size untouched, for text that needs the full layout. A true result must
// match what that layout gives, because sizeWithFont uses either one.
bool measureSingleLine(std::string_view utf8, const Font& font, Size& size) {
  if (utf8.empty()) {
    size = {0, 0};
    return true;
  }
  // g_utf8_validate with a length also refuses NUL bytes.
  if (utf8.size() > static_cast<std::size_t>(G_MAXINT) ||
      !g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr))
    return false;
  // The same separators as isSeparator; the three bytes are U+2029 in UTF-8.
  if (utf8.find_first_of("\n\r") != std::string_view::npos || utf8.find("\xE2\x80\xA9") != std::string_view::npos)
    return false;
  const int bytes = static_cast<int>(utf8.size());
  std::lock_guard guard(lock());
  PangoLayout* pl = pango_layout_new(context());
  // The length is passed because a view need not end in NUL.
  pango_layout_set_text(pl, utf8.data(), bytes);
  // The attributes a one-font paragraph gets from the layout above.
  PangoAttrList* list = pango_attr_list_new();
  insert(list, pango_attr_insert_hyphens_new(FALSE), 0, bytes);
  insert(list, pango_attr_font_desc_new(description(font)), 0, bytes);
  pango_layout_set_attributes(pl, list);
  pango_attr_list_unref(list);
  pango_layout_set_wrap(pl, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(pl, PANGO_ALIGN_LEFT);

  double usedWidth = 0, y = 0;
  PangoLayoutIter* it = pango_layout_get_iter(pl);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle placed, own;
    pango_layout_iter_get_line_extents(it, nullptr, &placed);
    pango_layout_line_get_extents(line, nullptr, &own);
    const double ascent = -own.y / kS;
    const double descent = (own.height + own.y) / kS;
    const double x = placed.x / kS;
    const double width = placed.width / kS;
    // Ascent, descent and leading add up as in Builder, without the limits of a paragraph style.
    y += ascent + descent + font.leading();
    usedWidth = std::max(usedWidth, x + width);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  g_object_unref(pl);
  size = {usedWidth, y};
  return true;
}

namespace {

// One observer per thread, so setting it does not affect drawing on other threads.
DrawnTextObserver& drawnTextObserver() {
  thread_local DrawnTextObserver observer;
  return observer;
}

// The line's characters and its box in device pixels, to the observer.
void tellDrawnLine(const Layout& layout, const Line& line, PangoLayoutLine* pl, cairo_t* cr, Point origin) {
  const char* all = pango_layout_get_text(layout.paragraphs[line.paragraph]);
  if (!all || pl->length <= 0) return;
  // Points into the Pango layout's text, so an observer that keeps the characters has to copy
  // them.
  const std::string_view characters(all + pl->start_index, static_cast<std::size_t>(pl->length));
  double x0 = origin.x + line.x, y0 = origin.y + line.top;
  double x1 = x0 + line.width, y1 = y0 + line.height;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  // A transform that flips an axis swaps the corners, so the smaller coordinate becomes the origin
  // and the size is made positive.
  drawnTextObserver()(characters, Rect(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)));
}

}  // namespace

// Draws the recorded lines with origin as their top left. A string, if given, must be the one that
// was laid out, since the runs index into it; with null, attachments are left out.
void draw(const Layout& layout, const AttributedString* string, cairo_t* cr, Point origin) {
  std::lock_guard guard(lock());
  if (layout.paragraphs.empty() && !layout.lines.empty()) return;  // laid out for measuring only
  const bool observed = static_cast<bool>(drawnTextObserver());
  for (const Line& line : layout.lines) {
    PangoLayoutLine* pl = pango_layout_get_line_readonly(layout.paragraphs[line.paragraph], line.lineIndex);
    if (!pl) continue;
    if (observed) tellDrawnLine(layout, line, pl, cr, origin);
    cairo_save(cr);
    // Black serves text that has no foreground attribute; the attributes override it.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, origin.x + line.drawX, origin.y + line.baseline());
    pango_cairo_show_layout_line(cr, pl);
    cairo_restore(cr);
    if (!string) continue;
    for (const Run* run = layout.runsBegin(line); run != layout.runsEnd(line); ++run) {
      const auto& att = string->attributesAt(run->range.location)->attachment;
      if (!att || !att->image || run->width <= 0) continue;
      cairo_save(cr);
      // The box hangs from the baseline: with the baseline at 30, ascent 12 and descent 4, it
      // spans 18 to 34.
      paintImage(cr, *att->image,
                 Rect(origin.x + run->x, origin.y + line.baseline() - att->ascent, run->width, att->ascent + att->descent));
      cairo_restore(cr);
    }
  }
}

}  // namespace pf::gfx::text

namespace pf::gfx {

// Returns the previous observer, so a caller can put it back afterwards. It applies to the calling
// thread.
DrawnTextObserver setDrawnTextObserver(DrawnTextObserver observer) {
  return std::exchange(text::drawnTextObserver(), std::move(observer));
}

}  // namespace pf::gfx
