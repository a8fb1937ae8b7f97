/*
 * These tests check a font descriptor and the cache it takes its fonts from. A descriptor converts
 * to and from an attribute dictionary, and its family, size and bold trait feed equality, hash and
 * cache key. newMatchingFont() looks in one cache shared by all descriptors, so tests that count
 * its entries must first bring it to a known state. A memory warning notification empties the
 * caches.
 */
#include <gtest/gtest.h>

#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "richtext/NRCoreTextFontDescriptor.h"
#include "richtext/NRFontCache.h"

namespace {

using Desc = NRCoreTextFontDescriptor;

TEST(FontDescriptorTest, NullAttributesGiveHelvetica12NotBold) {
  // A null value selects the defaults, unlike the empty dictionary tested further down, which
  // gives an empty family and size 0.
  auto d = Desc::initWithFontAttributes(pf::core::Value());
  EXPECT_EQ(d->fontFamily(), "Helvetica");
  EXPECT_EQ(d->pointSize(), 12);
  EXPECT_FALSE(d->boldTrait());
  EXPECT_EQ(d->symbolicTraits(), 0u);

  pf::core::Dictionary attrs = d->fontAttributes();
  EXPECT_EQ(attrs.size(), 2u);  // no traits entry while the traits are 0
  EXPECT_EQ(*attrs[Desc::kFamilyAttribute].string(), "Helvetica");
  EXPECT_EQ(attrs[Desc::kSizeAttribute].toDouble(), 12);
}

TEST(FontDescriptorTest, AttributesRoundTripAndBoldIsTraitBitTwo) {
  Desc d;
  d.setFontFamily("Heiti SC");
  d.setPointSize(16.5);
  d.setBoldTrait(true);
  // Bold is stored as a bit with value 2 in the symbolic traits, so setting it alone makes the
  // whole mask 2.
  EXPECT_EQ(d.symbolicTraits(), 2u);
  pf::core::Dictionary attrs = d.fontAttributes();
  EXPECT_EQ(attrs[Desc::kTraitsAttribute].toUInt64(), 2u);

  auto back = Desc::initWithFontAttributes(pf::core::Value(attrs));
  EXPECT_EQ(back->fontFamily(), "Heiti SC");
  // 16.5 has an exact binary form, so the round trip can be compared without a tolerance.
  EXPECT_EQ(back->pointSize(), 16.5);
  EXPECT_TRUE(back->boldTrait());
  EXPECT_TRUE(back->isEqual(d));

  // A dictionary without entries: no family, size 0.
  auto empty = Desc::initWithFontAttributes(pf::core::Value(pf::core::Dictionary{}));
  EXPECT_EQ(empty->fontFamily(), "");
  EXPECT_EQ(empty->pointSize(), 0);
  EXPECT_EQ(empty->newMatchingFont(), nullptr);  // no font at size 0
}

TEST(FontDescriptorTest, EqualityAndHashFollowTheAttributes) {
  Desc a, b;
  for (Desc* d : {&a, &b}) {
    d->setPointSize(16);
    d->setFontFamily("Heiti SC");
  }
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.hash(), b.hash());
  // Equal descriptors must share a cache key, or the cache would hold the same font twice.
  EXPECT_EQ(a.cacheKey(), b.cacheKey());

  // The hash is kept, but follows a later change.
  std::size_t before = a.hash();
  a.setPointSize(17);
  EXPECT_NE(a.hash(), before);
  EXPECT_FALSE(a == b);
  a.setPointSize(16);
  // Equality depends on current values and not on change history: going from 16 to 17 and back
  // makes the two equal again.
  EXPECT_TRUE(a == b);
  a.setBoldTrait(true);
  EXPECT_FALSE(a == b);

  Desc c;
  c.setFontFamily("Helvetica");
  c.setPointSize(16);
  // The size matches b here, so the family alone makes the difference.
  EXPECT_FALSE(c == b);
}

TEST(FontDescriptorTest, CopyIsEqualAndIndependent) {
  Desc d;
  d.setFontFamily("Heiti SC");
  d.setPointSize(15);
  auto c = d.copy();
  EXPECT_TRUE(*c == d);
  c->setPointSize(13);
  EXPECT_EQ(d.pointSize(), 15);
}

TEST(FontDescriptorTest, MatchingFontIsMadeOnceAndCached) {
  NRFontCache& cache = Desc::fontCache();
  // The cache outlives each test, so it is emptied to make the counts of 1 and 2 below exact.
  cache.removeAllObjects();

  auto d = Desc::initWithFontAttributes(pf::core::Value());
  d->setPointSize(16);
  d->setFontFamily("Heiti SC");
  d->setBoldTrait(false);
  auto font = d->newMatchingFont();
  ASSERT_TRUE(font);
  EXPECT_EQ(font->familyName(), "Heiti SC");
  EXPECT_EQ(font->pointSize(), 16);
  EXPECT_FALSE(font->isBold());
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_EQ(cache.objectForKey(d->cacheKey()), font);

  // A second request, and an equal descriptor, get the same font object.
  EXPECT_EQ(d->newMatchingFont(), font);
  EXPECT_EQ(d->copy()->newMatchingFont(), font);
  EXPECT_EQ(cache.count(), 1u);

  // Another size is another font.
  auto bigger = d->copy();
  bigger->setPointSize(18);
  auto font18 = bigger->newMatchingFont();
  ASSERT_TRUE(font18);
  // The size is part of the key: 18 adds a second entry and leaves the font of size 16 in place.
  EXPECT_NE(font18, font);
  EXPECT_EQ(font18->pointSize(), 18);
  EXPECT_EQ(cache.count(), 2u);

  Desc bold;
  bold.setFontFamily("Heiti SC");
  bold.setPointSize(16);
  bold.setBoldTrait(true);
  auto boldFont = bold.newMatchingFont();
  ASSERT_TRUE(boldFont);
  EXPECT_TRUE(boldFont->isBold());
  EXPECT_NE(boldFont, font);
}

TEST(FontCacheTest, MemoryWarningEmptiesTheCache) {
  NRFontCache cache;
  auto font = pf::gfx::Font::fontWithName("Heiti SC", 14);
  cache.setObject(font, "a");
  cache.setObject(font, "b");
  EXPECT_EQ(cache.objectForKey("a"), font);
  EXPECT_EQ(cache.objectForKey("c"), nullptr);
  // Entries are counted per key, so one font stored under two keys counts twice.
  EXPECT_EQ(cache.count(), 2u);
  // Storing null under a key removes its entry instead of keeping an empty one.
  cache.setObject(nullptr, "b");
  EXPECT_EQ(cache.count(), 1u);

  pf::core::NotificationCenter::defaultCenter().post(kNRMemoryWarningNotification);
  // The count is already 0 when post() returns, so the cache reacts during the call.
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.objectForKey("a"), nullptr);

  // The shared cache empties too; the next request asks for the font again
  // and keeps it (the font itself may come from the text engine's own cache).
  Desc d;
  d.setFontFamily("Heiti SC");
  d.setPointSize(19);
  auto first = d.newMatchingFont();
  pf::core::NotificationCenter::defaultCenter().post(kNRMemoryWarningNotification);
  EXPECT_EQ(Desc::fontCache().count(), 0u);
  auto again = d.newMatchingFont();
  ASSERT_TRUE(again);
  EXPECT_EQ(Desc::fontCache().count(), 1u);
  // The fonts are compared by content because the new request may return a different object.
  EXPECT_TRUE(again->sameAs(*first));
}

}  // namespace
