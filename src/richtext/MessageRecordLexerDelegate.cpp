#include "richtext/MessageRecordLexerDelegate.h"

#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "richtext/NRFaceIconManager.h"

std::shared_ptr<MessageRecordLexerDelegate> MessageRecordLexerDelegate::initWithSimpleAccountDic(
    NRSimpleAccountDic accounts, NRWallDic walls) {
  auto d = std::make_shared<MessageRecordLexerDelegate>();
  d->accounts_ = std::move(accounts);
  d->walls_ = std::move(walls);
  return d;
}

std::shared_ptr<MessageRecordLexerDelegate> MessageRecordLexerDelegate::initWithSimpleAccountDic(
    NRSimpleAccountDic accounts) {
  return initWithSimpleAccountDic(std::move(accounts), nullptr);
}

std::shared_ptr<MessageRecordLexerDelegate> MessageRecordLexerDelegate::initWithSmpAccDic(NRSmpAccDic accounts) {
  auto d = std::make_shared<MessageRecordLexerDelegate>();
  d->smpAccs_ = std::move(accounts);
  return d;
}

std::optional<std::string> MessageRecordLexerDelegate::getNikeNameByPelToId(std::string_view pelToId) {
  const std::string key = NRAccountIdKey(pelToId);
  if (accounts_) {
    auto it = accounts_->find(key);
    if (it == accounts_->end() || !it->second) return std::nullopt;
    return it->second->nickName();
  }
  if (smpAccs_) {
    auto it = smpAccs_->find(key);
    if (it == smpAccs_->end() || !it->second) return std::nullopt;
    return it->second->nickName();
  }
  return std::nullopt;
}

bool MessageRecordLexerDelegate::checkFaceIconByKey(std::string_view key) {
  return NRFaceIconManager::sharedInstance().checkFaceIconByKey(key);
}

std::shared_ptr<NRDataWall> MessageRecordLexerDelegate::getNRDataWallByWallName(std::string_view wallName) {
  if (!walls_ || wallName.empty()) return nullptr;
  auto it = walls_->find(wallName);
  return it == walls_->end() ? nullptr : it->second;
}
