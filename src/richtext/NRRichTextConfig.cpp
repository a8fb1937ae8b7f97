/*
 * Supplies text sizes and line heights for the current text size level. The level comes from a
 * replaceable source function if one is set, otherwise from the settings store. Each getter looks
 * the level up again and picks one field of the sizes for it, so nothing is cached here, and two
 * calls made around a level change can give values of different levels.
 */
#include "richtext/NRRichTextConfig.h"

#include <mutex>

#include "foundation/NRConfig.h"

namespace {

std::mutex& sourceMutex() {
  static std::mutex m;
  return m;
}

// Touch this only while holding sourceMutex().
NRRichTextConfig::LevelSource& sourceSlot() {
  static NRRichTextConfig::LevelSource source;
  return source;
}

// The settings store's sizes at the current level.
NRConfig::TextSizes sizes() { return NRConfig::textSizesAtLevel(NRRichTextConfig::textFontSizeLevel()); }

}  // namespace

// An empty source brings back the settings store's level.
void NRRichTextConfig::setTextFontSizeLevelSource(LevelSource source) {
  std::lock_guard guard(sourceMutex());
  sourceSlot() = std::move(source);
}

int NRRichTextConfig::textFontSizeLevel() {
  LevelSource source;
  {
    // Only the copy is made under the lock. The source runs after its release, so it may itself
    // set a new source without deadlocking.
    std::lock_guard guard(sourceMutex());
    source = sourceSlot();
  }
  if (source) return source();
  // The settings store's level of the current account (2 without one).
  return static_cast<int>(NRConfig::sharedInstance()->textFontSizeLevel());
}

double NRRichTextConfig::primaryTextFontSize() { return sizes().primary; }
double NRRichTextConfig::primaryRefTextFontSize() { return sizes().primaryRef; }
double NRRichTextConfig::detailedTextFontSize() { return sizes().detailed; }
double NRRichTextConfig::detailedRefTextFontSize() { return sizes().detailedRef; }
double NRRichTextConfig::privateContactTextFontSize() { return sizes().privateContact; }
double NRRichTextConfig::privateConversationTextFontSize() { return sizes().privateConversation; }
double NRRichTextConfig::commentTextFontSize() { return sizes().comment; }
double NRRichTextConfig::operationTextFontSize() { return sizes().operation; }
double NRRichTextConfig::minimumLineHeight() { return sizes().minimumLineHeight; }
double NRRichTextConfig::minimumLineHeightForImageMode() { return sizes().minimumLineHeightForImageMode; }
double NRRichTextConfig::minimumLineHeightForWaterfallMode() { return sizes().minimumLineHeightForWaterfallMode; }
