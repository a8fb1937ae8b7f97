#pragma once
// The text sizes and line heights that styled message text reads from the
// settings at every call: the settings store's table (NRConfig::
// textSizesAtLevel) at the user's text-size level (1 small, 2 medium, 3
// large; any other value reads as medium). The level is the settings store's
// (NRConfig's text-size level of the current account, 2 without one) unless
// a source is installed (tests, tools).

#include <functional>

class NRRichTextConfig {
 public:
  using LevelSource = std::function<int()>;

  // Installs the source of the text-size level (null: always 2). Safe from
  // any thread; the source itself is called without a lock held.
  static void setTextFontSizeLevelSource(LevelSource source);
  static int textFontSizeLevel();

  static double primaryTextFontSize();              // 15 / 18 / 20
  static double primaryRefTextFontSize();           // 15 / 17 / 19
  static double detailedTextFontSize();             // 17 / 19 / 21
  static double detailedRefTextFontSize();          // 17 / 19 / 21
  static double privateContactTextFontSize();       // 16 / 18 / 20
  static double privateConversationTextFontSize();  // 16 / 18 / 20
  static double commentTextFontSize();              // 16 / 18 / 20
  static double operationTextFontSize();            // 18 at every level
  static double minimumLineHeight();                // 22 / 24 / 26
  static double minimumLineHeightForImageMode();    // 24 at every level
  static double minimumLineHeightForWaterfallMode();  // 22 at every level
};
