#pragma once
// A post being written, kept as a draft or being sent.

#include "foundation/DataModel.h"
#include "pf/core/Value.h"

class NRDataGpsInfo;
class NRDataShareInfo;

class NRDraftType : public NRDataModel {
 public:
  // saveDate as seconds since 1970; 0 when saveDate is absent.
  double saveDateDouble() const;
  // Sets saveDate to that many seconds after 1970-01-01 00:00 UTC.
  void setSaveDateDouble(double seconds);

  // Path of the draft picture file "<caches>/draftImage/<idx>.png". None
  // without an image; otherwise writes the image to that file atomically
  // (replacing an older one) and returns the path, or none when the file
  // cannot be written. (The object store keeps each stored version's picture
  // under a name of its own and reads back the file its row names.)
  NROptString imagePath() const;
  // Does nothing for none. For any path, loads this draft's own picture file
  // (the given path is not used); image becomes none when it cannot be read.
  void setImagePath(const NROptString& path);
  // True when setImagePath was given a path but the picture file could not
  // be read: the draft had a picture that is gone.
  bool isImageMissing() const { return imageMissing_; }
  // The picture a store read back for a row that names a picture file: none
  // (the file could not be read) leaves the draft without a picture and
  // marks it missing, as setImagePath does.
  void setStoredImage(NROptBytes image);

  // Orders by saveDate, newest first: 1 when this draft was saved earlier,
  // -1 when later, 0 when equal. A draft without a saveDate counts as older
  // than any dated draft.
  int compare(const NRDraftType& other) const;

  NR_PROPERTY(NRFlag, isTriggerSend, IsTriggerSend)
  NR_PROPERTY(NROptString, imageUrl, ImageUrl)
  NR_PROPERTY(NRFlag, isImageSending, IsImageSending)
  NR_PROPERTY(std::uint32_t, idx, Idx)
  NR_PROPERTY(std::uint8_t, postType, PostType)
  NR_PROPERTY(NROptString, content, Content)
  NR_PROPERTY(NROptBytes, image, Image)
  NR_PROPERTY(std::optional<pf::core::Date>, saveDate, SaveDate)
  NR_PROPERTY(double, latitude, Latitude)
  NR_PROPERTY(double, longitude, Longitude)
  NR_PROPERTY(NROptString, title, Title)
  NR_PROPERTY(std::shared_ptr<NRDataGpsInfo>, gpsInfo, GpsInfo)
  NR_PROPERTY(NROptString, regionId, RegionId)
  NR_PROPERTY(std::int64_t, wallId, WallId)
  NR_PROPERTY(NROptString, wallTopic, WallTopic)
  NR_PROPERTY(NRFlag, isMediaAttachmentUpdated, IsMediaAttachmentUpdated)
  NR_PROPERTY(NROptString, videoPath, VideoPath)
  NR_PROPERTY(NROptBytes, videoThumbnail, VideoThumbnail)
  NR_PROPERTY(NROptString, videoID, VideoID)
  NR_PROPERTY(NRFlag, hasVideo, HasVideo)
  NR_PROPERTY(NROptString, relAccountId, RelAccountId)
  NR_PROPERTY(NROptString, relAccountNickName, RelAccountNickName)
  // Kind of relation to the related message.
  NR_PROPERTY(std::uint8_t, relType, RelType)
  NR_PROPERTY(std::int64_t, relMessageId, RelMessageId)
  NR_PROPERTY(NROptString, relContent, RelContent)
  NR_PROPERTY(std::int32_t, relMessageDate, RelMessageDate)
  NR_PROPERTY(NRFlag, relMsgHasImage, RelMsgHasImage)
  NR_PROPERTY(NRFlag, relMsgHasLocation, RelMsgHasLocation)
  NR_PROPERTY(std::uint8_t, realType, RealType)
  NR_PROPERTY(NRFlag, hasChecked, HasChecked)
  NR_PROPERTY(NROptString, relFaceUrl, RelFaceUrl)
  NR_PROPERTY(std::int64_t, wqId, WqId)
  NR_PROPERTY(NROptString, wqName, WqName)
  NR_PROPERTY(std::uint8_t, wqType, WqType)
  NR_PROPERTY(NRFlag, isSyncToPelTo, IsSyncToPelTo)
  NR_PROPERTY(std::shared_ptr<NRDataShareInfo>, shareInfo, ShareInfo)
  NR_PROPERTY_INIT(NRFlag, isSaveDraft, IsSaveDraft, 1)
  // When the post was last handed to the service (seconds since 1970), kept
  // until its answer came; 0 when it is not on its way. A stored draft that
  // still has it was on its way when the program ended: it may have reached
  // the service.
  NR_PROPERTY(double, sendingSince, SendingSince)

 private:
  bool imageMissing_ = false;
};
