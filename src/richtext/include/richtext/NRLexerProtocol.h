#pragma once
// What the lexer asks of the accounts, walls and emoticons a text refers to.
// A delegate answers all three questions; the lexer asks each one without
// checking first.

#include <optional>
#include <string>
#include <string_view>

#include <memory>

class NRDataWall;

class NRLexerProtocol {
 public:
  virtual ~NRLexerProtocol();

  // The nickname of the account written after an '@' (as written, possibly
  // empty), or nothing when the account is unknown.
  virtual std::optional<std::string> getNikeNameByPelToId(std::string_view pelToId) = 0;

  // Whether the string is a known emoticon code ('/' included).
  virtual bool checkFaceIconByKey(std::string_view key) = 0;

  // The wall record named by a topic (without its two '#'), or null.
  virtual std::shared_ptr<NRDataWall> getNRDataWallByWallName(std::string_view wallName) = 0;
};
