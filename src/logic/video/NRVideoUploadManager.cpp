#include "logic/NRVideoUploadManager.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "common/ReplyCode.h"
#include "foundation/NRConfig.h"
#include "pf/core/Clock.h"
#include "pf/core/Digest.h"
#include "pf/core/Identifiers.h"
#include "pf/core/NotificationCenter.h"
#include "pf/net/MultipartFormWriter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"
#include "protocol/ProtocolRecords.h"

namespace {

constexpr const char* kFailureText = "视频上传失败，请稍后重试.";
constexpr const char* kDesc = "本视频由CorvanePeltoiPhone客户端上传。";
constexpr const char* kCategory = "原创";
constexpr const char* kType = "3841";
constexpr const char* kFrom = "6";

// The current local time as "yyyy-MM-dd hh:mm:ss" (12-hour clock, no mark).
std::string titleNow() {
  const std::time_t t = static_cast<std::time_t>(pf::core::now().secondsSince1970);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %I:%M:%S", &tm);
  return buf;
}

std::string uinText() {
  const auto uin = NRConfig::uinOfCurrentUser();
  if (!uin || uin->empty() || uin->find_first_not_of("0123456789") != std::string::npos) return "0";
  return std::to_string(std::strtoull(uin->c_str(), nullptr, 10));
}

// All text directly inside an element, however the parser split it.
std::string ownText(const tinyxml2::XMLElement& e) {
  std::string text;
  for (auto* n = e.FirstChild(); n; n = n->NextSibling()) {
    if (auto* t = n->ToText()) text += t->Value();
  }
  return text;
}

void collect(const tinyxml2::XMLElement& e, NRVideoUploadManager::Reply& reply) {
  const std::string_view name = e.Name();
  if (name == "vid") reply.vid = ownText(e);
  if (name == "fid") reply.fid = ownText(e);
  if (name == "msg") reply.msg = ownText(e);
  if (name == "em") {
    const std::string text = ownText(e);
    reply.hasEm = true;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    reply.emIsInteger = !text.empty() && end && *end == '\0' && errno == 0;
    reply.em = reply.emIsInteger ? v : 0;
  }
  for (auto* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) collect(*c, reply);
}

}  // namespace

NRVideoUploadManager::NRVideoUploadManager() = default;

NRVideoUploadManager::~NRVideoUploadManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (networkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(networkRequest_);
  if (preUploadConnection_) preUploadConnection_->cancel();
  if (videoUploadConnection_) videoUploadConnection_->cancel();
}

bool NRVideoUploadManager::parseReply(const pf::core::Bytes& xml, Reply& reply) {
  reply = Reply{};
  tinyxml2::XMLDocument doc;
  if (doc.Parse(reinterpret_cast<const char*>(xml.data()), xml.size()) != tinyxml2::XML_SUCCESS) return false;
  // No document type declarations (and so no entity definitions) are taken.
  for (auto* n = doc.FirstChild(); n; n = n->NextSibling()) {
    if (n->ToUnknown()) return false;
  }
  const auto* root = doc.RootElement();
  if (!root) return false;
  collect(*root, reply);
  return true;
}

void NRVideoUploadManager::uploadVideoWithPath(const std::string& path, int draftId) {
  if (path.empty()) return;
  draftId_ = draftId;
  videoPath_ = path;
  currentKey_.clear();
  getVideoAuthKey();
}

void NRVideoUploadManager::cancelUploading() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  keyRequest_.reset();
  if (auto handler = std::move(networkRequest_)) NRHandlerQueue::sharedInstance()->cancelRequest(handler);
  if (auto c = std::move(preUploadConnection_)) c->cancel();
  if (auto c = std::move(videoUploadConnection_)) c->cancel();
}

