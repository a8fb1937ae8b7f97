/*
 * Declares the value types that messages are decoded into, built from the bottom up: attachments,
 * position and share information first, then Msg and SmpMsg that hold them, with PrivateMsg
 * wrapping a whole Msg. That order matters, because a member held by value needs its type to be
 * complete at that point. The row macros become members that start as zero or empty, and nested
 * structures start the same way throughout. Filled structures go on to the FromWire converters of
 * Converters.h. Only GpsInf and ShareInfo can also be written, since they are the two that
 * requests carry.
 */
#pragma once
// Wire structures of messages: Msg, PrivateMsg, SmpMsg, ShareInfo, GpsInf and
// the attachments PicInf, Video and Audio.

#include "wire/BriselFields.h"

namespace brisel {

// Picture information (no class name; travels in lists inside other structures).
#define BRISEL_PICINF_FIELDS(F)                  \
  F(1, std::string, picUrl, kRequired)           \
  F(2, std::int32_t, picSize, kRequired)         \
  F(3, std::int32_t, picHeight, kRequired)       \
  F(4, std::int32_t, picWidth, kRequired)        \
  F(5, std::int32_t, picXDPI, kRequired)         \
  F(6, std::int32_t, picYDPI, kRequired)

// Without a class name it is not read as an attribute of its own: Converters.h declares only the
// FromWire forms for it. Msg (tag 26) and SmpMsg (tag 15) both hold lists of it, so a changed row
// affects the decoding of both.
struct PicInf {
  BRISEL_PICINF_FIELDS(BRISEL_MEMBER)
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  // The defaulted comparisons of Msg and SmpMsg reach this one through their picture lists;
  // without it, comparing two messages would not compile.
  bool operator==(const PicInf&) const = default;
};

// A video attachment (no class name).
#define BRISEL_VIDEO_FIELDS(F)                   \
  F(1, std::string, miniPicUrl, kRequired)       \
  F(2, std::string, realUrl, kRequired)          \
  F(3, std::string, playerUrl, kRequired)        \
  F(4, std::string, title, kRequired)            \
  F(5, std::string, shortUrl, kRequired)

// Held in lists by Msg (tag 21) and SmpMsg (tag 12). All five rows are required, so a field the
// sender may leave out needs a row marked kOptional.
struct Video {
  BRISEL_VIDEO_FIELDS(BRISEL_MEMBER)
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const Video&) const = default;
};

// An audio attachment (no class name).
#define BRISEL_AUDIO_FIELDS(F)                   \
  F(1, std::int32_t, musicId, kRequired)         \
  F(2, std::int32_t, musicSourceId, kRequired)   \
  F(3, std::string, url, kRequired)              \
  F(4, std::string, name, kRequired)             \
  F(5, std::string, author, kRequired)           \
  F(6, std::string, source, kRequired)           \
  F(7, std::string, shortUrl, kRequired)         \
  F(8, std::int16_t, audioTime, kOptional)

// Used by Msg (tag 22) only; SmpMsg has no audio row. audioTime is a 16-bit signed value, so it
// cannot exceed 32767.
struct Audio {
  BRISEL_AUDIO_FIELDS(BRISEL_MEMBER)
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const Audio&) const = default;
};

// A position in millionths of a degree; longitude before latitude.
#define BRISEL_GPSINF_FIELDS(F)                  \
  F(1, std::int64_t, longitude, kRequired)       \
  F(2, std::int64_t, latitude, kRequired)        \
  F(3, std::int32_t, altitude, kRequired)        \
  F(4, std::int64_t, poiId, kOptional)           \
  F(5, std::string, mchtName, kRequired)         \
  F(6, std::string, address, kRequired)

// A longitude of 116.391 degrees is held as 116391000 and a latitude of 39.907 as 39907000. A
// fresh structure is at (0, 0), which gpsInfFromWire treats as no position and turns into null.
// Note that the optional poiId sits between required rows, so required and optional tags are not
// two separate runs here.
struct GpsInf {
  BRISEL_GPSINF_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  // Const, so encoding leaves the structure as it was; gpsInfToWire is the converter that fills it
  // from a record beforehand.
  void writeTo(qor::BixOutputStream& out) const;
  bool operator==(const GpsInf&) const = default;
};

// Share information of a message; tags 6 to 14 are never set by the client.
#define BRISEL_SHAREINFO_FIELDS(F)               \
  F(1, std::int32_t, tagNo, kRequired)           \
  F(2, std::string, shareAccId, kRequired)       \
  F(3, std::int64_t, shareWallId, kRequired)     \
  F(4, std::int64_t, shareMsgId, kOptional)      \
  F(5, std::int32_t, shareTime, kOptional)       \
  F(6, std::int64_t, longTag6, kOptional)        \
  F(7, std::int64_t, longTag7, kOptional)        \
  F(8, std::int64_t, longTag8, kOptional)        \
  F(9, std::string, textTag9, kOptional)         \
  F(10, std::string, textTag10, kOptional)       \
  F(11, std::int64_t, longTag11, kOptional)      \
  F(12, std::int64_t, longTag12, kOptional)      \
  F(13, std::string, textTag13, kOptional)       \
  F(14, std::string, textTag14, kOptional)

