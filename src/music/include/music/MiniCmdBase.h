/*
 * Holds the results of commands as plain shared objects that actions fill and callers read. The
 * base carries the message type and the outcome, and the derived records add a song list, the
 * favourites account data or one album with its picture. Nothing here locks, so use from several
 * threads needs outside ordering.
 */
#pragma once
// The command records that the music service commands fill.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"

class MusicItem;
namespace pf::gfx {
class Image;
}

class MiniCmdBase : public pf::core::Object {
 public:
  std::int32_t cmdType = 0;  // the message type
  std::int32_t executeType = 0;
  // A plain number: the lifetime of a record held by shared_ptr does not depend on it.
  std::int32_t refCount = 0;
  std::int32_t musicType = 0;
  bool success = false;
};

class MiniCmdNormalList : public MiniCmdBase {
 public:
  // Absent until the first item is added.
  std::optional<std::vector<std::shared_ptr<MusicItem>>> itemArray;
  std::int32_t iIndex = 0, iStart = 0, iTotal = 0, iEnd = 0;
  std::optional<std::string> iKey;

  void addItem(std::shared_ptr<MusicItem> item);
  // Test the optional before dereferencing it, since a list without songs is absent rather than
  // empty.
  const std::optional<std::vector<std::shared_ptr<MusicItem>>>& getItemArray() const { return itemArray; }
  std::int32_t getStart() const { return iStart; }
  void setStart(std::int32_t v) { iStart = v; }
  std::int32_t getEnd() const { return iEnd; }
  void setEnd(std::int32_t v) { iEnd = v; }
  std::int32_t getTotal() const { return iTotal; }
  void setTotal(std::int32_t v) { iTotal = v; }
  std::int32_t getIndex() const { return iIndex; }
  void setIndex(std::int32_t v) { iIndex = v; }
  const std::optional<std::string>& getKeyWord() const { return iKey; }
  // Replaces the key word even with an absent value, so passing nullopt clears it.
  void setKeyWord(std::optional<std::string> k) { iKey = std::move(k); }
};

class MiniCmdFavorite : public MiniCmdNormalList {
 public:
  std::optional<std::string> joloNum, password, keyID, iSCode, dirID, dirVer;
  std::shared_ptr<pf::gfx::Image> iSImage;
  std::uint32_t reqMaxCount = 0;

  // A null text leaves the field unchanged.
  void setJoloNumWithChar(const char* t) { if (t) joloNum = t; }
  // An empty text is not null: passing "" stores a present but empty password. To make the field
  // absent again, reset it directly.
  void setPasswordWithChar(const char* t) { if (t) password = t; }
  void setKeyIDWithChar(const char* t) { if (t) keyID = t; }
  void setCodeWithChar(const char* t) { if (t) iSCode = t; }
  void setDirIDWithChar(const char* t) { if (t) dirID = t; }
  void SetDirVerWithChar(const char* t) { if (t) dirVer = t; }
  void setImageWithData(const std::uint8_t* bytes, std::size_t length);
};

class MiniCmdAlbum : public MiniCmdBase {
 public:
  std::optional<std::string> songName, singerName, albumName, musicID;
  std::shared_ptr<pf::gfx::Image> albumImage;
  // Separate from albumImage, so assigning that public pointer directly leaves this flag as it
  // was.
  bool hasAlbumImage = false;

  void setName(const char* t) { if (t) songName = t; }
  void setSinger(const char* t) { if (t) singerName = t; }
  void setAlbum(const char* t) { if (t) albumName = t; }
  void setID(const char* t) { if (t) musicID = t; }
  // Returns the picture, although setAlbum stores the album's name; read the name from albumName.
  const std::shared_ptr<pf::gfx::Image>& getAlbum() const { return albumImage; }
  // Keeps a new picture decoded from the PNG encoding of `image`.
  void setAlbumImage(const std::shared_ptr<pf::gfx::Image>& image);
};
