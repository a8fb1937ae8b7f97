#pragma once
// The music session: obtains the session id (command 100), keeps it with the
// service's user id for this device and the picture server, decides when it
// has expired, answers session checks and announces every answer
// ("GetSessionNotification") and every refusal ("ForbiddenIPNotification").
// One process-wide instance; main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "music/CActionBase.h"

class CParseXMLCfg;

class CSessionMgr : public CActionBase {
 public:
  static constexpr const char* kGetSessionNotification = "GetSessionNotification";
  static constexpr const char* kForbiddenIPNotification = "ForbiddenIPNotification";
  static constexpr const char* kUserIdDefaultsKey = "miniUID";
  static constexpr double kTimeout = 15.0;

  CSessionMgr();
  ~CSessionMgr() override;
  static std::shared_ptr<CSessionMgr> SharedInstance();
  // Drops the shared instance (its request is cancelled); the next use makes a new one.
  static void ReleaseSharedInstance();

  void CheckSession(const std::shared_ptr<MCheckSession>& observer, const std::optional<std::string>& joloNum);
  void requesSessiontForce(const std::shared_ptr<MCheckSession>& observer, const std::optional<std::string>& joloNum);

  const std::optional<std::string>& GetSessionNo() const { return sessionID; }
  std::optional<std::string> GetUserID();
  std::int32_t GetSeq() { return ++iSeq; }
  std::optional<std::string> GetPicDownloadIP() const;

  bool isForbiddenIP() const { return isForbiddenIP_; }
  void setIsForbiddenIP(bool v) { isForbiddenIP_ = v; }
  bool isWhiteListUser() const { return isWhiteListUser_; }
  void setIsWhiteListUser(bool v) { isWhiteListUser_ = v; }
  bool isForbiddenSession() const { return isForbiddenIP_ && !isWhiteListUser_; }
  // Against the last session time: another calendar date, or hours (0-23)
  // more than 5 apart.
  bool isSessionExpired() const;
  bool isRequestInFlight() const { return iRequest != nullptr; }
  std::int32_t sessionStatus() const { return iSessionStatus; }

  // The session request body for a number (the XML text, values escaped).
  std::string sessionRequestBody(const std::optional<std::string>& joloNum);

  void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
  void requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>& request,
                                   const pf::net::URLError& error) override;
  void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;

 protected:
  void Timeout() override;

 private:
  void DoRequestSessionWithJoloNum(const std::optional<std::string>& joloNum);
  void NotifyAllObserver(bool outcome);
  void dropRequest();

  std::optional<std::string> sessionID;
  std::unique_ptr<CParseXMLCfg> iXMLParser;
  std::optional<std::string> iAuth;
  std::int32_t iSeq = 100;
  bool isWhiteListUser_ = false;
  bool isForbiddenIP_ = false;
  std::weak_ptr<MCheckSession> iObserver;
  std::int32_t iSessionStatus = 0;
  std::optional<std::string> iUserID;
  bool iObserverBusy = false;
  std::vector<std::shared_ptr<MCheckSession>> iArrayObserver;
};
