/*
 * Carries one command through two downloads that share a single set of request callbacks. The
 * inherited iRequest and the iRequestImage declared here are separate pointers, so the request
 * argument is what tells the two steps apart in a callback. Session answers reach the same object
 * through the MCheckSession base of CActionBase.
 */
#pragma once
// The album picture command (type 14): the album information, then the
// picture it names, downloaded from the session's picture server.

#include <memory>
#include <optional>
#include <string>

#include "music/CActionBase.h"

class CParseXMLAlbum;
class MiniCmdAlbum;

class CActionAlbumImage : public CActionBase {
 public:
  static constexpr double kTimeout = 15.0;
  CActionAlbumImage();
  // Needs its body where CParseXMLAlbum is complete, because the unique_ptr iAlbumParser deletes
  // it; a default written here would break files that see only the forward declaration.
  ~CActionAlbumImage() override;

  void DoAsynchronousRequestNew() override;
  void sessionResponseCallBack(bool available) override;
  std::string requestBody() const;
  // "http://" + picture server + "/" + href + "150.jpg"; none without an href.
  std::optional<std::string> pictureAddress() const;

  void requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
  void requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>& request, const pf::core::Bytes& chunk) override;
  void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;
  void requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>& request,
                                   const pf::net::URLError& error) override;
  void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) override;

  std::shared_ptr<MiniCmdAlbum> iCurCmd;
  std::shared_ptr<Mini_TTURLRequest> iRequestImage;
  bool iIsDownloadImage = false;
  std::int32_t iMusicType = 0;
  bool iWaitForSession = false;

 protected:
  void Timeout() override;

 private:
  void RequestAlbumImage();
  bool ours(const std::shared_ptr<Mini_TTURLRequest>& request) const;

  std::unique_ptr<CParseXMLAlbum> iAlbumParser;
};
