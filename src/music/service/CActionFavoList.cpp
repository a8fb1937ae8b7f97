/*
 * Fetches a favourites list and turns the service's answer into music items.
 * DoAsynchronousRequestNew copies the caller's parameters into iCurCmd and asks CSessionMgr for a
 * session; sessionResponseCallBack then starts the POST, and a request callback or the timeout
 * ends the action. iCurCmd carries the state through all these steps and is handed to the delegate
 * only on success, while failures report a null command.
 */
#include "music/CActionFavoList.h"

#include "music/CParseXMLFavo.h"
#include "music/CSessionMgr.h"
#include "music/MiniCmdBase.h"
#include "music/MiniMusicConfig.h"
#include "music/MiniRequestParams.h"
#include "music/MiniXml.h"
#include "music/Mini_TTURLDataResponse.h"
#include "music/Mini_TTURLRequest.h"
#include "music/MsgResponseData.h"
#include "service/MusicItemFill.h"

CActionFavoList::CActionFavoList() = default;
CActionFavoList::~CActionFavoList() = default;

void CActionFavoList::DoAsynchronousRequestNew() {
  // The untyped pointer must be a MiniFavoriteRequestParam: MiniNetWorkHelp creates this class for
  // type 10, so a sender of type 10 has to pass that structure. It is read during this call only
  // and then forgotten, so the caller need not keep it for the reply.
  auto* param = static_cast<const MiniFavoriteRequestParam*>(iRequestData);
  iRequestData = nullptr;
  iFavoListCmdId = iCmdId;
  if (!param) {
    reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
    return;
  }
  iCurCmd = std::make_shared<MiniCmdFavorite>();
  iCurCmd->cmdType = iCmdType;
  iCurCmd->setJoloNumWithChar(param->number);
  iCurCmd->setPasswordWithChar(param->password);
  iCurCmd->setKeyIDWithChar(param->keyId);
  iCurCmd->setCodeWithChar(param->code);
  iCurCmd->setDirIDWithChar(param->dirId);
  iCurCmd->reqMaxCount = param->maxIndex;
  iWaitForSession = true;
  // CSessionMgr may answer before this call returns, when it already holds a session id, so
  // iCurCmd has to be complete by now.
  CSessionMgr::SharedInstance()->CheckSession(selfAs<CActionFavoList>(), iCurCmd->joloNum);
}

void CActionFavoList::sessionResponseCallBack(bool available) {
  iWaitForSession = false;
  if (hasEnded()) return;
  if (available)
    FavoriateListMusic();
  else
    reportAndEnd(kMiniResultNoSession, nullptr, kMiniResultNoSession);
}

// Without a joloNum the body is empty, which also keeps the dereference below valid. The number is
// escaped by hand because this text is not built through MiniXml::element. With reqMaxCount 30 and
// GetSeq returning 8, the body asks for sin 0, ein 30 and seq 7.
std::string CActionFavoList::requestBody() {
  if (!iCurCmd->joloNum) return {};
  std::string text = commandXmlStart("113");
  const std::int32_t seq = CSessionMgr::SharedInstance()->GetSeq() - 1;
  text += "<sin>0</sin><ein>" + std::to_string(iCurCmd->reqMaxCount) + "</ein>";
  text += "<favor><seq>" + std::to_string(seq) + "</seq><reqtype>5</reqtype><jolo>" +
          MiniXml::escape(*iCurCmd->joloNum) + "</jolo></favor>";
  return text + "</root>";
}

void CActionFavoList::FavoriateListMusic() {
  auto self = selfAs<CActionFavoList>();
  // A positive session answer is not enough: CSessionMgr also answers true after a FORBIDDEN id,
  // which it clears.
  if (!CSessionMgr::SharedInstance()->GetSessionNo()) {
    reportAndEnd(kMiniResultNoSession, nullptr, kMiniResultNoSession);
    return;
  }
  std::string body = requestBody();
  auto request = Mini_TTURLRequest::requestWithURL(MiniMusicConfig::playerServiceAddress(), self);
  request->response = std::make_shared<Mini_TTURLDataResponse>();
  request->httpMethod = "POST";
  request->setContentType("text/plain");
  request->setHttpBody(std::string_view(body));
  // Set before send, since the callbacks ignore a request that is not iRequest.
  iRequest = request;
  startTimer(kTimeout);
  request->send();
}

void CActionFavoList::requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (request == iRequest) handleState(2);
}

void CActionFavoList::requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>& request, const pf::core::Bytes&) {
  if (request == iRequest) handleState(2);
}

void CActionFavoList::requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
  // A late callback from a replaced or dropped request, or one after the action has ended, must
  // not touch the command.
  if (!request || request != iRequest || hasEnded()) return;
  auto self = selfAs<CActionFavoList>();
  stopTimer();
  auto response = std::dynamic_pointer_cast<Mini_TTURLDataResponse>(request->response);
  if (!response) {
    reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
    return;
  }
  if (!iFavoParser) iFavoParser = std::make_unique<CParseXMLFavo>();
  if (const auto& data = response->data()) iFavoParser->ParseAnswer(data->data(), data->size());
  if (iFavoParser->iLoginInfo.iRetType != 0) {
    // Refused or unreadable: a failure, not an empty success.
    iFavoListCmdId = kMiniResultUnusable;
    iCurCmd->success = false;
    reportAndEnd(kMiniResultUnusable, nullptr, iFavoListCmdId);
    return;
  }
  FillRandomList();
  iCurCmd->success = true;
  reportAndEnd(kMiniResultOk, iCurCmd, iFavoListCmdId);
}

// Takes songs from iRandomDir alone. If that directory is missing nothing is added, and the action
// still reports success with no items.
void CActionFavoList::FillRandomList() {
  const DirInfo* dir = iFavoParser->iLoginInfo.iRandomDir.get();
  if (!dir) return;
  for (std::size_t i = 0; i < dir->iItems.size(); ++i) {
    const ItemInfo& info = dir->iItems[i];
    // Other kinds of entry are skipped but still counted: a song, a folder and a song give the
    // indexes 0 and 2.
    if (info.iType != ItemInfo::kSongType) continue;
    auto item = musicItemFromInfo(info, static_cast<std::int32_t>(i));
    // The three addresses are independent, so one item can carry all of them or none.
    if (info.iHref3) item->wifiUrl = info.iHref3;
    if (info.iHref2) item->hUrl = info.iHref2;
    if (info.iHref1) item->lUrl = info.iHref1;
    item->type = info.iL == 1 ? -1 : 0;
    iCurCmd->addItem(std::move(item));
  }
}

void CActionFavoList::requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>& request,
                                                 const pf::net::URLError&) {
  endOnRequestFailure(request);
}

void CActionFavoList::requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) { endOnRequestCancel(request); }

void CActionFavoList::Timeout() { endOnTimeout(iCurCmd.get()); }
