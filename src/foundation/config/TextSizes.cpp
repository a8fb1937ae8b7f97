// Text sizes by text size level, and the fixed display sizes.

#include "config/ConfigKeys.h"
#include "foundation/NRConfig.h"
#include "pf/core/UserDefaults.h"

namespace {

// Columns: level 1 (small), 2 (middle), 3 (big).
struct SizeRow {
  // The values are given by position in the rows below, so the order of these three members must
  // stay small, middle, big.
  float small, middle, big;
};

constexpr SizeRow kPrimary{15, 18, 20};
constexpr SizeRow kPrimaryRef{15, 17, 19};
constexpr SizeRow kDetailed{17, 19, 21};
constexpr SizeRow kDetailedRef{17, 19, 21};
constexpr SizeRow kComment{16, 18, 20};
constexpr SizeRow kTopic{16, 18, 20};
constexpr SizeRow kPrivateConversation{16, 18, 20};
constexpr SizeRow kPrivateContact{16, 18, 20};
// The same at each level, so the text size setting has no effect on it.
constexpr SizeRow kOperation{18, 18, 18};
constexpr SizeRow kMinimumLineHeight{22, 24, 26};
// Not part of TextSizes; it is read only through previewTextFontSizeAtLevel.
constexpr SizeRow kPreview{15, 18, 20};
constexpr float kMinimumLineHeightForImageMode = 24;
constexpr float kMinimumLineHeightForWaterfallMode = 22;

constexpr std::int64_t kDefaultLevel = 2;

// Any level other than 1 and 3 counts as 2.
float pick(const SizeRow& row, std::int64_t level) {
  // For kPrimary, level 1 gives 15, level 3 gives 20, and both 2 and an unexpected 7 give 18.
  if (level == 1) return row.small;
  if (level == 3) return row.big;
  return row.middle;
}

}  // namespace

// A 0 is read as level 2. Other stored numbers are returned unchanged, even outside 1 to 3, and it
// is pick that treats them as middle.
std::int64_t NRConfig::textFontSizeLevel() const {
  auto un = currentUn();
  if (!un) return kDefaultLevel;
  const std::int64_t level = defaults_->integerForKey(nr_config::accountKey(*un, "TextFontSize"));
  return level == 0 ? kDefaultLevel : level;
}

// Stores the level without checking its range. Returns false without writing when there is no
// current account, otherwise the result of sync().
bool NRConfig::setTextFontSizeLevel(std::int64_t level) {
  auto un = currentUn();
  if (!un) return false;
  defaults_->setInteger(level, nr_config::accountKey(*un, "TextFontSize"));
  return sync();
}

// The key is built only for a current account, and the test on un comes first, so the empty key is
// never looked up. A stored 0 is returned as it is; only a missing value gives 16.
std::int64_t NRConfig::msgFontSize() const {
  auto un = currentUn();
  const std::string key = un ? nr_config::accountKey(*un, "msgFontSize") : std::string();
  if (!un || defaults_->objectForKey(key).isNull()) return 16;
  return defaults_->integerForKey(key);
}

// Follows msgFontSize with its own key and a default of 15. Neither depends on the text size
// level.
std::int64_t NRConfig::refMsgFontSize() const {
  auto un = currentUn();
  const std::string key = un ? nr_config::accountKey(*un, "refMsgFontSize") : std::string();
  if (!un || defaults_->objectForKey(key).isNull()) return 15;
  return defaults_->integerForKey(key);
}

// Thumbnails are shown unless the current account has stored false.
bool NRConfig::thumbnailIsShow() const {
  auto un = currentUn();
  const std::string key = un ? nr_config::accountKey(*un, "isShowThumbnail") : std::string();
  if (!un || defaults_->objectForKey(key).isNull()) return true;
  return defaults_->boolForKey(key);
}

// The tone is on unless the current account has stored false.
bool NRConfig::soundToneFlag() const {
  auto un = currentUn();
  const std::string key = un ? nr_config::accountKey(*un, "msgTone") : std::string();
  if (!un || defaults_->objectForKey(key).isNull()) return true;
  return defaults_->boolForKey(key);
}

// Filled by position, so the order must match the fields of TextSizes. Each value is a float, and
// two swapped lines would still compile. The last two do not depend on the level.
NRConfig::TextSizes NRConfig::textSizesAtLevel(std::int64_t level) {
  return {pick(kPrimary, level),
          pick(kPrimaryRef, level),
          pick(kDetailed, level),
          pick(kDetailedRef, level),
          pick(kComment, level),
          pick(kTopic, level),
          pick(kPrivateConversation, level),
          pick(kPrivateContact, level),
          pick(kOperation, level),
          pick(kMinimumLineHeight, level),
          kMinimumLineHeightForImageMode,
          kMinimumLineHeightForWaterfallMode};
}

// Each of these getters reads the stored level again and builds the whole set, so a level change
// shows at the next call. Code that needs several sizes can call textSizesAtLevel once. With no
// current account the level is 2 and this gives 18.
float NRConfig::primaryTextFontSize() const { return textSizesAtLevel(textFontSizeLevel()).primary; }
float NRConfig::primaryRefTextFontSize() const { return textSizesAtLevel(textFontSizeLevel()).primaryRef; }
float NRConfig::detailedTextFontSize() const { return textSizesAtLevel(textFontSizeLevel()).detailed; }
float NRConfig::detailedRefTextFontSize() const { return textSizesAtLevel(textFontSizeLevel()).detailedRef; }
float NRConfig::commentTextFontSize() const { return textSizesAtLevel(textFontSizeLevel()).comment; }
float NRConfig::topicTextFontSize() const { return textSizesAtLevel(textFontSizeLevel()).topic; }
float NRConfig::privateConversationTextFontSize() const {
  return textSizesAtLevel(textFontSizeLevel()).privateConversation;
}
float NRConfig::privateContactTextFontSize() const { return textSizesAtLevel(textFontSizeLevel()).privateContact; }
float NRConfig::operationTextFontSize() const { return textSizesAtLevel(textFontSizeLevel()).operation; }
float NRConfig::minimumLineHeight() const { return textSizesAtLevel(textFontSizeLevel()).minimumLineHeight; }
// Takes the level from the caller and not from the store, so sizes can be asked for a level that
// has not been saved.
float NRConfig::previewTextFontSizeAtLevel(std::int64_t level) const { return pick(kPreview, level); }
float NRConfig::minimumLineHeightForImageMode() const { return kMinimumLineHeightForImageMode; }
float NRConfig::minimumLineHeightForWaterfallMode() const { return kMinimumLineHeightForWaterfallMode; }
// A constant, not measured from a screen or window.
std::int32_t NRConfig::viewWidth() const { return 320; }
