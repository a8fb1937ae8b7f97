/*
 * Fetches an album picture in two requests after a session check. The song's details are copied
 * into a command; once a session is available they are posted as XML, and the parsed answer yields
 * the address for the second request, which loads the image. iIsDownloadImage marks the passage
 * from the first request to the second. Each request runs under its own timer, results and
 * failures go out through reportAndEnd, and handlers that could end the action first check
 * hasEnded.
 */
#include "music/CActionAlbumImage.h"

#include "music/CParseXMLAlbum.h"
#include "music/CSessionMgr.h"
#include "music/MiniBase64.h"
#include "music/MiniCmdBase.h"
#include "music/MiniMusicConfig.h"
#include "music/MiniRequestParams.h"
#include "music/MiniXml.h"
#include "music/Mini_TTURLDataResponse.h"
#include "music/Mini_TTURLImageResponse.h"
#include "music/Mini_TTURLRequest.h"
#include "music/Mini_TTURLRequestQueue.h"
#include "music/MsgResponseData.h"

CActionAlbumImage::CActionAlbumImage() = default;

CActionAlbumImage::~CActionAlbumImage() {
  if (iRequestImage) Mini_TTURLRequestQueue::mainQueue()->cancelRequest(iRequestImage);
}

void CActionAlbumImage::DoAsynchronousRequestNew() {
  // The cast is unchecked, so iRequestData must point to a MiniAlbumRequestParam. What is needed
  // is copied into the command below, and the pointer is not kept.
  auto* param = static_cast<const MiniAlbumRequestParam*>(iRequestData);
  iRequestData = nullptr;
  if (!param) {
    reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
    return;
  }
  iCurCmd = std::make_shared<MiniCmdAlbum>();
  iCurCmd->cmdType = 14;
  iCurCmd->setName(param->songName);
  iCurCmd->setSinger(param->singerName);
  iCurCmd->setAlbum(param->albumName);
  iCurCmd->musicType = param->musicTypeCode;
  iMusicType = param->musicTypeCode;
  iCurCmd->setID(param->musicId);
  // Set before the check, because the callback clears it: if the answer came within the call,
  // setting it afterwards would leave it on.
  iWaitForSession = true;
  CSessionMgr::SharedInstance()->CheckSession(selfAs<CActionAlbumImage>(), std::nullopt);
}

void CActionAlbumImage::sessionResponseCallBack(bool available) {
  iWaitForSession = false;
  if (hasEnded()) return;
  if (available)
    RequestAlbumImage();
  else if (iCurCmd)
    reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
}

// The names go out as Base64, whose letters need no XML escaping, while the id is escaped. A
// missing value gives an empty element. iCurCmd must be set.
std::string CActionAlbumImage::requestBody() const {
  auto b64 = [](const std::optional<std::string>& s) { return s ? miniBase64Encode(*s) : std::string(); };
  std::string text = commandXmlStart("112");
  text += "<gl>" + MiniXml::escape(iCurCmd->musicID.value_or("")) + "</gl>";
  text += "<music>" + b64(iCurCmd->songName) + "</music>";
  text += "<singer>" + b64(iCurCmd->singerName) + "</singer>";
  text += "<album>" + b64(iCurCmd->albumName) + "</album>";
  return text + "</root>";
}

// Builds the picture's address from the first link, or the second if there is none. The path ends
// in the link plus "150.jpg", so "a/b/" gives "/a/b/150.jpg". Without a picture server the service
// host is used.
std::optional<std::string> CActionAlbumImage::pictureAddress() const {
  if (!iAlbumParser) return std::nullopt;
  const auto& href = iAlbumParser->iHref1 ? iAlbumParser->iHref1 : iAlbumParser->iHref2;
  if (!href) return std::nullopt;
  auto server = CSessionMgr::SharedInstance()->GetPicDownloadIP();
  std::string host = server && !server->empty() ? *server : MiniMusicConfig::serviceHost();
  return "http://" + host + "/" + *href + "150.jpg";
}