void NRVideoUploadManager::getVideoAuthKey() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.removeObserver(static_cast<const void*>(this));
  center.addObserver(static_cast<const void*>(this), kNotificationOfGetJoloLiveKey,
                     [this](const pf::core::Notification& n) { getJoloLiveKeyNotification(n); });
  center.addObserver(static_cast<const void*>(this), kAllRequestCancelled,
                     [this](const pf::core::Notification&) { allRequestsCancelled(); });
  auto request = std::make_shared<NRGetJoloLiveKeyRequest>();
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfGetJoloLiveKey));
  keyRequest_ = request;
  networkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!networkRequest_) {
    center.removeObserver(static_cast<const void*>(this));
    keyRequest_.reset();
    fail(nr_logic::failureCode(nullptr), kFailureText);
  }
}

void NRVideoUploadManager::getJoloLiveKeyNotification(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  // Another upload's key reply is not ours.
  if (!response || !keyRequest_ || response->request() != keyRequest_) return;
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  networkRequest_.reset();
  keyRequest_.reset();
  auto keyed = std::dynamic_pointer_cast<NRGetJoloLiveKeyResponse>(response);
  if (!keyed || !response->isUsable() || !keyed->key() || keyed->key()->empty()) {
    fail(nr_logic::failureCode(response.get()), kFailureText);
    return;
  }
  currentKey_ = *keyed->key();
  preUpload();
}

void NRVideoUploadManager::allRequestsCancelled() {
  if (!networkRequest_) return;
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  networkRequest_.reset();
  keyRequest_.reset();
  fail(kNRCommonErrorCancelled, kFailureText);
}

std::shared_ptr<pf::net::URLConnection> NRVideoUploadManager::post(int requestType, const char* defaultUrl,
                                                                   const pf::core::Bytes& body) {
  auto config = NRConfig::sharedInstance();
  pf::net::URLRequest request(config->serverUrlForRequestType(requestType, std::string(defaultUrl)), 10.0);
  request.setHTTPMethod("POST");
  request.setValue("text/*", "Accept");
  request.setValue("multipart/form-data; boundary=" + boundary_, "Content-Type");
  request.setValue(config->hostForRequestType(requestType, std::string(defaultUrl)), "Host");
  request.setValue("Keep-Alive", "Proxy-Connection");
  request.setValue("no-cache", "Pragma");
  request.setValue("identity", "Accept-Encoding");
  request.setHTTPBody(body);
  auto self = std::static_pointer_cast<NRVideoUploadManager>(shared_from_this());
  return pf::net::URLConnection::open(std::move(request), std::weak_ptr<pf::net::URLConnectionDelegate>(self));
}

void NRVideoUploadManager::preUpload() {
  boundary_ = "======" + pf::core::makeUuidString() + "==";
  std::ifstream in(videoPath_, std::ios::binary);
  if (!in) {
    fail(kErrorFileUnreadable, kFailureText);
    return;
  }
  videoData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  currentMD5_ = pf::core::md5LowerHex(videoData_);
  videoTitle_ = titleNow();
  videoFileName_ = pf::core::makeUuidString() + ".MOV";

  pf::net::MultipartFormWriter form(boundary_);
  form.addField("Filename", videoFileName_)
      .addField("from", kFrom)
      .addField("desc", kDesc)
      .addField("tags", kCategory)
      .addField("type", kType)
      .addField("cat", kCategory)
      .addField("uin", uinText())
      .addField("fsize", std::to_string(videoData_.size()))
      .addField("title", videoTitle_)
      .addField("md5", currentMD5_)
      .addField("key", currentKey_);
  preUploadResponseData_.clear();
  preUploadConnection_ = post(kNRRequestTypeVideoUpload, kDefaultPreUploadUrl, form.finish());
}

