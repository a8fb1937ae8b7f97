/*
 * Carries app shell and diagnostic values between their producers and consumers as plain stored
 * properties.
 */
#pragma once
// Plain records of the app shell and the diagnostics: a splash picture, a
// log-report configuration entry and a crash or statistics report.

#include "foundation/DataModel.h"

// Nothing checks that beginTime lies before endTime; whoever fills or reads the record has to.
class NRDataSplashScreenInfo : public pf::core::Object {
  NR_PROPERTY(std::int64_t, id, Id)
  NR_PROPERTY(NROptString, picUrl, PicUrl)
  NR_PROPERTY(std::int64_t, beginTime, BeginTime)
  NR_PROPERTY(std::int64_t, endTime, EndTime)
};

// All values start at 0, so an entry that was never filled looks the same as one filled with
// zeros.
class NRDataVylCfgInfo : public pf::core::Object {
  NR_PROPERTY(std::uint8_t, type, Type)
  NR_PROPERTY(std::int32_t, fileSize, FileSize)
  NR_PROPERTY(std::uint8_t, tryNum, TryNum)
  NR_PROPERTY(std::uint8_t, netSwitch, NetSwitch)
  NR_PROPERTY(std::int32_t, callInter, CallInter)
  NR_PROPERTY(std::uint8_t, reportSwitch, ReportSwitch)
};

// Text and the eventList bytes start absent, which differs from present but empty.
class NRDataVylStatInfo : public pf::core::Object {
  NR_PROPERTY(NROptString, uuid, Uuid)
  NR_PROPERTY(NROptString, exceptionType, ExceptionType)
  NR_PROPERTY(NROptString, exceptionAddress, ExceptionAddress)
  NR_PROPERTY(std::int64_t, crashTime, CrashTime)
  NR_PROPERTY(NROptString, threadName, ThreadName)
  NR_PROPERTY(NROptString, callStack, CallStack)
  NR_PROPERTY(NROptString, causeBy, CauseBy)
  NR_PROPERTY(NROptString, osVer, OsVer)
  NR_PROPERTY(NROptString, productId, ProductId)
  NR_PROPERTY(NROptBytes, eventList, EventList)
};
