#pragma once
// The lexer delegate the record builder uses for one batch of records (one
// server answer): nicknames and walls come from the dictionaries that arrive
// with the answer, emoticon codes from the shared emoticon table.

#include <map>
#include <memory>
#include <string>

#include "richtext/NRLexerProtocol.h"

class NRDataSimpleAccount;
class NRDataSmpAcc;
class NRDataWall;

// Dictionaries held by shared reference; a null pointer means absent.
using NRSimpleAccountDic = std::shared_ptr<std::map<std::string, std::shared_ptr<NRDataSimpleAccount>, std::less<>>>;
using NRSmpAccDic = std::shared_ptr<std::map<std::string, std::shared_ptr<NRDataSmpAcc>, std::less<>>>;
using NRWallDic = std::shared_ptr<std::map<std::string, std::shared_ptr<NRDataWall>, std::less<>>>;

class MessageRecordLexerDelegate : public NRLexerProtocol {
 public:
  // Accounts keyed by lower-case account id, walls keyed by wall name.
  static std::shared_ptr<MessageRecordLexerDelegate> initWithSimpleAccountDic(NRSimpleAccountDic accounts,
                                                                              NRWallDic walls);
  static std::shared_ptr<MessageRecordLexerDelegate> initWithSimpleAccountDic(NRSimpleAccountDic accounts);
  // Simple-info accounts keyed by lower-case account id.
  static std::shared_ptr<MessageRecordLexerDelegate> initWithSmpAccDic(NRSmpAccDic accounts);

  // The nickname of the account whose id, lower-cased, is a key of the
  // account dictionary (or, when there is none, of the simple-info one).
  std::optional<std::string> getNikeNameByPelToId(std::string_view pelToId) override;
  // Asks the shared emoticon table.
  bool checkFaceIconByKey(std::string_view key) override;
  // The wall of exactly this name; null for an empty name or no dictionary.
  std::shared_ptr<NRDataWall> getNRDataWallByWallName(std::string_view wallName) override;

  const NRSimpleAccountDic& simpleAccountDic() const { return accounts_; }
  const NRWallDic& wallDic() const { return walls_; }
  const NRSmpAccDic& smpAccDic() const { return smpAccs_; }

 private:
  NRSimpleAccountDic accounts_;
  NRWallDic walls_;
  NRSmpAccDic smpAccs_;
};
