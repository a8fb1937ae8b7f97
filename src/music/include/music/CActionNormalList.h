/*
 * Serves three message types with a single class, so the type given to setData, which getUID
 * returns, must be in place before DoAsynchronousRequestNew runs, and one parser type and one
 * record type cover all three.
 */
#pragma once
// The light, background and hot music list commands (types 11, 12, 13).

#include <memory>

#include "music/CActionBase.h"

class CParseXMLSearch;
class MiniCmdNormalList;

class CActionNormalList : public CActionBase {
 public:
  // In seconds, the unit startTimer takes; that timer fires once, so a further wait needs a new
  // start.
  static constexpr double kTimeout = 15.0;
  CActionNormalList();
  ~CActionNormalList() override;

  void DoAsynchronousRequestNew() override;
  void sessionResponseCallBack(bool available) override;
  // The body sent for the current command.
  std::string requestBody() const;

  void requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
  void requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>& request, const pf::core::Bytes& chunk) override;
  void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
  void requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>& request,
                                   const pf::net::URLError& error) override;
  void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;

  std::shared_ptr<MiniCmdNormalList> iCurCmd;
  bool iWaitForSession = false;

 protected:
  void Timeout() override;

 private:
  void NormalListMusic();
  void FillNormalListItem();

  std::unique_ptr<CParseXMLSearch> iSearchParser;
};
