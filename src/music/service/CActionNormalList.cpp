/*
 * Fetches a range of a song list for message types 11, 12 and 13 and reports it as a
 * MiniCmdNormalList. The order is session check, POST, parse, fill: DoAsynchronousRequestNew
 * stores the wanted range in iCurCmd, sessionResponseCallBack starts the request, and
 * requestDidFinishLoad replaces the range with the answered one and adds the songs. Each way out,
 * the timeout included, goes through reportAndEnd.
 */
#include "music/CActionNormalList.h"

#include "music/CParseXMLSearch.h"
#include "music/CSessionMgr.h"
#include "music/MiniCmdBase.h"
#include "music/MiniMusicConfig.h"
#include "music/MiniRequestParams.h"
#include "music/MiniXml.h"
#include "music/Mini_TTURLDataResponse.h"
#include "music/Mini_TTURLRequest.h"
#include "music/MsgResponseData.h"
#include "music/MusicItem.h"
#include "service/MusicItemFill.h"

CActionNormalList::CActionNormalList() = default;
CActionNormalList::~CActionNormalList() = default;

void CActionNormalList::DoAsynchronousRequestNew() {
  // The untyped pointer must be a MiniListRequestParam; its numbers are copied into iCurCmd here,
  // so it need not outlive this call.
  auto* param = static_cast<const MiniListRequestParam*>(iRequestData);
  iRequestData = nullptr;
  if (!param) {
    // Nothing to ask for: the action ends at once.
    reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
    return;
  }
  iCurCmd = std::make_shared<MiniCmdNormalList>();
  iCurCmd->cmdType = iCmdType;
  iCurCmd->iTotal = param->total;
  iCurCmd->iStart = param->start;
  iCurCmd->iEnd = param->end;
  iWaitForSession = true;
  // No joloNum is passed, so CSessionMgr refuses at once while the address is marked forbidden and
  // the user is not white-listed. The answer can arrive inside this call, which is why iCurCmd is
  // filled first.
  CSessionMgr::SharedInstance()->CheckSession(selfAs<CActionNormalList>(), std::nullopt);
}

void CActionNormalList::sessionResponseCallBack(bool available) {
  iWaitForSession = false;
  if (hasEnded()) return;
  if (available)
    NormalListMusic();
  else
    reportAndEnd(kMiniResultNoSession, nullptr, kMiniResultNoSession);
}

// The message type picks the command id and the list. Type 11 with start 20 and end 39 sends cid
// 102, gt 11, gl 12, sin 20 and ein 39; type 12 sends cid 119 and begins at 0 whatever iStart
// holds; type 13 takes the default branch.
std::string CActionNormalList::requestBody() const {
  const char* cid = iCmdType == 12 ? "119" : "102";
  std::string text = commandXmlStart(cid);
  // Only the value is escaped, so the name must be a plain tag name, as the literals below are.
  auto child = [&](const char* name, const std::string& value) {
    text.append("<").append(name).append(">").append(MiniXml::escape(value)).append("</").append(name).append(">");
  };
  switch (iCmdType) {
    case 11:
      child("gt", "11");
      child("gl", "12");
      child("sin", std::to_string(iCurCmd->iStart));
      child("ein", std::to_string(iCurCmd->iEnd));
      break;
    case 12:
      child("gt", "0");
      child("gl", "0");
      child("sin", "0");
      child("ein", std::to_string(iCurCmd->iEnd));
      break;
    default:
      child("gt", "14");
      child("gl", "2");
      child("sin", std::to_string(iCurCmd->iStart));
      child("ein", std::to_string(iCurCmd->iEnd));
      break;
  }
  return text + "</root>";
}

void CActionNormalList::NormalListMusic() {
  auto self = selfAs<CActionNormalList>();
  // The session answer can be true although a FORBIDDEN id was cleared, so the session number
  // itself is checked.
  if (!CSessionMgr::SharedInstance()->GetSessionNo()) {
    reportAndEnd(kMiniResultNoSession, nullptr, kMiniResultNoSession);
    return;
  }
  std::string body = requestBody();
  auto request = Mini_TTURLRequest::requestWithURL(MiniMusicConfig::playerServiceAddress(), self);
  request->response = std::make_shared<Mini_TTURLDataResponse>();
  request->httpMethod = "POST";
  request->setContentType("text/plain");
  // The delegate hears state 0 before the request is sent, then state 2 when loading starts and
  // again whenever data arrives.
  handleState(0);
  request->setHttpBody(std::string_view(body));
  // Has to precede send, because the callbacks compare their request with iRequest.
  iRequest = request;
  startTimer(kTimeout);
  request->send();
}

void CActionNormalList::requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (request == iRequest) handleState(2);
}

void CActionNormalList::requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>& request, const pf::core::Bytes&) {
  if (request == iRequest) handleState(2);
}

void CActionNormalList::requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (!request || request != iRequest || hasEnded()) return;
  auto self = selfAs<CActionNormalList>();
  stopTimer();
  auto response = std::dynamic_pointer_cast<Mini_TTURLDataResponse>(request->response);
  if (!response) {
    reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
    return;
  }
  if (!iSearchParser) iSearchParser = std::make_unique<CParseXMLSearch>();
  if (const auto& data = response->data()) iSearchParser->ParseAnswer(data->data(), data->size());
  // An answer with no entries counts as a failure. Entries that hold no songs pass this check and
  // give a success without items.
  if (iSearchParser->iItems.empty()) {
    iCurCmd->success = false;
    reportAndEnd(kMiniResultUnusable, nullptr, kMiniResultUnusable);
    return;
  }
  FillNormalListItem();
  iCurCmd->success = true;
  reportAndEnd(kMiniResultOk, iCurCmd, iCmdType);
}

void CActionNormalList::FillNormalListItem() {
  // The service's own range and total replace the requested ones, so the receiver sees what was
  // really delivered.
  iCurCmd->iStart = iSearchParser->iSin;
  iCurCmd->iEnd = iSearchParser->iEin;
  iCurCmd->iTotal = iSearchParser->iSum;
  for (std::size_t i = 0; i < iSearchParser->iItems.size(); ++i) {
    const ItemInfo& info = iSearchParser->iItems[i];
    if (info.iType != ItemInfo::kSongType) continue;
    // The index is the position in the answer, not among the songs, so skipped entries leave gaps.
    auto item = musicItemFromInfo(info, static_cast<std::int32_t>(i));
    // Only one address is kept: iHref2 becomes wifiUrl, and iHref1 is used as lUrl only when
    // iHref2 is absent. The favourites list fills its addresses independently instead.
    if (info.iHref2)
      item->wifiUrl = info.iHref2;
    else if (info.iHref1)
      item->lUrl = info.iHref1;
    iCurCmd->addItem(std::move(item));
  }
}

void CActionNormalList::requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>& request,
                                                   const pf::net::URLError&) {
  endOnRequestFailure(request);
}

void CActionNormalList::requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) { endOnRequestCancel(request); }

void CActionNormalList::Timeout() { endOnTimeout(iCurCmd.get()); }