// shareInfoToWire fills tags 1 to 5 and leaves the rest at zero or empty. The rows for tags 6 to
// 14 still matter for reading, since they give the values of an answer a place and a type.
struct ShareInfo {
  BRISEL_SHAREINFO_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  void writeTo(qor::BixOutputStream& out) const;
  // Covers all 14 fields, so two shares that agree in tags 1 to 5 but differ in longTag6 are
  // unequal.
  bool operator==(const ShareInfo&) const = default;
};

// A message as the server sends it.
#define BRISEL_MSG_FIELDS(F)                                 \
  F(1, std::int64_t, messageId, kRequired)                   \
  F(2, std::int32_t, time, kRequired)                        \
  F(3, std::string, author, kRequired)                       \
  F(4, std::int8_t, status, kRequired)                       \
  F(5, std::int8_t, type, kRequired)                         \
  F(6, std::int8_t, contentType, kRequired)                  \
  F(7, std::int8_t, source, kRequired)                       \
  F(8, std::int8_t, accessLevel, kRequired)                  \
  F(9, std::string, content, kRequired)                      \
  F(10, std::int64_t, rootId, kRequired)                     \
  F(11, std::string, rootAuthor, kRequired)                  \
  F(12, std::int64_t, parentId, kRequired)                   \
  F(13, std::string, parentAuthor, kRequired)                \
  F(14, std::vector<std::string>, forwardAuthor, kRequired)  \
  F(15, std::int16_t, shortTag15, kRequired)                 \
  F(16, std::int16_t, replyDepth, kRequired)                 \
  F(17, std::vector<std::string>, imageUrls, kRequired)      \
  F(18, std::vector<std::string>, videoUrls, kRequired)      \
  F(19, std::int32_t, extSource, kOptional)                  \
  F(20, std::int32_t, forwardTimes, kOptional)               \
  F(21, std::vector<Video>, videoArray, kOptional)           \
  F(22, std::vector<Audio>, audioArray, kOptional)           \
  F(23, GpsInf, gpsInfo, kOptional)                          \
  F(24, std::int64_t, wallId, kOptional)                     \
  F(25, std::int32_t, subCntType, kOptional)                 \
  F(26, std::vector<PicInf>, picInfList, kOptional)          \
  F(27, std::int64_t, wqId, kOptional)                       \
  F(28, ShareInfo, shareInfo, kOptional)                     \
  F(29, std::int32_t, intTag29, kOptional)                   \
  F(30, std::int8_t, byteTag30, kOptional)

// Tags 1 to 18 are required and 19 to 30 optional. gpsInfo and shareInfo are held by value, not by
// pointer, so an absent one cannot be told from one full of defaults: in a fresh Msg without tag
// 23, gpsInfo stays at (0, 0), which gpsInfFromWire maps to null. The lists need no such rule, as
// an empty vector already converts to null.
struct Msg {
  BRISEL_MSG_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const Msg&) const = default;
};

// A private message.
#define BRISEL_PRIVATEMSG_FIELDS(F)              \
  F(1, Msg, message, kRequired)                  \
  F(2, std::int8_t, msgBox, kRequired)           \
  F(3, std::int8_t, readFlag, kRequired)         \
  F(4, std::int8_t, byteTag4, kOptional)         \
  F(5, std::string, title, kOptional)            \
  F(6, std::int8_t, type, kOptional)             \
  F(7, std::int8_t, subType, kOptional)          \
  F(8, std::int32_t, uuid, kOptional)            \
  F(9, std::string, action, kOptional)

// The type at tag 6 belongs to the private message and is separate from message.type, which is tag
// 5 inside the nested Msg; code that reads one must not take it for the other.
struct PrivateMsg {
  BRISEL_PRIVATEMSG_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const PrivateMsg&) const = default;
};

// The minimal message of the picture album lists; gpsinfs holds one position.
#define BRISEL_SMPMSG_FIELDS(F)                  \
  F(1, std::int64_t, msgId, kRequired)           \
  F(2, std::int32_t, time, kRequired)            \
  F(3, std::string, author, kRequired)           \
  F(4, std::int8_t, status, kRequired)           \
  F(5, std::int8_t, type, kRequired)             \
  F(6, std::int8_t, contentType, kRequired)      \
  F(7, std::int32_t, extSource, kRequired)       \
  F(8, std::string, content, kRequired)          \
  F(9, std::int32_t, forwards, kRequired)        \
  F(10, std::int64_t, rootId, kRequired)         \
  F(11, std::int64_t, parentId, kRequired)       \
  F(12, std::vector<Video>, videos, kOptional)   \
  F(13, GpsInf, gpsinfs, kOptional)              \
  F(14, std::int32_t, subCntType, kOptional)     \
  F(15, std::vector<PicInf>, picUrls, kOptional) \
  F(16, ShareInfo, shareInfo, kOptional)

// Not a prefix of Msg, although many names match: content is tag 8 here and tag 9 there, and tag 7
// is a 32-bit extSource here but an 8-bit source in Msg. Bytes of one must therefore not be
// decoded as the other. Despite its name, picUrls holds PicInf structures with sizes and
// resolutions, not plain address strings.
struct SmpMsg {
  BRISEL_SMPMSG_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  // Goes down into the nested position, share information and lists, where the order of the
  // elements counts too.
  bool operator==(const SmpMsg&) const = default;
};

}  // namespace brisel
