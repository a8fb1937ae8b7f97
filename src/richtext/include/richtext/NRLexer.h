#pragma once
// Splits the plain text of a message into typed elements: text, short links,
// mentions resolved to nicknames, topics (which may hold other elements),
// emoticons and wall topics. Stateless; calls may run on several threads at
// once as long as each uses its own delegate.

#include <memory>
#include <string>
#include <string_view>

#include "richtext/NRElement.h"

class NRLexerProtocol;

class NRLexer {
 public:
  NRLexer() = delete;

  // The top-level elements of `msgText` (UTF-8), which partition the text in
  // order; null when the text is empty, or when the delegate is null and the
  // text holds a mention or an emoticon token.
  static std::shared_ptr<NRElementList> DoParseMsgText(std::string_view msgText,
                                                       const std::shared_ptr<NRLexerProtocol>& delegate);
  // The same over UTF-16 code units.
  static std::shared_ptr<NRElementList> DoParseMsgText(std::u16string_view msgText,
                                                       const std::shared_ptr<NRLexerProtocol>& delegate);

  // A new element of the given type, source index and source length; its text
  // is empty.
  static std::shared_ptr<NRElement> createElementByType(std::int32_t type, std::int32_t index,
                                                        std::int32_t length);

  // Whether an e-mail domain suffix is a top-level domain: any two characters,
  // or (in any case) one of com, org, net, gov, mil, biz, info, name, aero,
  // mobi, jobs.
  static bool checkTheStringIsDomainEndString(std::u16string_view suffix);

  // The service's short-link prefix (scheme, host and a trailing '/'), matched
  // without regard to ASCII case. Links are recognised only where the text
  // begins with it. Setting it affects later calls on every thread.
  static std::string shortLinkPrefix();
  static void setShortLinkPrefix(std::string prefix);

  // Name of the bundle picture that marks a wall topic.
  static constexpr const char* kWallSignImageName = "kd_wall_yellowsign";
  // A topic closes only when its '#', content and '#' take at most this many
  // UTF-16 units.
  static constexpr int kMaxTopicUnits = 22;
};
