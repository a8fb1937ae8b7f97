// Text sizes by text size level, and the fixed display sizes.

#include "config/ConfigKeys.h"
#include "foundation/NRConfig.h"
#include "pf/core/UserDefaults.h"

namespace {

// Columns: level 1 (small), 2 (middle), 3 (big).
struct SizeRow {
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
constexpr SizeRow kOperation{18, 18, 18};
constexpr SizeRow kMinimumLineHeight{22, 24, 26};
constexpr SizeRow kPreview{15, 18, 20};

constexpr std::int64_t kDefaultLevel = 2;

// Any level other than 1 and 3 counts as 2.
float pick(const SizeRow& row, std::int64_t level) {
  if (level == 1) return row.small;
  if (level == 3) return row.big;
  return row.middle;
}

}  // namespace

std::int64_t NRConfig::textFontSizeLevel() const {
  auto un = currentUn();
  if (!un) return kDefaultLevel;
  const std::int64_t level = defaults_->integerForKey(nr_config::accountKey(*un, "TextFontSize"));
  return level == 0 ? kDefaultLevel : level;
}

void NRConfig::setTextFontSizeLevel(std::int64_t level) {
  auto un = currentUn();
  if (!un) return;
  defaults_->setInteger(level, nr_config::accountKey(*un, "TextFontSize"));
  sync();
}

std::int64_t NRConfig::msgFontSize() const {
  auto un = currentUn();
  const std::string key = un ? nr_config::accountKey(*un, "msgFontSize") : std::string();
  if (!un || defaults_->objectForKey(key).isNull()) return 16;
  return defaults_->integerForKey(key);
}

std::int64_t NRConfig::refMsgFontSize() const {
  auto un = currentUn();
  const std::string key = un ? nr_config::accountKey(*un, "refMsgFontSize") : std::string();
  if (!un || defaults_->objectForKey(key).isNull()) return 15;
  return defaults_->integerForKey(key);
}

bool NRConfig::thumbnailIsShow() const {
  auto un = currentUn();
  const std::string key = un ? nr_config::accountKey(*un, "isShowThumbnail") : std::string();
  if (!un || defaults_->objectForKey(key).isNull()) return true;
  return defaults_->boolForKey(key);
}

bool NRConfig::soundToneFlag() const {
  auto un = currentUn();
  const std::string key = un ? nr_config::accountKey(*un, "msgTone") : std::string();
  if (!un || defaults_->objectForKey(key).isNull()) return true;
  return defaults_->boolForKey(key);
}

float NRConfig::primaryTextFontSize() const { return pick(kPrimary, textFontSizeLevel()); }
float NRConfig::primaryRefTextFontSize() const { return pick(kPrimaryRef, textFontSizeLevel()); }
float NRConfig::detailedTextFontSize() const { return pick(kDetailed, textFontSizeLevel()); }
float NRConfig::detailedRefTextFontSize() const { return pick(kDetailedRef, textFontSizeLevel()); }
float NRConfig::commentTextFontSize() const { return pick(kComment, textFontSizeLevel()); }
float NRConfig::topicTextFontSize() const { return pick(kTopic, textFontSizeLevel()); }
float NRConfig::privateConversationTextFontSize() const { return pick(kPrivateConversation, textFontSizeLevel()); }
float NRConfig::privateContactTextFontSize() const { return pick(kPrivateContact, textFontSizeLevel()); }
float NRConfig::operationTextFontSize() const { return pick(kOperation, textFontSizeLevel()); }
float NRConfig::minimumLineHeight() const { return pick(kMinimumLineHeight, textFontSizeLevel()); }
float NRConfig::previewTextFontSizeAtLevel(std::int64_t level) const { return pick(kPreview, level); }
float NRConfig::minimumLineHeightForImageMode() const { return 24; }
float NRConfig::minimumLineHeightForWaterfallMode() const { return 22; }
std::int32_t NRConfig::viewWidth() const { return 320; }
