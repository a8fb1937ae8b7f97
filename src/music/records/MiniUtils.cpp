/*
 * Names the device model, with a fallback when it is empty, and splits times into local calendar
 * fields.
 */
#include "music/MiniUtils.h"

#include <cmath>
#include <ctime>

#include "pf/core/Clock.h"
#include "pf/core/Device.h"

std::string MiniUtils::modelName() {
  std::string model = pf::core::Device::model();
  return model.empty() ? std::string("iPhone") : model;
}

MiniDayTime MiniUtils::dayTimeFor(double secondsSince1970) {
  // Rounded down, as a plain cast would turn -0.5 into 0 instead of -1.
  std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm local{};
  MiniDayTime out;
  if (!localtime_r(&t, &local)) return out;
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  return out;
}

MiniDayTime MiniUtils::getCurrentTime() { return dayTimeFor(pf::core::now().secondsSince1970); }
