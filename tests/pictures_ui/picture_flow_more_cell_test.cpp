// The picture blog's load-more card: geometry and the three styles.

#include <gtest/gtest.h>

#include "pf/core/Bundle.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Label.h"
#include "pictures_ui/NRPictureFlowMoreCell.h"

using pf::gfx::Rect;

namespace {

using pf::core::localized;

// The style given to create decides which views are built, while style() stays 0 until setStyle is
// called.
TEST(PictureFlowMoreCell, CardsAndStyles) {
  auto cell = NRPictureFlowMoreCell::create("more", 2);
  auto& loading = *cell;
  EXPECT_EQ(loading.frame(), Rect(0, 0, 256, 72));
  EXPECT_EQ(loading.style(), 0) << "the style is only set by setStyle";
  EXPECT_EQ(loading.cardView()->frame(), Rect(7.5, 14, 236, 57));
  EXPECT_EQ(loading.shadowView()->frame(), Rect(6.5, 15, 238, 57));
  ASSERT_EQ(loading.subviews().size(), 2u);
  EXPECT_EQ(loading.subviews().front(), loading.shadowView()) << "the shadow lies behind the card";
  ASSERT_TRUE(loading.indicatorView());
  const Rect spinner = loading.indicatorView()->frame();
  EXPECT_EQ(spinner.minX(), 49);
  // The spinner is centred in the card's height, at 57 / 2 = 28.5.
  EXPECT_DOUBLE_EQ(spinner.midY(), 57 / 2.0);
  // The label begins 10 points after the spinner, whose width is read from its frame and not
  // assumed.
  EXPECT_EQ(loading.textLabel()->frame(), Rect(49 + spinner.width() + 10, 0, 150, 57));
  EXPECT_EQ(loading.textLabel()->text(), localized("search_load_data"));

  struct Step {
    int style;
    const char* key;
    bool spinner;
    pf::gfx::TextAlignment alignment;
  };
  // The order makes the spinner go, come back and go again, so both removing and rebuilding it are
  // covered.
  const Step steps[] = {
      {0, "Load finish", false, pf::gfx::TextAlignment::Center},
      {2, "search_load_data", true, pf::gfx::TextAlignment::Left},
      {1, "Load fail", false, pf::gfx::TextAlignment::Center},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.style);
    loading.setStyle(s.style);
    EXPECT_EQ(loading.style(), s.style);
    EXPECT_EQ(loading.textLabel()->text(), localized(s.key));
    // Comparing with localized alone would also pass if the lookup merely handed back the key.
    EXPECT_NE(loading.textLabel()->text(), s.key);
    EXPECT_EQ(loading.textLabel()->textAlignment(), s.alignment);
    ASSERT_EQ(bool(loading.indicatorView()), s.spinner);
    if (s.spinner) {
      EXPECT_TRUE(loading.indicatorView()->isAnimating());
      EXPECT_EQ(loading.indicatorView()->superview(), loading.cardView());
    } else {
      // Without a spinner the label fills the whole card, which is what centres its text there.
      EXPECT_EQ(loading.textLabel()->frame(), Rect(0, 0, 236, 57));
    }
  }
  // An unknown style is stored and changes nothing else.
  loading.setStyle(5);
  // The label keeps the text of the last known style, set by the final step above.
  EXPECT_EQ(loading.style(), 5);
  EXPECT_EQ(loading.textLabel()->text(), localized("Load fail"));

  // Made in the failed style: neither text nor spinner until a style is set.
  auto failedCell = NRPictureFlowMoreCell::create("more", 1);
  auto& failed = *failedCell;
  EXPECT_FALSE(failed.indicatorView());
  EXPECT_EQ(failed.textLabel()->superview(), nullptr);
  // The cell already had the failed style from create, yet setting it must still put the label on
  // the card.
  failed.setStyle(1);
  EXPECT_EQ(failed.textLabel()->superview(), failed.cardView());
  EXPECT_EQ(failed.textLabel()->text(), localized("Load fail"));
}

}  // namespace
