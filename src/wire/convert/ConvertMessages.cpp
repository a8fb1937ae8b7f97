// Messages and what they carry: Msg, PrivateMsg, SmpMsg, GpsInf, PicInf,
// Video, Audio and ShareInfo.

#include "convert/ConvertForms.h"
#include "foundation/MessageAttachments.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "wire/Converters.h"
#include "wire/MessageStructs.h"

namespace qor {

using convert::arrayFromWire;
using convert::fromAttr;

// ---- Msg ------------------------------------------------------------------------

namespace {

// Texts and text lists of an element that is still needed are copied; those
// of an element read only to be converted are taken.
NROptString text(const std::string& bytes) { return stringFromWire(bytes); }
// Selected for a non-const element. The text may be moved out, so each field must be read through
// it just once.
NROptString text(std::string& bytes) { return convert::takeText(bytes); }
NRStringList texts(const std::vector<std::string>& wire) { return stringArrayFromWire(wire); }
// The list form of the taking overload; it may empty the strings of the vector it is given.
NRStringList texts(std::vector<std::string>& wire) { return convert::takeTexts(wire); }

// M is const brisel::Msg when msgFromWire calls this and plain brisel::Msg when a RecordStream
// does. The constness of w alone decides whether text() and texts() copy or take, so both forms
// fill the same fields.
template <class M>
std::shared_ptr<NRDataMessage> messageRecord(M& w) {
  auto r = std::make_shared<NRDataMessage>();
  r->setMessageId(w.messageId);
  r->setTime(w.time);
  r->setAuthor(text(w.author));
  r->setStatus(w.status);
  r->setType(w.type);
  r->setContentType(w.contentType);
  r->setSource(w.source);
  r->setAccessLevel(w.accessLevel);
  r->setContent(text(w.content));
  r->setRootId(w.rootId);
  r->setRootAuthor(text(w.rootAuthor));
  r->setParentId(w.parentId);
  r->setParentAuthor(text(w.parentAuthor));
  r->setForwardAuthor(texts(w.forwardAuthor));
  // shortTag15 is not used.
  r->setReplyDepth(w.replyDepth);
  r->setImageUrls(texts(w.imageUrls));
  r->setVideoUrls(texts(w.videoUrls));
  r->setExtSource(w.extSource);
  r->setForwardTimes(w.forwardTimes);
  // The attachment converters take const references, so videos, audios, pictures, position and
  // share info are copied even when the message's own texts are taken.
  r->setVideoArray(videoArrayFromWire(w.videoArray));
  r->setAudioArray(audioArrayFromWire(w.audioArray));
  // Sets null when longitude and latitude are both 0, so readers of a message have to expect a
  // missing position.
  r->setGpsInfo(gpsInfFromWire(w.gpsInfo));
  r->setWallId(w.wallId);
  r->setSubCntType(w.subCntType);
  r->setPicInfList(picInfArrayFromWire(w.picInfList));
  r->setWqId(w.wqId);
  // Unlike the position, this is not null even if the wire structure holds only defaults. Whether
  // something was shared has to be judged from the fields.
  r->setShareInfo(shareInfoFromWire(w.shareInfo));
  // intTag29 and byteTag30 are not used.
  return r;
}

}  // namespace

// Leaves w untouched, which lets privateMsgFromWire use it on a message nested in another
// structure.
std::shared_ptr<NRDataMessage> msgFromWire(const brisel::Msg& w) { return messageRecord(w); }

// Null for an empty vector; otherwise as long as the input, because a message always converts to a
// record.
RecordList<NRDataMessage> msgArrayFromWire(const std::vector<brisel::Msg>& wire) {
  return arrayFromWire(wire, &msgFromWire);
}

// Reads one message into a local and copies from it. A missing attribute gives null.
std::shared_ptr<NRDataMessage> msgFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::Msg>(attrs, name, &msgFromWire);
}

// Decodes message by message into one reused structure, whose texts and text lists can move
// straight into the record. The stream converts an element when the next one is requested or when
// decoding ends, then resets the structure so that no field carries over.
RecordList<NRDataMessage> msgArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::RecordStream<brisel::Msg, NRDataMessage>::fromAttr(attrs, name, &messageRecord<brisel::Msg>);
}

