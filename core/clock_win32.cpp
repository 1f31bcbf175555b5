#include <windows.h>

#include "core/date_time.h"

namespace tess {
namespace {

DateTime FromSystemTime(const SYSTEMTIME& t) {
  return DateTime::Make(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

}  // namespace

DateTime LocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return FromSystemTime(t);
}

DateTime UtcNow() {
  SYSTEMTIME t;
  GetSystemTime(&t);
  return FromSystemTime(t);
}

int32_t LocalUtcOffsetMinutes() {
  // The bias is UTC minus local time, in minutes, plus the bias of the season in force.
  TIME_ZONE_INFORMATION zone;
  DWORD mode = GetTimeZoneInformation(&zone);
  LONG bias = zone.Bias;
  if (mode == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (mode == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  if (mode == TIME_ZONE_ID_INVALID) bias = 0;
  return static_cast<int32_t>(-bias);
}

}  // namespace tess
