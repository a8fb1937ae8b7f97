#pragma once
// The songs of the play engine in the order given, and a play order over
// them (normal or shuffled) with the single-song and cycle rules. Main
// thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Object.h"

class SongInfo;
using SongArray = std::vector<std::shared_ptr<SongInfo>>;

// One entry of the play order: an index into the songs.
struct Indexer {
  std::int32_t value = 0;
};

class PlayList : public pf::core::Object {
 public:
  PlayList();

  void initPlayList(const SongArray* songs);
  std::int32_t addArray(const SongArray& songs);
  std::int32_t add(const std::shared_ptr<SongInfo>& song);
  // NO when the removed song was the current one.
  bool remove(const std::shared_ptr<SongInfo>& song);

  void setSingle(bool on) { bSingle_ = on; }
  void setCycle(bool on) { bCycle_ = on; }
  void setShuffle(bool on);
  bool isSingle() const { return bSingle_; }
  bool isCycle() const { return bCycle_; }
  bool isShuffle() const { return bShuffle_; }

  std::int32_t getPos() const { return currPos_; }
  void setPos(std::int32_t pos) { currPos_ = pos; }
  std::int32_t size() const { return static_cast<std::int32_t>(songArray_.size()); }
  std::shared_ptr<SongInfo> getCurrItem() const { return getItemAt(currPos_); }
  std::shared_ptr<SongInfo> getItemAt(std::int32_t pos) const;
  std::int32_t moveToNext();
  std::int32_t moveToPre();
  void playPos(std::int32_t songIndex);
  void setPosByItemId(const std::string& musicId);
  void clear();

  // The play order's values, position by position.
  std::vector<std::int32_t> order() const;

 private:
  void buildNormalList();
  void buildShuffleList();
  bool adjustPlayListByItem(const std::shared_ptr<SongInfo>& song);
  std::int32_t indexOfSong(const std::shared_ptr<SongInfo>& song) const;

  SongArray songArray_;
  std::vector<Indexer> songArrayIndex_;
  std::int32_t currPos_ = 0;
  bool bSingle_ = false;
  bool bCycle_ = false;
  bool bShuffle_ = false;
};
