/*
 * Builds the debugging texts of the list records from their stored fields, and orders and matches
 * entries of the local search history. Absent strings appear as "(null)", numbers in decimal. For
 * the history, compare looks only at the access time and isEqual only at the word, so a result of
 * 0 from compare does not mean that two entries are equal.
 */
#include "foundation/PlaceTopicListRecords.h"

#include "records/Describe.h"

using nr_describe::text;

std::string NRDataPoiInfo::description() const {
  return "poiId:" + std::to_string(poiId_) + "\nname:" + text(name_) + "\ntype:" + std::to_string(type_) +
         "\ntypeName:" + text(typeName_) + "\naddress:" + text(address_) +
         "\ndistrictCode:" + std::to_string(districtCode_) + "\nlat:" + std::to_string(lat_) +
         "\nlon:" + std::to_string(lon_) + "\ndistance:" + std::to_string(distance_) +
         "\nhotValue:" + std::to_string(hotValue_);
}

// Ends with wallDesc: the picture address, visit count, type, address and hot value are not part
// of the text.
std::string NRDataWall::description() const {
  return "wallId:" + std::to_string(wallId_) + "\nlatitude:" + std::to_string(latitude_) +
         "\nlongitude:" + std::to_string(longitude_) + "\naltitude:" + std::to_string(altitude_) +
         "\nradius:" + std::to_string(radius_) + "\nwidth:" + std::to_string(width_) +
         "\nlength:" + std::to_string(length_) + "\ntopicId:" + std::to_string(topicId_) +
         "\ntopicText:" + text(topicText_) + "\nregionId:" + text(regionId_) +
         "\nmsgCount:" + std::to_string(msgCount_) + "\nwallName:" + text(wallName_) +
         "\nwallDesc:" + text(wallDesc_);
}

std::string NRDataBannerInfo::description() const {
  // The one-byte linkType and clickMode are promoted to int by std::to_string, so a value of 1
  // prints as "1" and not as a control character.
  return "bannerId:" + std::to_string(bannerId_) + "\nlinkType:" + std::to_string(linkType_) +
         "\npicUrl:" + text(picUrl_) + "\nlinkUrl:" + text(linkUrl_) +
         "\nstartTime:" + std::to_string(startTime_) + "\nendTime:" + std::to_string(endTime_) +
         "\nplayTime:" + std::to_string(playTime_) + "\nsecPlayInterTime:" + std::to_string(secPlayInterTime_) +
         "\nshowNum:" + std::to_string(showNum_) + "\nclickMode:" + std::to_string(clickMode_) +
         "\nbannerCodeId:" + std::to_string(bannerCodeId_) + "\nbannerGroupId:" + std::to_string(bannerGroupId_) +
         "\nlbsAcceId:" + std::to_string(lbsAcceId_) + "\nbannerName:" + text(bannerName_);
}

// Uses commas in place of line breaks, which keeps a group on one line unless its name contains a
// break.
std::string NRDataGroupInfo::description() const {
  return "groupId:" + std::to_string(groupId_) + ", groupType:" + std::to_string(groupType_) +
         ", groupName:" + text(groupName_);
}

std::string NRDataKeptRecordInf::description() const {
  return "keyword:" + text(keyword_) + ", updtime:" + std::to_string(updtime_);
}

// Sorts the most recent entry first. The times are compared, not subtracted, because a difference
// turned into an int would lose fractions: 10.5 against 10.2 would come out as 0.
int NRSearchHistoryInfo::compare(const NRSearchHistoryInfo& other) const {
  if (accessTime_ > other.accessTime_) return -1;
  if (accessTime_ < other.accessTime_) return 1;
  return 0;
}

bool NRSearchHistoryInfo::isEqual(const NRSearchHistoryInfo& other) const {
  // Lets an entry without a word equal itself; two separate entries that both lack a word are not
  // equal.
  if (this == &other) return true;
  return word_ && other.word_ && *word_ == *other.word_;
}
