// The previous version's data readers over any file: the input's first byte
// picks the old file it stands for (0: "<account>.db" with drafts and recent
// contacts, 1: "<number>/pelto.sqlite" with the oldest drafts, 2:
// "MyAccount.db" with account names), the rest is that file. The migration
// runs against a target that keeps nothing, so only the readers are timed.
// Every run must end, hand over batches of at most the batch size, no more
// drafts and contacts than the row limits allow, and no picture over the
// draft picture limit.
//
// The seed corpus holds files of each layout, made with plain SQLite
// statements as the previous version laid them out.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzSetUp.h"
#include "FuzzSupport.h"
#include "foundation/DraftRecord.h"
#include "foundation/NRConfig.h"
#include "pf/core/Paths.h"
#include "storage/NRDataMigrateManager.h"
#include "storage/NRPersonSimpleInfo.h"
#include "storage/StoreResult.h"
#include "store/DraftPictureFiles.h"

namespace {

constexpr std::size_t kMostDrafts = 2 * 10'000;  // two layouts, each read up to its row limit
constexpr std::size_t kMostContacts = 10'000;

using nrfuzz::fail;

class DiscardingTarget : public NRDataMigrateManager::Target {
 public:
  NROptString storeAccount() override { return std::string("alice"); }
  NRList<std::shared_ptr<NRDraftType>> loadAllDrafts() override { return NRMakeList<std::shared_ptr<NRDraftType>>(); }
  int saveDrafts(const NRDataMigrateManager::Drafts& drafts) override {
    if (drafts.size() > 256) fail("a batch larger than the batch size");
    for (const auto& d : drafts) {
      if (d->image() && d->image()->size() > storage::kMaxDraftPictureBytes) fail("a picture over the limit");
    }
    drafts_ += drafts.size();
    if (drafts_ > kMostDrafts) fail("more drafts than the row limits allow");
    return kNRStoreOk;
  }
  int saveRecentFans(const NRDataMigrateManager::Persons& p) override { return contacts(p); }
  int saveRecentFollowers(const NRDataMigrateManager::Persons& p) override { return contacts(p); }

 private:
  int contacts(const NRDataMigrateManager::Persons& p) {
    if (p.size() > kMostContacts) fail("more contacts than the row limit allows");
    return kNRStoreOk;
  }
  std::size_t drafts_ = 0;
};

struct Setting {
  std::filesystem::path documents;
  std::shared_ptr<NRConfig> config;
};

const Setting& setting() {
  static const Setting s = [] {
    const auto& home = nrfuzz::scratchFolder();
    pf::core::Paths::setHome(home.string());
    Setting made{pf::core::Paths::documents(), nrfuzz::configIn(home, false)};
    NRConfig::setSharedInstance(made.config);
    // Pictures that seed rows name, in the old picture folders.
    for (const auto& [folder, name] : {std::pair{pf::core::Paths::caches() + "/draftImage", "pic1.png"},
                                       std::pair{pf::core::Paths::documents() + "/temppic", "7.png"}}) {
      std::filesystem::create_directories(folder);
      std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << "\x89PNG old picture";
    }
    return made;
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Setting& s = setting();
  const std::uint8_t layout = data[0] % 3;
  const std::filesystem::path file = layout == 0   ? s.documents / "alice.db"
                                     : layout == 1 ? s.documents / "10001" / "pelto.sqlite"
                                                   : s.documents / "MyAccount.db";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

  NRDataMigrateManager manager;
  manager.setTarget(std::make_shared<DiscardingTarget>());
  if (layout == 2) {
    manager.migrateAccountToNewCache();
  } else {
    NRDataMigrateManager::Problems problems;
    manager.migrateDataForAccount("alice", std::string("10001"), problems);
  }
  std::filesystem::remove(file);
  return 0;
}
