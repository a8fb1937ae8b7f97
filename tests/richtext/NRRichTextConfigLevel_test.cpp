// Without an installed source, styled text follows the text-size level of the
// current account in the settings store.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"
#include "richtext/NRMsgTextStyle.h"
#include "richtext/NRRichTextConfig.h"

namespace {

// The test goes through one account's life in order: no account, account loaded, level changed,
// then an installed source overriding the store.
TEST(RichTextConfigLevelTest, DefaultLevelIsTheSettingsStoresLevelOfTheCurrentAccount) {
  const auto dir = std::filesystem::current_path() / "richtext-level";
  // A defaults.plist left by an earlier run could already hold an account or a level, and the
  // check made before any login would then not see the default of 2.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  NRConfig::Options options;
  options.defaults = std::make_shared<pf::core::UserDefaults>((dir / "defaults.plist").string());
  options.secrets = std::make_shared<pf::core::SecretStore>((dir / "secrets.plist").string());
  options.bundle = std::make_shared<pf::core::Bundle>(dir.string());
  auto config = NRConfig::create(std::move(options));
  auto previous = NRConfig::setSharedInstance(config);
  // An installed source takes precedence over the store, so one still set from elsewhere in the
  // process would hide what is tested here.
  NRRichTextConfig::setTextFontSizeLevelSource(nullptr);

  EXPECT_EQ(NRRichTextConfig::textFontSizeLevel(), 2);  // no account yet
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("reader"));
  ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
  // The account is added first and then loaded by the same id, so the levels set below belong to a
  // current account.
  ASSERT_EQ(NRConfig::loadConfigByUn("reader"), kNRConfigOk);
  config->setTextFontSizeLevel(3);
  // 3 differs from the default 2, so this value can only have come from the store.
  EXPECT_EQ(NRRichTextConfig::textFontSizeLevel(), 3);
  EXPECT_EQ(NRMsgTextStyle::forTextType(NRMsgTextTypeTimeline).baseSize, 20);
  config->setTextFontSizeLevel(1);
  EXPECT_EQ(NRRichTextConfig::minimumLineHeight(), 22);

  // One table: styled text reads the settings store's sizes at each level.
  for (std::int64_t level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    config->setTextFontSizeLevel(level);
    // Both sides are asked instead of comparing with literals, so a size changed in one place
    // alone fails at the level named by the trace.
    EXPECT_EQ(NRRichTextConfig::primaryTextFontSize(), config->primaryTextFontSize());
    EXPECT_EQ(NRRichTextConfig::primaryRefTextFontSize(), config->primaryRefTextFontSize());
    EXPECT_EQ(NRRichTextConfig::detailedTextFontSize(), config->detailedTextFontSize());
    EXPECT_EQ(NRRichTextConfig::detailedRefTextFontSize(), config->detailedRefTextFontSize());
    EXPECT_EQ(NRRichTextConfig::privateContactTextFontSize(), config->privateContactTextFontSize());
    EXPECT_EQ(NRRichTextConfig::privateConversationTextFontSize(), config->privateConversationTextFontSize());
    EXPECT_EQ(NRRichTextConfig::commentTextFontSize(), config->commentTextFontSize());
    EXPECT_EQ(NRRichTextConfig::operationTextFontSize(), config->operationTextFontSize());
    EXPECT_EQ(NRRichTextConfig::minimumLineHeight(), config->minimumLineHeight());
    EXPECT_EQ(NRRichTextConfig::minimumLineHeightForImageMode(), config->minimumLineHeightForImageMode());
    EXPECT_EQ(NRRichTextConfig::minimumLineHeightForWaterfallMode(), config->minimumLineHeightForWaterfallMode());
  }

  // An installed source still wins.
  NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; });
  // The loop left the store at level 3, where this size is 20, so 18 shows that the source's 2 was
  // used.
  EXPECT_EQ(NRRichTextConfig::primaryTextFontSize(), 18);
  NRRichTextConfig::setTextFontSizeLevelSource(nullptr);
  NRConfig::setSharedInstance(previous);
}

}  // namespace
