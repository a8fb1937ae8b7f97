/*
 * Lays out a broadcast row with the steps of GuestTimelineCellContentView, but without face and
 * VIP mark, and with a kind icon after the nickname.
 */
#include "timeline_ui/GuestBroadcastContentView.h"

GuestBroadcastContentView::~GuestBroadcastContentView() = default;

void GuestBroadcastContentView::setViewFrame() {
  if (!cellLayout_) return;
  setNickNameFrame();
  setMsgContentFrame();
  setRefMsgBgFrame();
  setPostTimeFrame();
  setPostOriginFrame();
  setLocationIconFrame();
  setLocationAddressFrame();
  setRefTimesFrame();
  setAudioIconFrame();
}

void GuestBroadcastContentView::setNickNameFrame() {
  addNickNameLabel();
  addKindIcon();
}
