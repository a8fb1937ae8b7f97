/*
 * Holds the songs in the order they were added and, apart from them, a play order whose entries
 * are indexes into the songs. currPos_ is a place in the play order, not a song index, and
 * shuffling rewrites the order without moving a song. Adding, removing and switching shuffle
 * remember the current song first and then look up its new place with adjustPlayListByItem, so
 * that playback stays on it.
 */
#include "music/PlayList.h"

#include <utility>

#include "music/SongInfo.h"
#include "pf/core/Random.h"

PlayList::PlayList() {
  songArray_.reserve(10);
  songArrayIndex_.reserve(10);
}

// A song matches by identity or by isEqual, and the first match wins, so equal songs resolve to
// the earliest one.
std::int32_t PlayList::indexOfSong(const std::shared_ptr<SongInfo>& song) const {
  if (!song) return -1;
  for (std::size_t i = 0; i < songArray_.size(); ++i)
    if (songArray_[i] == song || songArray_[i]->isEqual(song.get())) return static_cast<std::int32_t>(i);
  return -1;
}

void PlayList::initPlayList(const SongArray* songs) {
  currPos_ = 0;
  songArray_.clear();
  songArrayIndex_.clear();
  if (!songs || songs->empty()) return;
  for (const auto& s : *songs) {
    songArrayIndex_.push_back({static_cast<std::int32_t>(songArray_.size())});
    songArray_.push_back(s);
  }
  // The position stays 0, so under shuffle the first song played is a random one.
  if (bShuffle_) buildShuffleList();
}

std::int32_t PlayList::addArray(const SongArray& songs) {
  auto current = getCurrItem();
  for (const auto& s : songs) {
    songArrayIndex_.push_back({static_cast<std::int32_t>(songArray_.size())});
    songArray_.push_back(s);
  }
  if (bShuffle_) buildShuffleList();
  adjustPlayListByItem(current);
  return size();
}

std::int32_t PlayList::add(const std::shared_ptr<SongInfo>& song) {
  auto current = getCurrItem();
  songArray_.push_back(song);
  if (bShuffle_)
    buildShuffleList();
  else
    songArrayIndex_.push_back({static_cast<std::int32_t>(songArray_.size()) - 1});
  adjustPlayListByItem(current);
  return size();
}

// Returns false when the current song can no longer be found, which PlayEngine takes as the sign
// to start another. Removing a song that is not in the list returns true.
bool PlayList::remove(const std::shared_ptr<SongInfo>& song) {
  std::int32_t index = indexOfSong(song);
  if (index < 0) return true;
  auto current = getCurrItem();  // kept alive across the removal
  songArray_.erase(songArray_.begin() + index);
  for (auto it = songArrayIndex_.begin(); it != songArrayIndex_.end(); ++it) {
    // One entry has to go so that both arrays stay equally long. Removing song 1 from 0, 1, 2, 3
    // leaves 0, 2, 3, and the rebuild below closes the gap to 0, 1, 2.
    if (it->value == index) {
      songArrayIndex_.erase(it);
      break;
    }
  }
  if (bShuffle_)
    buildShuffleList();
  else
    buildNormalList();
  if (!current) return true;
  return adjustPlayListByItem(current);
}

void PlayList::setShuffle(bool on) {
  auto current = getCurrItem();
  // Shuffle that is already on keeps its present order.
  if (on && !bShuffle_) buildShuffleList();
  if (!on) buildNormalList();
  bShuffle_ = on;
  if (current) adjustPlayListByItem(current);
}

// Both the place and the index stored there are checked. Position -1, as left by clear, gives
// null.
std::shared_ptr<SongInfo> PlayList::getItemAt(std::int32_t pos) const {
  if (songArrayIndex_.empty() || pos < 0 || pos >= static_cast<std::int32_t>(songArrayIndex_.size()) ||
      songArray_.empty())
    return nullptr;
  std::int32_t index = songArrayIndex_[static_cast<std::size_t>(pos)].value;
  if (index < 0 || index >= size()) return nullptr;
  return songArray_[static_cast<std::size_t>(index)];
}

std::int32_t PlayList::moveToNext() {
  if (bSingle_) return currPos_;
  ++currPos_;
  // With three songs, going on from 2 gives 3, which becomes 0 with cycle and 2 without.
  if (static_cast<std::uint32_t>(currPos_) >= static_cast<std::uint32_t>(size()))
    currPos_ = bCycle_ ? 0 : size() - 1;
  return currPos_;
}

std::int32_t PlayList::moveToPre() {
  if (bSingle_) return currPos_;
  --currPos_;
  if (currPos_ < 0) currPos_ = bCycle_ ? size() - 1 : 0;
  return currPos_;
}

void PlayList::playPos(std::int32_t songIndex) {
  for (std::size_t p = 0; p < songArrayIndex_.size(); ++p) {
    if (songArrayIndex_[p].value == songIndex) {
      currPos_ = static_cast<std::int32_t>(p);
      return;
    }
  }
}

void PlayList::setPosByItemId(const std::string& musicId) {
  for (std::size_t i = 0; i < songArray_.size(); ++i) {
    if (songArray_[i]->musicId && *songArray_[i]->musicId == musicId) {
      currPos_ = static_cast<std::int32_t>(i);
      // Swaps the song's entry into place i so that currPos_ points at it. With order 2, 0, 1 and
      // song 1 wanted, places 2 and 1 are swapped, giving 2, 1, 0 and position 1. An unknown id
      // changes nothing.
      if (bShuffle_ && songArray_.size() > 1) {
        for (auto& entry : songArrayIndex_) {
          if (entry.value == static_cast<std::int32_t>(i)) {
            std::swap(entry, songArrayIndex_[i]);
            break;
          }
        }
      }
      return;
    }
  }
}

void PlayList::clear() {
  currPos_ = -1;
  songArray_.clear();
  songArrayIndex_.clear();
}

// Overwrites the values without resizing, so the order must already have one entry for each song.
void PlayList::buildNormalList() {
  for (std::size_t p = 0; p < songArrayIndex_.size(); ++p) songArrayIndex_[p].value = static_cast<std::int32_t>(p);
}

// Fisher-Yates over the platform's random source: every order equally likely.
void PlayList::buildShuffleList() {
  songArrayIndex_.clear();
  for (std::int32_t i = 0; i < size(); ++i) songArrayIndex_.push_back({i});
  for (std::size_t i = songArrayIndex_.size(); i > 1; --i) {
    // The draw has to lie in 0 to i - 1; drawing i - 1 leaves the entry where it is.
    auto j = static_cast<std::size_t>(pf::core::Random::uniform(i));
    std::swap(songArrayIndex_[i - 1], songArrayIndex_[j]);
  }
}

// On failure the position is left untouched, so after a removal it points at the song that moved
// up.
bool PlayList::adjustPlayListByItem(const std::shared_ptr<SongInfo>& song) {
  std::int32_t index = indexOfSong(song);
  if (index < 0) return false;
  for (std::size_t p = 0; p < songArrayIndex_.size(); ++p) {
    if (songArrayIndex_[p].value == index) {
      currPos_ = static_cast<std::int32_t>(p);
      return true;
    }
  }
  return false;
}

std::vector<std::int32_t> PlayList::order() const {
  std::vector<std::int32_t> out;
  for (const auto& e : songArrayIndex_) out.push_back(e.value);
  return out;
}
