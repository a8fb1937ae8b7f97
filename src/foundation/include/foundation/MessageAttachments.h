#pragma once
// The small records attached to a message: position, picture information,
// video, audio link and share information.

#include "foundation/DataModel.h"

// A position. Coordinates are millionths of a degree; (0, 0) stands for no
// position at all.
class NRDataGpsInfo : public pf::core::Object {
 public:
  // "longitude:..., latitude:..., altitude:..., poiId:..., mchtName:..., address:..."
  std::string description() const;

  NR_PROPERTY(std::int64_t, longitude, Longitude)
  NR_PROPERTY(std::int64_t, latitude, Latitude)
  NR_PROPERTY(std::int32_t, altitude, Altitude)
  NR_PROPERTY(std::int64_t, poiId, PoiId)
  NR_PROPERTY(NROptString, mchtName, MchtName)
  NR_PROPERTY(NROptString, address, Address)
};

class NRDataPicInf : public pf::core::Object {
 public:
  // One line per property, in declaration order.
  std::string description() const;

  NR_PROPERTY(NROptString, picUrl, PicUrl)
  NR_PROPERTY(std::int32_t, picSize, PicSize)
  NR_PROPERTY(std::int32_t, picHeight, PicHeight)
  NR_PROPERTY(std::int32_t, picWidth, PicWidth)
  NR_PROPERTY(std::int32_t, picXDPI, PicXDPI)
  NR_PROPERTY(std::int32_t, picYDPI, PicYDPI)
};

// A video; it counts as present only when realUrl is not empty.
class NRDataVideo : public pf::core::Object {
  NR_PROPERTY(NROptString, miniPicUrl, MiniPicUrl)
  NR_PROPERTY(NROptString, realUrl, RealUrl)
  NR_PROPERTY(NROptString, playerUrl, PlayerUrl)
  NR_PROPERTY(NROptString, shortUrl, ShortUrl)
  NR_PROPERTY(NROptString, title, Title)
};

// An audio link; it counts as present only when url is not empty.
class NRDataAudio : public pf::core::Object {
  NR_PROPERTY(std::int32_t, musicId, MusicId)
  NR_PROPERTY(std::int32_t, musicSourceId, MusicSourceId)
  NR_PROPERTY(NROptString, url, Url)
  NR_PROPERTY(NROptString, name, Name)
  NR_PROPERTY(NROptString, author, Author)
  NR_PROPERTY(NROptString, source, Source)
  NR_PROPERTY(NROptString, shortUrl, ShortUrl)
  NR_PROPERTY(std::int16_t, audioTime, AudioTime)
};

// Share information; tagNo 1 is a picture-album share.
class NRDataShareInfo : public pf::core::Object {
 public:
  // The five properties as comma-separated name:value pairs.
  std::string description() const;

  NR_PROPERTY(std::int32_t, tagNo, TagNo)
  NR_PROPERTY(NROptString, shareAccId, ShareAccId)
  NR_PROPERTY(std::int64_t, shareWallId, ShareWallId)
  NR_PROPERTY(std::int64_t, shareMsgId, ShareMsgId)
  NR_PROPERTY(std::int32_t, shareTime, ShareTime)
};
