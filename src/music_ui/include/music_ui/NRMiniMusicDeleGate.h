#pragma once
// The page that currently hosts the music panel.

#include <memory>

class NRDataMsgRecord;

class NRMiniMusicDeleGate {
 public:
  virtual ~NRMiniMusicDeleGate() = default;
  // The page shows a detail page in its right panel or a middle-size picture viewer.
  virtual bool isSubView() = 0;
  // Opens the detail page of a message.
  virtual void showSubView(const std::shared_ptr<NRDataMsgRecord>& msgRecord) = 0;
  // Moves the panel behind the page's content, animated.
  virtual void hideMusicPanelDelay() = 0;
};
