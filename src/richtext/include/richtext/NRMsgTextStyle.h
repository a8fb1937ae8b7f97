#pragma once
// The look of message text at each place it is shown. The text type names the
// place: 1 timeline, 2 reposted message in a timeline cell, 3 message detail,
// 4 reposted message in the detail, 5 private-message contact list,
// 6 private-message conversation, 7 comment, 8 nearby message on the map,
// 9 picture page (reposted content), 10 picture page (the message's own
// content), 11 picture page comment list, 12 picture waterfall, 13 hot-spot
// message on the map. Any other value gives a fallback: size 18, no colours.
// Sizes that follow the user's text size are read at each call.

#include <optional>

#include "pf/gfx/Color.h"

enum NRMsgTextType : int {
  NRMsgTextTypeTimeline = 1,
  NRMsgTextTypeTimelineRepost = 2,
  NRMsgTextTypeDetail = 3,
  NRMsgTextTypeDetailRepost = 4,
  NRMsgTextTypePrivateContact = 5,
  NRMsgTextTypePrivateConversation = 6,
  NRMsgTextTypeComment = 7,
  NRMsgTextTypeMapNearby = 8,
  NRMsgTextTypePictureRepost = 9,
  NRMsgTextTypePictureContent = 10,
  NRMsgTextTypePictureComment = 11,
  NRMsgTextTypeWaterfall = 12,
  NRMsgTextTypeMapHotSpot = 13,
};

struct NRMsgTextStyle {
  double baseSize = 18;  // S: the base font's size
  double timeSize = 16;  // A: post-time runs
  double tagSize = 14;   // B: kind-tag runs
  // No colour: the attribute is left out and the layouter's default applies.
  std::optional<pf::gfx::Color> plainColor;  // P: plain text and everything without a colour of its own
  std::optional<pf::gfx::Color> linkColor;   // L: links and mentions
  std::optional<pf::gfx::Color> topicColor;  // T: topics and wall topics
  std::optional<pf::gfx::Color> timeColor;   // M: post-time runs
  std::optional<pf::gfx::Color> tagColor;    // G: kind-tag runs
  // The paragraphs' minimum line height; nothing keeps the default style's.
  std::optional<double> paragraphMinimumLineHeight;
  // Width and height of an emoticon or picture in the text.
  double attachmentSide = 0;

  static NRMsgTextStyle forTextType(int textType);
  friend bool operator==(const NRMsgTextStyle&, const NRMsgTextStyle&) = default;
};