// ---- PrivateMsg -------------------------------------------------------------------

std::shared_ptr<NRDataPrivateMessage> privateMsgFromWire(const brisel::PrivateMsg& w) {
  auto r = std::make_shared<NRDataPrivateMessage>();
  // Converted through the const form, so the texts of the inner message are copied. The field is
  // not null afterwards.
  r->setMessage(msgFromWire(w.message));
  r->setMsgBox(w.msgBox);
  r->setReadFlag(w.readFlag);
  // byteTag4 is not used.
  r->setTitle(stringFromWire(w.title));
  r->setType(w.type);
  r->setSubType(w.subType);
  r->setUuid(w.uuid);
  r->setAction(stringFromWire(w.action));
  return r;
}

// Every private message is kept, in wire order, as the converter returns no null.
RecordList<NRDataPrivateMessage> privateMsgArrayFromWire(const std::vector<brisel::PrivateMsg>& wire) {
  return arrayFromWire(wire, &privateMsgFromWire);
}

RecordList<NRDataPrivateMessage> privateMsgArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  // The lambda bridges from the stream's non-const reference to the const converter. The elements
  // are still read one at a time, but their texts are copied instead of moved.
  return convert::RecordStream<brisel::PrivateMsg, NRDataPrivateMessage>::fromAttr(
      attrs, name, [](brisel::PrivateMsg& w) { return privateMsgFromWire(w); });
}

// ---- SmpMsg -----------------------------------------------------------------------

std::shared_ptr<NRDataSmpMsg> smpMsgFromWire(const brisel::SmpMsg& w) {
  auto r = std::make_shared<NRDataSmpMsg>();
  r->setMsgId(w.msgId);
  r->setTime(w.time);
  r->setAuthor(stringFromWire(w.author));
  // Status, type and content type are narrowed to unsigned bytes modulo 256 here, while the full
  // message passes its own through without a cast.
  r->setStatus(static_cast<std::uint8_t>(w.status));
  r->setType(static_cast<std::uint8_t>(w.type));
  r->setContentType(static_cast<std::uint8_t>(w.contentType));
  r->setExtSource(w.extSource);
  r->setContent(stringFromWire(w.content));
  r->setForwards(w.forwards);
  r->setRootId(w.rootId);
  r->setParentId(w.parentId);
  r->setVideos(videoArrayFromWire(w.videos));
  // A single position in spite of the plural name, and null when both coordinates are 0.
  r->setGpsinfs(gpsInfFromWire(w.gpsinfs));
  r->setSubCntType(w.subCntType);
  // The field is named for URLs but holds full picture records, with size and resolution, as
  // picInfList of the full message does.
  r->setPicUrls(picInfArrayFromWire(w.picUrls));
  // shareInfo is not used.
  return r;
}

// The result has one record per element; a missing position inside a message does not drop the
// message.
RecordList<NRDataSmpMsg> smpMsgArrayFromWire(const std::vector<brisel::SmpMsg>& wire) {
  return arrayFromWire(wire, &smpMsgFromWire);
}

// Streams the elements, copying texts through the const converter; null for a missing attribute or
// an empty list.
RecordList<NRDataSmpMsg> smpMsgArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::RecordStream<brisel::SmpMsg, NRDataSmpMsg>::fromAttr(
      attrs, name, [](brisel::SmpMsg& w) { return smpMsgFromWire(w); });
}

// ---- GpsInf -----------------------------------------------------------------------

std::shared_ptr<NRDataGpsInfo> gpsInfFromWire(const brisel::GpsInf& w) {
  // Both coordinates must be exactly 0. Longitude 0 with latitude 51 is still a position. When the
  // test holds, altitude, poiId and the texts are dropped too, even if they are filled.
  if (w.longitude == 0 && w.latitude == 0) return nullptr;  // no position
  auto r = std::make_shared<NRDataGpsInfo>();
  r->setLongitude(w.longitude);
  r->setLatitude(w.latitude);
  r->setAltitude(w.altitude);
  r->setPoiId(w.poiId);
  r->setMchtName(stringFromWire(w.mchtName));
  r->setAddress(stringFromWire(w.address));
  return r;
}

