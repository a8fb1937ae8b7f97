/*
 * Plain property holders with no logic of their own; MessageRecordTool reads them to build display
 * records. A short message carries its author as text and its quoted messages as ids, so the
 * accounts and quoted messages reach the tool as separate lists.
 */
#pragma once
// Micro-group records and the minimal records of topic picture albums.

#include "foundation/DataModel.h"

// Held only through shared_ptr here, so declarations are enough; code that reads into them needs
// MessageAttachments.h.
class NRDataGpsInfo;
class NRDataPicInf;
class NRDataVideo;

// A micro-group as listed.
class NRDataWQSmpInf : public pf::core::Object {
  // wqId is the key of NRWQSmpInfDic, which therefore holds one entry per id.
  NR_PROPERTY(std::uint8_t, wqType, WqType)
  NR_PROPERTY(std::int64_t, wqId, WqId)
  NR_PROPERTY(std::int32_t, wqNewMsgNo, WqNewMsgNo)
  NR_PROPERTY(NROptString, wqName, WqName)
  NR_PROPERTY(NROptString, wqIconUrl, WqIconUrl)
};

// A micro-group described in full.
class NRDataWQDtl : public pf::core::Object {
  // Shares several properties with NRDataWQSmpInf but not a base class, so neither converts to the
  // other.
  NR_PROPERTY(std::uint8_t, wqType, WqType)
  NR_PROPERTY(std::int64_t, wqId, WqId)
  NR_PROPERTY(std::int32_t, wqNumber, WqNumber)
  NR_PROPERTY(std::int32_t, wqMsgTotal, WqMsgTotal)
  NR_PROPERTY(std::int32_t, wqCreateTime, WqCreateTime)
  NR_PROPERTY(NROptString, wqName, WqName)
  NR_PROPERTY(NROptString, wqIconUrl, WqIconUrl)
  NR_PROPERTY(NROptString, wqIntro, WqIntro)
  NR_PROPERTY(NROptString, wqPublic, WqPublic)
  NR_PROPERTY(NROptString, wqFounder, WqFounder)
  NR_PROPERTY(NRStringList, wqLabelList, WqLabelList)
  NR_PROPERTY(NRStringList, wqManagerList, WqManagerList)
};

// A topic with its picture list.
class NRDataSmpTopic : public pf::core::Object {
  NR_PROPERTY(std::int64_t, topicId, TopicId)
  NR_PROPERTY(NROptString, text, Text)
  NR_PROPERTY(std::int32_t, totalMessage, TotalMessage)
  NR_PROPERTY(NRList<std::shared_ptr<NRDataPicInf>>, picList, PicList)
};

// A picture message of a topic album.
class NRDataSmpMsg : public pf::core::Object {
  // NRSmpMsgDic keys messages by this id as decimal text: 42 is found under "42". The status and
  // type bytes are unsigned here but signed in NRDataMessage, where 200 would read as -56.
  NR_PROPERTY(std::int64_t, msgId, MsgId)
  NR_PROPERTY(std::int32_t, time, Time)
  NR_PROPERTY(NROptString, author, Author)
  NR_PROPERTY(std::uint8_t, status, Status)
  NR_PROPERTY(std::uint8_t, type, Type)
  NR_PROPERTY(std::uint8_t, contentType, ContentType)
  NR_PROPERTY(std::int32_t, extSource, ExtSource)
  NR_PROPERTY(NROptString, content, Content)
  NR_PROPERTY(std::int32_t, forwards, Forwards)
  NR_PROPERTY(std::int64_t, rootId, RootId)
  NR_PROPERTY(std::int64_t, parentId, ParentId)
  NR_PROPERTY(NRList<std::shared_ptr<NRDataVideo>>, videos, Videos)
  NR_PROPERTY(std::shared_ptr<NRDataGpsInfo>, gpsinfs, Gpsinfs)
  NR_PROPERTY(std::int32_t, subCntType, SubCntType)
  NR_PROPERTY(NRList<std::shared_ptr<NRDataPicInf>>, picUrls, PicUrls)
};

// The author of a topic album's picture message.
class NRDataSmpAcc : public pf::core::Object {
  // isVip is a plain byte, not an NRFlag.
  NR_PROPERTY(NROptString, accId, AccId)
  NR_PROPERTY(NROptString, nickName, NickName)
  NR_PROPERTY(std::uint8_t, isVip, IsVip)
  NR_PROPERTY(NROptString, faceUrl, FaceUrl)
};
