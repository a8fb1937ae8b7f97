#include "richtext/MessageRecordLexerDelegate.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "richtext/NRFaceIconManager.h"

namespace {

// An account id as its lower-case form, compared with the lower-case keys of
// an account dictionary without making that form.
struct LowerCaseId {
  std::string_view id;
};

unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Orders like std::string's comparison of the lower-cased id with the key.
int compare(LowerCaseId a, std::string_view key) {
  const std::size_t n = a.id.size() < key.size() ? a.id.size() : key.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = lowerAscii(static_cast<unsigned char>(a.id[i]));
    const auto y = static_cast<unsigned char>(key[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.id.size() == key.size()) return 0;
  return a.id.size() < key.size() ? -1 : 1;
}

bool operator<(LowerCaseId a, const std::string& key) { return compare(a, key) < 0; }
bool operator<(const std::string& key, LowerCaseId a) { return compare(a, key) > 0; }

template <class Dic>
const typename Dic::element_type::mapped_type* findById(const Dic& dic, std::string_view id) {
  auto it = dic->find(LowerCaseId{id});
  return it == dic->end() ? nullptr : &it->second;
}

// A key of at most sixteen bytes as two words that, with its size, tell it
// from every other key: overlapping loads, no byte-by-byte copy (a 16-byte
// read right after a short copy stalls on store forwarding).
void keyWords(std::string_view key, std::uint64_t words[2]) {
  const char* p = key.data();
  const std::size_t n = key.size();
  if (n >= 8) {
    std::memcpy(&words[0], p, 8);
    std::memcpy(&words[1], p + n - 8, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    words[0] = head | (static_cast<std::uint64_t>(tail) << 32);
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
    words[0] = byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16);
  }
}

}  // namespace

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
  if (accounts_) {
    const auto* account = findById(accounts_, pelToId);
    if (!account || !*account) return std::nullopt;
    return (*account)->nickName();
  }
  if (smpAccs_) {
    const auto* account = findById(smpAccs_, pelToId);
    if (!account || !*account) return std::nullopt;
    return (*account)->nickName();
  }
  return std::nullopt;
}

bool MessageRecordLexerDelegate::checkFaceIconByKey(std::string_view key) {
  // The shared emoticon table never changes, so each thread remembers its
  // latest answers for short keys (emoticon codes and the candidates tried
  // before them), one per slot. A key is held as two words and its size;
  // the table is plain data, so it needs no initialisation check on each
  // call (a slot of size zero holds nothing).
  struct Slot {
    std::uint64_t words[2];
    std::uint32_t sizePlusOne;
    bool known;
  };
  thread_local constinit Slot slots[256] = {};
  if (key.size() > sizeof(Slot::words)) return NRFaceIconManager::sharedInstance().checkFaceIconByKey(key);
  std::uint64_t words[2] = {0, 0};
  keyWords(key, words);
  const auto sizePlusOne = static_cast<std::uint32_t>(key.size() + 1);
  const std::uint64_t mixed = (words[0] * 0x9E3779B97F4A7C15ull) ^ (words[1] * 0xC2B2AE3D27D4EB4Full) ^ sizePlusOne;
  Slot& slot = slots[(mixed >> 32) % std::size(slots)];
  if (slot.sizePlusOne == sizePlusOne && slot.words[0] == words[0] && slot.words[1] == words[1]) return slot.known;
  const bool known = NRFaceIconManager::sharedInstance().checkFaceIconByKey(key);
  slot.words[0] = words[0];
  slot.words[1] = words[1];
  slot.sizePlusOne = sizePlusOne;
  slot.known = known;
  return known;
}

std::shared_ptr<NRDataWall> MessageRecordLexerDelegate::getNRDataWallByWallName(std::string_view wallName) {
  if (!walls_ || wallName.empty()) return nullptr;
  auto it = walls_->find(wallName);
  return it == walls_->end() ? nullptr : it->second;
}
