/*
 * Obtains the session id that the list actions need and shares it between them. CheckSession
 * answers at once from the stored id, or queues the observer and sends a request; when that
 * request finishes, fails, is cancelled or times out, NotifyAllObserver tells the queued
 * observers. A refused address is remembered in isForbiddenIP_, and a later real id sets
 * isWhiteListUser_, until the session expires and both are cleared. The mutex covers only the
 * shared pointer, not the members.
 */
#include "music/CSessionMgr.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "music/CParseXMLCfg.h"
#include "music/MiniBase64.h"
#include "music/MiniMusicConfig.h"
#include "music/MiniUtils.h"
#include "music/MiniXml.h"
#include "music/Mini_TTURLDataResponse.h"
#include "music/Mini_TTURLRequest.h"
#include "music/MusicDataCacheManager.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/UserDefaults.h"

namespace {
std::mutex gSharedLock;
// Lives for the whole process (never destroyed during exit).
std::shared_ptr<CSessionMgr>& gSharedRef() {
  static auto* shared = new std::shared_ptr<CSessionMgr>();
  return *shared;
}
constexpr const char* kForbidden = "FORBIDDEN";
}  // namespace

CSessionMgr::CSessionMgr() = default;
CSessionMgr::~CSessionMgr() = default;

std::shared_ptr<CSessionMgr> CSessionMgr::SharedInstance() {
  std::lock_guard<std::mutex> g(gSharedLock);
  auto& shared = gSharedRef();
  if (!shared) shared = std::make_shared<CSessionMgr>();
  return shared;
}

// Moves the pointer out under the lock and cleans up after releasing it: the mutex is not
// recursive, so a call to SharedInstance during the cleanup would otherwise deadlock. The next
// SharedInstance call builds a new manager.
void CSessionMgr::ReleaseSharedInstance() {
  std::shared_ptr<CSessionMgr> old;
  {
    std::lock_guard<std::mutex> g(gSharedLock);
    old = std::move(gSharedRef());
  }
  if (old) {
    old->stopTimer();
    old->cancelRequest(old->iRequest);
  }
}

// Remembers the stored id after the first successful read; while none is stored, each call looks
// again.
std::optional<std::string> CSessionMgr::GetUserID() {
  if (!iUserID) {
    if (auto stored = pf::core::UserDefaults::standardUserDefaults()->stringForKey(kUserIdDefaultsKey))
      iUserID = *stored;
  }
  return iUserID;
}

std::optional<std::string> CSessionMgr::GetPicDownloadIP() const {
  // The parser is created with the first answer, so there is no address before that.
  if (!iXMLParser) return std::nullopt;
  return iXMLParser->iPds;
}

// A session lasts within one calendar day and at most five steps of the hour number, minutes being
// ignored. From 8:59, 13:59 is still valid (difference 5) and 14:00 is expired (6); from 23:50,
// 0:10 the next day is expired because the day changed.
bool CSessionMgr::isSessionExpired() const {
  const MiniDayTime& last = MusicDataCacheManager::getInstance().lastSessionDay;
  const MiniDayTime now = MiniUtils::getCurrentTime();
  if (last.year != now.year || last.month != now.month || last.day != now.day) return true;
  return std::abs(last.hour - now.hour) > 5;
}

void CSessionMgr::CheckSession(const std::shared_ptr<MCheckSession>& observer,
                               const std::optional<std::string>& joloNum) {
  auto self = selfAs<CSessionMgr>();
  if (isSessionExpired()) {
    // Expiry also forgets a refusal, so the address gets a fresh try.
    isForbiddenIP_ = false;
    isWhiteListUser_ = false;
    sessionID.reset();
  }
  // A joloNum lets the request through even from a forbidden address; without one, only a
  // white-listed user gets past the refusal.
  if (!isForbiddenIP_ || isWhiteListUser_ || joloNum) {
    if (sessionID) {
      // The observer is called before CheckSession returns, so callers must have their state
      // ready.
      if (observer) observer->sessionResponseCallBack(true);
      return;
    }
    if (observer) {
      // Queued before the request is started, so that even an immediate answer finds the observer.
      iArrayObserver.push_back(observer);
      iObserver = observer;
    }
    iObserverBusy = true;
    DoRequestSessionWithJoloNum(joloNum);
    return;
  }
  if (observer) observer->sessionResponseCallBack(false);
}

// Asks the service without looking at the expiry, the refusal or the stored id. That id stays in
// use until an answer replaces it.
void CSessionMgr::requesSessiontForce(const std::shared_ptr<MCheckSession>& observer,
                                      const std::optional<std::string>& joloNum) {
  auto self = selfAs<CSessionMgr>();
  if (observer) {
    iArrayObserver.push_back(observer);
    iObserver = observer;
  }
  iObserverBusy = true;
  DoRequestSessionWithJoloNum(joloNum);
}

