#pragma once
// The crash-report engine (log type 3): finds the newest crash report in the
// temporary folder, parses it into a report record, uploads it and deletes
// it once the server has accepted it.

#include <optional>
#include <string>

#include "foundation/DataModel.h"
#include "settings_diagnostics/NRLogEngineBase.h"

// The information-list key holding the build identifier sent as `uuid`, and
// the build GUID used (with "-" and the bundle version) when it is missing.
inline constexpr const char* kNRBuildIdentifierKey = "NRBuildIdentifier";
inline constexpr const char* kNRFallbackBuildGUID = "7E3A9C41-5B2D-4F08-9A6E-1C3D5B7F9E20";

class NRCrashLogEngine : public NRLogEngineBase {
 public:
  bool isNeedUploadLog() override;
  std::shared_ptr<NRDataVylStatInfo> getUploadBuffer() override;
  std::optional<std::string> getSaveFilePath() override;
  void vylStatReportNotification(const pf::core::Notification& notification) override;

  // The report record of a report's bytes.
  static std::shared_ptr<NRDataVylStatInfo> analysisCrashLog(const NROptBytes& bytes);

  const std::optional<std::string>& fileName() const { return fileName_; }

 private:
  std::optional<std::string> fileName_;
};
