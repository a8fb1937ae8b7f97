#include "richtext/NRRichTextConfig.h"

#include <mutex>

#include "foundation/NRConfig.h"

namespace {

std::mutex& sourceMutex() {
  static std::mutex m;
  return m;
}

NRRichTextConfig::LevelSource& sourceSlot() {
  static NRRichTextConfig::LevelSource source;
  return source;
}

// The value for the current level: small, medium, large.
double byLevel(double small, double medium, double large) {
  switch (NRRichTextConfig::textFontSizeLevel()) {
    case 1:
      return small;
    case 3:
      return large;
    default:
      return medium;
  }
}

}  // namespace

void NRRichTextConfig::setTextFontSizeLevelSource(LevelSource source) {
  std::lock_guard guard(sourceMutex());
  sourceSlot() = std::move(source);
}

int NRRichTextConfig::textFontSizeLevel() {
  LevelSource source;
  {
    std::lock_guard guard(sourceMutex());
    source = sourceSlot();
  }
  if (source) return source();
  // The settings store's level of the current account (2 without one).
  return static_cast<int>(NRConfig::sharedInstance()->textFontSizeLevel());
}

double NRRichTextConfig::primaryTextFontSize() { return byLevel(15, 18, 20); }
double NRRichTextConfig::primaryRefTextFontSize() { return byLevel(15, 17, 19); }
double NRRichTextConfig::detailedTextFontSize() { return byLevel(17, 19, 21); }
double NRRichTextConfig::detailedRefTextFontSize() { return byLevel(17, 19, 21); }
double NRRichTextConfig::privateContactTextFontSize() { return byLevel(16, 18, 20); }
double NRRichTextConfig::privateConversationTextFontSize() { return byLevel(16, 18, 20); }
double NRRichTextConfig::commentTextFontSize() { return byLevel(16, 18, 20); }
double NRRichTextConfig::operationTextFontSize() { return 18; }
double NRRichTextConfig::minimumLineHeight() { return byLevel(22, 24, 26); }
double NRRichTextConfig::minimumLineHeightForImageMode() { return 24; }
double NRRichTextConfig::minimumLineHeightForWaterfallMode() { return 22; }
