#pragma once
// NRDataMigrateManager: what the client takes over from the previous version
// of the application. So far: the previous version's default account number
// and each old account's stored password digest, which the login manager
// signs in with.
//
// The previous version kept its accounts in the user defaults: "kUserList"
// (account number text -> password digest data, of which the first 16 bytes
// count), or, without it, "kUinList" (account numbers) with each digest in
// the keychain (the secret store here, service "com.Jolo.iOS.Pelto", account
// the number in decimal), and "kDefaultUin" (the number last used). The
// settings store's defaults and secret store are used.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/DataModel.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

class NRDataMigrateManager : public pf::core::Object {
 public:
  // The shared manager, created on first use.
  static std::shared_ptr<NRDataMigrateManager> shareInstance();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next shareInstance create a new one.
  static std::shared_ptr<NRDataMigrateManager> setSharedInstance(std::shared_ptr<NRDataMigrateManager> manager);

  NRDataMigrateManager();
  ~NRDataMigrateManager() override;

  // "kDefaultUin" as unsigned 32-bit decimal text; "0" when none was kept.
  std::string getUinFromOldVersion();
  // The old account's digest as 32 upper-case hexadecimal digits (missing
  // bytes of a shorter value count as zero, a longer value is cut to 16
  // bytes); nothing when the number is not among the old accounts.
  NROptString getMd5PasswordForUin(const NROptString& uin);

 private:
  // Loads the old account dictionary on first need.
  const pf::core::Dictionary& oldUserDict();

  std::mutex mutex_;
  std::optional<pf::core::Dictionary> oldUserDict_;
};