void NRVideoUploadManager::realUpload() {
  lastPercentage_ = 0;
  boundary_ = "======" + pf::core::makeUuidString() + "==";
  pf::net::MultipartFormWriter form(boundary_);
  form.addField("Filename", videoFileName_)
      .addField("desc", kDesc)
      .addField("tags", "Pelto视频")
      .addField("from", kFrom)
      .addField("type", kType)
      .addField("cat", kCategory)
      .addField("uin", uinText())
      .addField("fsize", std::to_string(videoData_.size()))
      .addField("title", videoTitle_)
      .addField("md5", currentMD5_)
      .addField("key", currentKey_)
      .addField("vid", vid_)
      .addField("fid", fid_)
      .addFile("Filedata", videoFileName_, "application/octet-stream", videoData_);
  videoUploadResponseData_.clear();
  videoUploadConnection_ = post(kNRRequestTypeVideoUpload2, kDefaultUploadUrl, form.finish());
}

void NRVideoUploadManager::didReceiveResponse(pf::net::URLConnection& connection, const pf::net::URLResponse& response) {
  if (&connection == preUploadConnection_.get()) {
    preUploadResponseData_.clear();
    preUploadStatus_ = response.statusCode;
  } else if (&connection == videoUploadConnection_.get()) {
    videoUploadResponseData_.clear();
    videoUploadStatus_ = response.statusCode;
  }
}

void NRVideoUploadManager::didReceiveData(pf::net::URLConnection& connection, const pf::core::Bytes& chunk) {
  pf::core::Bytes* buffer = nullptr;
  if (&connection == preUploadConnection_.get()) buffer = &preUploadResponseData_;
  if (&connection == videoUploadConnection_.get()) buffer = &videoUploadResponseData_;
  if (buffer) buffer->insert(buffer->end(), chunk.begin(), chunk.end());
}

void NRVideoUploadManager::didSendBodyData(pf::net::URLConnection& connection, std::int64_t, std::int64_t written,
                                           std::int64_t expected) {
  if (&connection != videoUploadConnection_.get() || expected <= 0) return;
  const int percentage = static_cast<int>(static_cast<float>(written) / static_cast<float>(expected) * 100.0f);
  if (percentage == lastPercentage_) return;
  lastPercentage_ = percentage;
  if (auto d = delegate()) d->videoUploadingPercentage(percentage, draftId_);
}

void NRVideoUploadManager::didFailWithError(pf::net::URLConnection& connection, const pf::net::URLError& error) {
  if (&connection == preUploadConnection_.get()) {
    preUploadConnection_.reset();
  } else if (&connection == videoUploadConnection_.get()) {
    videoUploadConnection_.reset();
  } else {
    return;
  }
  fail(error);
}

void NRVideoUploadManager::didFinishLoading(pf::net::URLConnection& connection) {
  auto self = shared_from_this();
  const bool pre = &connection == preUploadConnection_.get();
  if (!pre && &connection != videoUploadConnection_.get()) return;
  pf::core::Bytes data = std::move(pre ? preUploadResponseData_ : videoUploadResponseData_);
  const int status = pre ? preUploadStatus_ : videoUploadStatus_;
  (pre ? preUploadConnection_ : videoUploadConnection_).reset();
  Reply reply;
  const bool parsed = status >= 200 && status < 300 && parseReply(data, reply);
  if (pre) {
    vid_ = reply.vid;
    fid_ = reply.fid;
    if (parsed && !vid_.empty() && !fid_.empty()) {
      realUpload();
    } else {
      fail(-1, kFailureText);
    }
    return;
  }
  if (parsed && reply.hasEm && reply.emIsInteger && reply.em == 0) {
    if (auto d = delegate()) d->videoUploadSucceedWithVid(vid_, draftId_);
    return;
  }
  fail(-1, reply.msg.empty() ? std::string(kFailureText) : reply.msg);
}

void NRVideoUploadManager::fail(int code, const std::string& description) {
  pf::net::URLError error;
  error.domain = kNRVideoUploadErrorDomain;
  error.code = code;
  error.description = description;
  fail(error);
}

void NRVideoUploadManager::fail(const pf::net::URLError& error) {
  if (auto d = delegate()) d->videoUploadFailedWithError(error, draftId_);
}
