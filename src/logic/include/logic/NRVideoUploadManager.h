#pragma once
// NRVideoUploadManager: one upload of a local video file to the video
// service, in three steps: an upload key from the command server
// ("getJoloLiveKey"), the pre-upload form (answered with a video id and a
// file id), then the upload form with the file. Both forms are multipart
// POSTs answered in XML. One object serves one upload.
//
// Replies are judged strictly: a key reply counts only when it answers this
// manager's own request; an XML reply with a DTD, or that does not parse,
// carries nothing; the upload succeeds only on a 2xx reply whose "em" is
// the integer 0. Every upload ends in one delegate call (success or
// failure), except after cancelUploading.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "logic/NRVideoUploadDelegate.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/net/URLConnection.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kNotificationOfGetJoloLiveKey = "NotificationOfGetJoloLiveKey";

class NRVideoUploadManager : public pf::core::Object, public pf::net::URLConnectionDelegate {
 public:
  // The service's endpoints when the server lists name no address.
  static constexpr const char* kDefaultPreUploadUrl = "http://video-pre.microblog.example/cgi-bin/tupready";
  static constexpr const char* kDefaultUploadUrl = "http://video-up.microblog.example/v1/tupvideo";
  // The failure code of a video file that cannot be read.
  static constexpr int kErrorFileUnreadable = -1100;

  NRVideoUploadManager();
  ~NRVideoUploadManager() override;
  NRVideoUploadManager(const NRVideoUploadManager&) = delete;
  NRVideoUploadManager& operator=(const NRVideoUploadManager&) = delete;

  std::shared_ptr<NRVideoUploadDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRVideoUploadDelegate> d) { delegate_ = std::move(d); }
  int draftId() const { return draftId_; }
  void setDraftId(int id) { draftId_ = id; }

  // An empty path does nothing.
  void uploadVideoWithPath(const std::string& path, int draftId);
  // Stops every step; no delegate call follows.
  void cancelUploading();

  const std::string& vid() const { return vid_; }
  const std::string& fid() const { return fid_; }
  const std::string& currentKey() const { return currentKey_; }

  // The fields of an XML reply ("vid", "fid", "em", "msg"); false when the
  // reply does not parse or declares a DTD.
  struct Reply {
    std::string vid, fid, msg;
    bool hasEm = false;
    bool emIsInteger = false;
    long em = 0;
  };
  static bool parseReply(const pf::core::Bytes& xml, Reply& reply);

  // URLConnectionDelegate
  void didReceiveResponse(pf::net::URLConnection& connection, const pf::net::URLResponse& response) override;
  void didReceiveData(pf::net::URLConnection& connection, const pf::core::Bytes& chunk) override;
  void didSendBodyData(pf::net::URLConnection& connection, std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                       std::int64_t totalBytesExpectedToWrite) override;
  void didFinishLoading(pf::net::URLConnection& connection) override;
  void didFailWithError(pf::net::URLConnection& connection, const pf::net::URLError& error) override;

 private:
  void getVideoAuthKey();
  void getJoloLiveKeyNotification(const pf::core::Notification& notification);
  void allRequestsCancelled();
  void preUpload();
  void realUpload();
  std::shared_ptr<pf::net::URLConnection> post(int requestType, const char* defaultUrl, const pf::core::Bytes& body);
  void fail(int code, const std::string& description);
  void fail(const pf::net::URLError& error);

  std::weak_ptr<NRVideoUploadDelegate> delegate_;
  int draftId_ = 0;
  std::string videoPath_;
  pf::core::Bytes videoData_;
  std::string boundary_, videoFileName_, videoTitle_, currentMD5_, currentKey_, vid_, fid_;
  std::shared_ptr<pf::net::URLConnection> preUploadConnection_, videoUploadConnection_;
  pf::core::Bytes preUploadResponseData_, videoUploadResponseData_;
  int preUploadStatus_ = 0, videoUploadStatus_ = 0;
  std::shared_ptr<NRHandlerBase> networkRequest_;
  std::shared_ptr<NRBaseRequest> keyRequest_;
  int lastPercentage_ = 0;
};
