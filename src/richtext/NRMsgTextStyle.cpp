/*
 * Turns a numeric text type into a filled style: font sizes, five optional colours and line
 * metrics. Sizes and colours come from a constant table, with a fallback row for a type it doesn't
 * list. Sizes bound to a settings getter and the line heights are read on each call, so they
 * follow the current text size level, while colours are parsed once and kept for the life of the
 * process. A style already handed out is a snapshot and keeps its old sizes.
 */
#include "richtext/NRMsgTextStyle.h"

#include <array>

#include "richtext/NRHTMLColor.h"
#include "richtext/NRRichTextConfig.h"

namespace {

using SizeGetter = double (*)();

struct Row {
  int textType;
  SizeGetter sizeFromSettings;  // null: the fixed size
  double fixedSize;
  double timeSize;
  double tagSize;
  const char* plain;
  const char* link;
  const char* topic;
  const char* time;
  const char* tag;
};

constexpr const char* kNone = "none";

// The lookup goes by textType, not by position, so row order is free, but each type needs its own
// row: of two with the same type the later would win.
const std::array<Row, 13> kRows{{
    {1, &NRRichTextConfig::primaryTextFontSize, 0, 16, 14, "#000000", "#647683", "#647683", kNone, kNone},
    {2, &NRRichTextConfig::primaryRefTextFontSize, 0, 16, 14, "#545454", "#647683", "#647683", kNone, kNone},
    {3, &NRRichTextConfig::detailedTextFontSize, 0, 16, 14, "#000000", "#337498", "#337498", kNone, kNone},
    {4, &NRRichTextConfig::detailedRefTextFontSize, 0, 16, 14, "#333333", "#337498", "#337498", kNone, kNone},
    {5, &NRRichTextConfig::privateContactTextFontSize, 0, 16, 14, "#000000", "#668ba7", "#668ba7", kNone, kNone},
    {6, &NRRichTextConfig::privateConversationTextFontSize, 0, 16, 14, "#000000", "#668ba7", "#668ba7", kNone, kNone},
    {7, &NRRichTextConfig::commentTextFontSize, 0, 16, 14, "#000000", "#668ba7", "#668ba7", kNone, kNone},
    {8, &NRRichTextConfig::operationTextFontSize, 0, 16, 14, "#262626", "#262626", "#262626", kNone, kNone},
    {9, nullptr, 17, 15, 13, "#ffffff", "#5d90bc", "#ffffff", "#666666", "#b3b3b3"},
    {10, nullptr, 17, 16, 14, "#ffffff", "#5d90bc", "#ffffff", kNone, kNone},
    {11, nullptr, 16, 14, 13, "#b4b4b4", "#5d90bc", "#b4b4b4", "#666666", "#b3b3b3"},
    {12, nullptr, 16, 16, 14, "#000000", "#647683", "#647683", kNone, kNone},
    {13, nullptr, 18, 16, 14, "#000000", "#337498", "#337498", kNone, kNone},
}};

const Row kFallback{0, nullptr, 18, 16, 14, kNone, kNone, kNone, kNone, kNone};

// The colours of a row, read from their HTML texts once.
struct RowColors {
  std::optional<pf::gfx::Color> plain, link, topic, time, tag;
};

RowColors colorsOf(const Row& r) {
  return {NRColorFromHTMLString(r.plain), NRColorFromHTMLString(r.link), NRColorFromHTMLString(r.topic),
          NRColorFromHTMLString(r.time), NRColorFromHTMLString(r.tag)};
}

// The row must be kFallback itself or an element of kRows, not a copy, because its address selects
// the colours. Both tables are built on first use, and the language makes that initialisation
// thread-safe.
const RowColors& rowColors(const Row* row) {
  static const std::array<RowColors, kRows.size()> table = [] {
    std::array<RowColors, kRows.size()> t;
    for (std::size_t i = 0; i < kRows.size(); ++i) t[i] = colorsOf(kRows[i]);
    return t;
  }();
  static const RowColors fallback = colorsOf(kFallback);
  // The distance from the start of kRows is the index: the row of type 9 is the ninth, so it reads
  // table[8].
  return row == &kFallback ? fallback : table[static_cast<std::size_t>(row - kRows.data())];
}

}  // namespace

NRMsgTextStyle NRMsgTextStyle::forTextType(int textType) {
  const Row* row = &kFallback;
  for (const Row& r : kRows)
    if (r.textType == textType) row = &r;

  NRMsgTextStyle s;
  // Type 1 asks the settings for its size, while type 9 has no getter and takes the fixed 17.
  s.baseSize = row->sizeFromSettings ? row->sizeFromSettings() : row->fixedSize;
  s.timeSize = row->timeSize;
  s.tagSize = row->tagSize;
  const RowColors& colors = rowColors(row);
  s.plainColor = colors.plain;
  s.linkColor = colors.link;
  s.topicColor = colors.topic;
  s.timeColor = colors.time;
  s.tagColor = colors.tag;

  // This goes by the type passed in, not by the row found, so an unlisted type still gets an
  // attachment side from the default case.
  switch (textType) {
    case NRMsgTextTypePictureRepost:
    case NRMsgTextTypePictureContent:
      s.paragraphMinimumLineHeight = NRRichTextConfig::minimumLineHeightForImageMode();
      s.attachmentSide = NRRichTextConfig::minimumLineHeightForImageMode();
      break;
    case NRMsgTextTypePictureComment:
      // Image-mode paragraphs, but attachments of the plain line height.
      s.paragraphMinimumLineHeight = NRRichTextConfig::minimumLineHeightForImageMode();
      s.attachmentSide = NRRichTextConfig::minimumLineHeight();
      break;
    case NRMsgTextTypeWaterfall:
      s.paragraphMinimumLineHeight = NRRichTextConfig::minimumLineHeightForWaterfallMode();
      s.attachmentSide = NRRichTextConfig::minimumLineHeightForWaterfallMode();
      break;
    // The paragraph minimum line height keeps the value a new style starts with.
    default:
      s.attachmentSide = NRRichTextConfig::minimumLineHeight();
      break;
  }
  return s;
}
