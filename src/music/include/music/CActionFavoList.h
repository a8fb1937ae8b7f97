/*
 * Keeps the state of one favourites request together, namely the record, the parser and the
 * inherited request and timer, because session answers, request callbacks and the time-out all
 * enter this object as separate calls.
 */
#pragma once
// The favourite songs command (type 10).

#include <memory>

#include "music/CActionBase.h"

class CParseXMLFavo;
class MiniCmdFavorite;

class CActionFavoList : public CActionBase {
 public:
  static constexpr double kTimeout = 15.0;
  CActionFavoList();
  ~CActionFavoList() override;

  void DoAsynchronousRequestNew() override;
  void sessionResponseCallBack(bool available) override;
  // Not const, unlike requestBody of the album picture and normal list commands, so it cannot be
  // called through a const reference.
  std::string requestBody();

  void requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
  void requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>& request, const pf::core::Bytes& chunk) override;
  void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
  void requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>& request,
                                   const pf::net::URLError& error) override;
  void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;

  std::shared_ptr<MiniCmdFavorite> iCurCmd;
  std::int32_t iFavoListCmdId = 0;
  bool iWaitForSession = false;

 protected:
  void Timeout() override;

 private:
  void FavoriateListMusic();
  void FillRandomList();

  std::unique_ptr<CParseXMLFavo> iFavoParser;
};