// The sid is sent empty because this request is the one that asks for it.
std::string CSessionMgr::sessionRequestBody(const std::optional<std::string>& joloNum) {
  std::string model = MiniUtils::modelName();
  return MiniXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
      .element("uid", GetUserID().value_or("UnknownUserId"))
      .element("sid", "")
      .element("v", "113")
      .element("jolo", joloNum.value_or(""))
      .element("cid", "100")
      .element("eno", MiniMusicConfig::clientKey())
      .element("mt", miniBase64Encode(model))
      .finish();
}

void CSessionMgr::DoRequestSessionWithJoloNum(const std::optional<std::string>& joloNum) {
  // One request at a time: observers who come while it runs are queued and share its answer, and
  // their own joloNum is not sent.
  if (iRequest) return;
  iSessionStatus = 1;
  std::string body = sessionRequestBody(joloNum);
  auto request = Mini_TTURLRequest::requestWithURL(MiniMusicConfig::playerServiceAddress(), selfAs<CSessionMgr>());
  request->response = std::make_shared<Mini_TTURLDataResponse>();
  request->httpMethod = "POST";
  request->setContentType("text/plain");
  request->setHttpBody(std::string_view(body));
  iRequest = request;
  startTimer(kTimeout);
  request->send();
}

void CSessionMgr::dropRequest() { cancelRequest(iRequest); }

void CSessionMgr::NotifyAllObserver(bool outcome) {
  // Observers added while they are told wait for the next answer.
  auto observers = std::move(iArrayObserver);
  // A moved-from vector has an unspecified content, so it is emptied explicitly before observers
  // can add themselves again.
  iArrayObserver.clear();
  for (auto& o : observers) o->sessionResponseCallBack(outcome);
}

void CSessionMgr::requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (request != iRequest) return;
  auto self = selfAs<CSessionMgr>();
  stopTimer();
  bool outcome = false;
  auto response = request ? std::dynamic_pointer_cast<Mini_TTURLDataResponse>(request->response) : nullptr;
  if (!response) {
    dropRequest();
  } else {
    if (!iXMLParser) iXMLParser = std::make_unique<CParseXMLCfg>();
    if (const auto& data = response->data()) iXMLParser->ParseAnswer(data->data(), data->size());
    auto defaults = pf::core::UserDefaults::standardUserDefaults();
    // The first user id received is kept; later answers do not overwrite it.
    if (!defaults->stringForKey(kUserIdDefaultsKey) && iXMLParser->iUid) {
      defaults->setObject(pf::core::Value(*iXMLParser->iUid), kUserIdDefaultsKey);
      defaults->synchronize();
    }
    // Dropped before anyone is told, since DoRequestSessionWithJoloNum does nothing while iRequest
    // is set and an observer may ask again at once.
    dropRequest();
    if (iXMLParser->iSid) {
      sessionID = iXMLParser->iSid;
      // A refusal arrives as a session id with the text FORBIDDEN. It is cleared, yet the outcome
      // below is still true because the service did answer, so observers must check the session
      // number themselves.
      if (*sessionID == kForbidden) {
        sessionID.reset();
        isForbiddenIP_ = true;
        pf::core::NotificationCenter::defaultCenter().post(kForbiddenIPNotification);
      } else if (isForbiddenIP_) {
        isWhiteListUser_ = true;
      }
      outcome = true;
    }
    // Posted after each parsed answer, with or without a session id, and before the observers are
    // called.
    pf::core::NotificationCenter::defaultCenter().post(kGetSessionNotification);
  }
  if (iObserverBusy) {
    iObserverBusy = false;
    NotifyAllObserver(outcome);
  }
}

void CSessionMgr::Timeout() {
  auto self = selfAs<CSessionMgr>();
  // Timer and request go before the observers: one that asks again from its callback starts a new
  // timer and request, which must not be stopped here.
  stopTimer();
  dropRequest();
  NotifyAllObserver(false);
}

void CSessionMgr::requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>& request,
                                              const pf::net::URLError&) {
  if (request != iRequest) return;
  auto self = selfAs<CSessionMgr>();
  stopTimer();
  dropRequest();
  NotifyAllObserver(false);
}

void CSessionMgr::requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (!request || request != iRequest) return;
  // Cancelled from outside (the queue was emptied): the session request is
  // over, so a later check can ask again, and the waiting observers hear no.
  auto self = selfAs<CSessionMgr>();
  stopTimer();
  iRequest.reset();
  NotifyAllObserver(false);
}
