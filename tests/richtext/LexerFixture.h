#pragma once
// A record-builder delegate over a few accounts and walls, and a compact
// description of lexed elements for comparing whole results at once.

#include <memory>
#include <string>

#include "foundation/AccountRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "richtext/MessageRecordLexerDelegate.h"
#include "richtext/NRElement.h"

namespace richtext_test {

inline constexpr const char* kLinkPrefix = "http://pl.example/";

inline std::shared_ptr<NRDataSimpleAccount> account(const std::string& id, const std::string& nick) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName(nick);
  return a;
}

inline std::shared_ptr<NRDataWall> wall(std::int64_t id, const std::string& name) {
  auto w = std::make_shared<NRDataWall>();
  w->setWallId(id);
  w->setWallName(name);
  return w;
}

// Accounts "abc" (小明) and "tony_1" (托尼); walls "北京墙" and "看/微笑b".
inline std::shared_ptr<MessageRecordLexerDelegate> makeDelegate() {
  auto accounts = std::make_shared<NRSimpleAccountDic::element_type>();
  (*accounts)["abc"] = account("abc", "小明");
  (*accounts)["tony_1"] = account("Tony_1", "托尼");
  auto walls = std::make_shared<NRWallDic::element_type>();
  (*walls)["北京墙"] = wall(7, "北京墙");
  (*walls)["看/微笑b"] = wall(8, "看/微笑b");
  return MessageRecordLexerDelegate::initWithSimpleAccountDic(accounts, walls);
}

// One element as  type@index+length'text'  (mentions add <id>, topics their
// children in braces).
inline std::string describe(const NRElement& e) {
  std::string s = std::to_string(e.type()) + "@" + std::to_string(e.textInSrcIndex()) + "+" +
                  std::to_string(e.textDataLen()) + "'" + e.text().value_or("<none>") + "'";
  if (e.pelToId()) s += "<" + *e.pelToId() + ">";
  if (e.childList()) {
    s += "{";
    for (std::size_t i = 0; i < e.childList()->size(); ++i) {
      if (i) s += " ";
      s += describe(*(*e.childList())[i]);
    }
    s += "}";
  }
  return s;
}

inline std::string describe(const std::shared_ptr<NRElementList>& list) {
  if (!list) return "<null>";
  std::string s;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i) s += " | ";
    s += describe(*(*list)[i]);
  }
  return s;
}

}  // namespace richtext_test
