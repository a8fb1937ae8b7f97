#pragma once
// The answer parameter types the converter fuzz target picks from with its
// first input byte, and the seed-corpus generator writes values for.

namespace converter_fuzz {

struct Word {
  const char* type;      // answer parameter type
  const char* wireType;  // the value's type name in the container
};

inline constexpr Word kWords[] = {
    {"int", "int32"},
    {"byte", "char"},
    {"bool", "bool"},
    {"int64", "int64"},
    {"string", "string"},
    {"stringlist", "list<string>"},
    {"intlist", "list<int32>"},
    {"buffer", "list<char>"},
    {"map", "map<string,string>"},
    {"msg", "brisel.Msg"},
    {"msglist", "list<brisel.Msg>"},
    {"simpleAccountlist", "list<brisel.SimpleAccount>"},
    {"account", "brisel.Account"},
    {"privateMsglist", "list<brisel.PrivateMsg>"},
    {"privateUserlist", "list<brisel.PrivateUser>"},
    {"topiclist", "list<brisel.Topic>"},
    {"walllist", "list<brisel.Wall>"},
    {"gpsInfolist", "list<brisel.GpsInf>"},
    {"poiInfolist", "list<brisel.PoiInfo>"},
    {"bannerInfolist", "list<brisel.BannerInfo>"},
    {"channellist", "list<brisel.Channel>"},
    {"groupInflist", "list<brisel.GroupInf>"},
    {"keptRecordInflist", "list<brisel.KeptRecordInf>"},
    {"WQSmpInfList", "list<brisel.WQSmpInf>"},
    {"WQDtlList", "list<brisel.WQDtl>"},
    {"SmpTopicList", "list<brisel.SmpTopic>"},
    {"SmpMsgList", "list<brisel.SmpMsg>"},
    {"SmpAccList", "list<brisel.SmpAcc>"},
    {"splashScreenInfolist", "list<brisel.SplashScreenInfo>"},
    {"vylCfgInfolist", "list<brisel.VylCfgInfo>"},
    {"vylStatInfolist", "list<brisel.VylStatInfo>"},
};


}  // namespace converter_fuzz