// The one element converter here that can return null, so this list may be shorter than its input.
// Of three positions with the second at 0/0, two remain and the third moves to index 1. Do not
// match indexes against the wire list.
RecordList<NRDataGpsInfo> gpsInfArrayFromWire(const std::vector<brisel::GpsInf>& wire) {
  return arrayFromWire(wire, &gpsInfFromWire);
}

// Null has two meanings here: no attribute of that name, or a position of 0/0.
std::shared_ptr<NRDataGpsInfo> gpsInfFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::GpsInf>(attrs, name, &gpsInfFromWire);
}

// Space is reserved for the announced number of elements, but 0/0 positions are skipped, so the
// list can end up shorter or even empty. It is null only when nothing was announced or the
// attribute is missing.
RecordList<NRDataGpsInfo> gpsInfArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::RecordStream<brisel::GpsInf, NRDataGpsInfo>::fromAttr(
      attrs, name, [](brisel::GpsInf& w) { return gpsInfFromWire(w); });
}

// ---- Attachments ------------------------------------------------------------------

std::shared_ptr<NRDataPicInf> picInfFromWire(const brisel::PicInf& w) {
  // Always makes a record, even for a picture without a URL, so no picture disappears from its
  // message.
  auto r = std::make_shared<NRDataPicInf>();
  r->setPicUrl(stringFromWire(w.picUrl));
  r->setPicSize(w.picSize);
  r->setPicHeight(w.picHeight);
  r->setPicWidth(w.picWidth);
  r->setPicXDPI(w.picXDPI);
  r->setPicYDPI(w.picYDPI);
  return r;
}

// An empty vector gives null, so a message without pictures carries a null list and not an empty
// one.
RecordList<NRDataPicInf> picInfArrayFromWire(const std::vector<brisel::PicInf>& wire) {
  return arrayFromWire(wire, &picInfFromWire);
}

// Each text is converted on its own, so one that comes out absent does not affect the others.
std::shared_ptr<NRDataVideo> videoFromWire(const brisel::Video& w) {
  auto r = std::make_shared<NRDataVideo>();
  r->setMiniPicUrl(stringFromWire(w.miniPicUrl));
  r->setRealUrl(stringFromWire(w.realUrl));
  r->setPlayerUrl(stringFromWire(w.playerUrl));
  r->setTitle(stringFromWire(w.title));
  r->setShortUrl(stringFromWire(w.shortUrl));
  return r;
}

// Used by both message forms; null when the message has no videos.
RecordList<NRDataVideo> videoArrayFromWire(const std::vector<brisel::Video>& wire) {
  return arrayFromWire(wire, &videoFromWire);
}

// All texts are copied, including when the enclosing message is being streamed.
std::shared_ptr<NRDataAudio> audioFromWire(const brisel::Audio& w) {
  auto r = std::make_shared<NRDataAudio>();
  r->setMusicId(w.musicId);
  r->setMusicSourceId(w.musicSourceId);
  r->setUrl(stringFromWire(w.url));
  r->setName(stringFromWire(w.name));
  r->setAuthor(stringFromWire(w.author));
  r->setSource(stringFromWire(w.source));
  r->setShortUrl(stringFromWire(w.shortUrl));
  r->setAudioTime(w.audioTime);
  return r;
}

// Null for no audios, otherwise one record for each, in wire order.
RecordList<NRDataAudio> audioArrayFromWire(const std::vector<brisel::Audio>& wire) {
  return arrayFromWire(wire, &audioFromWire);
}

// Returns a record for any input and has no counterpart to the 0/0 test of positions. The opposite
// direction is handled by shareInfoToWire, which the schema type writers use.
std::shared_ptr<NRDataShareInfo> shareInfoFromWire(const brisel::ShareInfo& w) {
  auto r = std::make_shared<NRDataShareInfo>();
  r->setTagNo(w.tagNo);
  r->setShareAccId(stringFromWire(w.shareAccId));
  r->setShareWallId(w.shareWallId);
  r->setShareMsgId(w.shareMsgId);
  r->setShareTime(w.shareTime);
  // Tags 6 to 14 are not used.
  return r;
}

}  // namespace qor