void CActionAlbumImage::RequestAlbumImage() {
  auto self = selfAs<CActionAlbumImage>();
  // A session reported as available may still lack a number, which the action needs before it
  // sends.
  if (!CSessionMgr::SharedInstance()->GetSessionNo()) {
    if (iCurCmd) reportAndEnd(kMiniResultNoSession, nullptr, kMiniResultNoSession);
    return;
  }
  std::string body = requestBody();
  auto request = Mini_TTURLRequest::requestWithURL(MiniMusicConfig::playerServiceAddress(), self);
  request->response = std::make_shared<Mini_TTURLDataResponse>();
  request->httpMethod = "POST";
  request->setContentType("text/plain");
  request->setHttpBody(std::string_view(body));
  iRequest = request;
  startTimer(kTimeout);
  request->send();
}

// The null test matters: without it a null request would match a member that has been reset.
bool CActionAlbumImage::ours(const std::shared_ptr<Mini_TTURLRequest>& request) const {
  return request && (request == iRequest || request == iRequestImage);
}

void CActionAlbumImage::requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (ours(request)) handleState(2);
}

void CActionAlbumImage::requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>& request, const pf::core::Bytes&) {
  if (ours(request)) handleState(2);
}

// Handles the end of both requests. The answer to the query leads on to the picture's request, and
// the end of that one completes the action.
void CActionAlbumImage::requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (!ours(request) || hasEnded()) return;
  auto self = selfAs<CActionAlbumImage>();
  stopTimer();
  if (!request->response) {
    reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
    return;
  }
  if (!iIsDownloadImage && request == iRequest) {
    iIsDownloadImage = true;
    auto response = std::dynamic_pointer_cast<Mini_TTURLDataResponse>(request->response);
    if (!iAlbumParser) iAlbumParser = std::make_unique<CParseXMLAlbum>();
    // An answer without usable data leaves the parser without a link, so the missing address below
    // reports the failure.
    if (response && response->data()) iAlbumParser->ParseAnswer(response->data()->data(), response->data()->size());
    auto address = pictureAddress();
    if (!address) {
      reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
      return;
    }
    cancelRequest(iRequestImage);
    auto picture = Mini_TTURLRequest::requestWithURL(*address, self);
    // The response type decides what the next call of this method finds: raw data for the query,
    // an image for the picture.
    picture->response = std::make_shared<Mini_TTURLImageResponse>();
    picture->httpMethod = "GET";
    iRequestImage = picture;
    // The timer was stopped above, so the picture gets a full period of its own.
    startTimer(kTimeout);
    picture->send();
    return;
  }
  if (iIsDownloadImage && request == iRequestImage && iCurCmd) {
    auto response = std::dynamic_pointer_cast<Mini_TTURLImageResponse>(request->response);
    // A reply without a readable image still ends as a success; hasAlbumImage tells the receiver
    // whether there is a picture.
    iCurCmd->setAlbumImage(response ? response->image : nullptr);
    iCurCmd->hasAlbumImage = iCurCmd->albumImage != nullptr;
    iCurCmd->success = true;
    reportAndEnd(kMiniResultOk, iCurCmd, iCmdType);
  }
}

// A failure of either request ends the whole action, so both are cancelled and there is no second
// try.
void CActionAlbumImage::requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>& request,
                                                    const pf::net::URLError&) {
  if (!ours(request) || hasEnded()) return;
  auto self = selfAs<CActionAlbumImage>();
  stopTimer();
  cancelRequest(iRequest);
  cancelRequest(iRequestImage);
  reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
}

// Reported with its own result code, so that a cancelled action can be told from a failed one.
void CActionAlbumImage::requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (!ours(request) || hasEnded()) return;
  auto self = selfAs<CActionAlbumImage>();
  stopTimer();
  if (request == iRequest) iRequest.reset();
  if (request == iRequestImage) iRequestImage.reset();
  reportAndEnd(kMiniResultCancelled, nullptr, kMiniResultCancelled);
}

void CActionAlbumImage::Timeout() {
  if (hasEnded()) return;
  // Held until the method returns, so that dropping the requests and reporting the end cannot
  // release the last reference halfway.
  auto self = selfAs<CActionAlbumImage>();
  stopTimer();
  cancelRequest(iRequest);
  cancelRequest(iRequestImage);
  if (iCurCmd) iCurCmd->success = false;
  reportAndEnd(kMiniResultTimeout, nullptr, kMiniResultTimeout);
}
