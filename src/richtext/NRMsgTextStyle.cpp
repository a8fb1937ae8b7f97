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

}  // namespace

NRMsgTextStyle NRMsgTextStyle::forTextType(int textType) {
  const Row* row = &kFallback;
  for (const Row& r : kRows)
    if (r.textType == textType) row = &r;

  NRMsgTextStyle s;
  s.baseSize = row->sizeFromSettings ? row->sizeFromSettings() : row->fixedSize;
  s.timeSize = row->timeSize;
  s.tagSize = row->tagSize;
  s.plainColor = NRColorFromHTMLString(row->plain);
  s.linkColor = NRColorFromHTMLString(row->link);
  s.topicColor = NRColorFromHTMLString(row->topic);
  s.timeColor = NRColorFromHTMLString(row->time);
  s.tagColor = NRColorFromHTMLString(row->tag);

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
    default:
      s.attachmentSide = NRRichTextConfig::minimumLineHeight();
      break;
  }
  return s;
}
