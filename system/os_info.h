// OS identification: one cached description of the running Windows.
//
// `OsInfo` holds the version record, the product type and the 64-bit flag, read once per
// process from an `OsInfoSource` (the system on Windows; tests install their own source
// to play any Windows version). The naming, the family bit and the predicates are pure
// functions of an OsInfo, so every Windows version can be checked on any machine.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

enum OsPlatform : uint32_t { kPlatformWin32s = 0, kPlatformWin9x = 1, kPlatformNt = 2 };

// Suite-mask bits used for naming.
enum OsSuite : uint32_t {
  kSuiteEnterprise = 0x2,
  kSuiteEmbedded = 0x40,
  kSuiteDatacenter = 0x80,
  kSuitePersonal = 0x200,
  kSuiteBlade = 0x400,
  kSuiteStorageServer = 0x2000,
  kSuiteComputeServer = 0x4000,
};

// The version record's product type (wProductType).
constexpr uint8_t kProductWorkstation = 1;

struct OsInfo {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platform_id = 0;
  String service_pack;  // "Service Pack 1"; empty when none
  // Extended record; stay 0 when only the basic record could be read.
  uint16_t service_pack_major = 0;
  uint16_t service_pack_minor = 0;
  uint16_t suite_mask = 0;
  uint8_t product_type = 0;  // 1 = workstation
  // GetProductInfo's edition number (major above 5 only); 0 when unknown.
  uint32_t product_info = 0;
  bool is_64bit = false;
  // GetSystemMetrics facts used in names.
  bool media_center = false;
  bool starter = false;
  bool tablet_pc = false;
  bool server_r2 = false;
};

class OsInfoSource {
 public:
  virtual ~OsInfoSource() = default;
  virtual OsInfo Read() = 0;
};

// The system's source: GetVersionExA (extended record, else the basic one),
// GetProductInfo and GetNativeSystemInfo looked up at run time, GetSystemMetrics. On the
// host build it describes a fixed 64-bit Windows 10 so that portable code has facts.
OsInfoSource& SystemOsInfoSource();

// The cached description, read from the installed source on first use.
const OsInfo& CurrentOsInfo();
// Installs another source (null: the system's) and forgets the cached description.
void SetOsInfoSource(OsInfoSource* source);

// OsName options.
enum OsNameOptions : uint32_t {
  kOsNameNoServicePack = 0x1,
  kOsNameNoDetails = 0x2,
};
String OsName(const OsInfo& os, uint32_t options = 0);
String OsName(uint32_t options = 0);  // of CurrentOsInfo()

// One bit per Windows family (1 for anything not listed): 2 Win32s, 4 95, 8 98, 16 ME,
// 32 NT 3.x, 64 NT 4, 128 2000, 256 XP, 512 Server 2003, 1024 Vista, 2048 Server
// 2008/2008 R2, 4096 7, 8192 8/8.1, 16384 Server 2012/2012 R2, 32768 6.4 and 10.
uint32_t OsFamilyBit(const OsInfo& os);
uint32_t OsFamilyBit();

bool IsNtFamily(const OsInfo& os);
bool IsNt2000OrLater(const OsInfo& os);
bool IsVistaOrLater(const OsInfo& os);
bool IsWin9xMajor4(const OsInfo& os);
bool IsWin95Or98(const OsInfo& os);
bool IsServer2003OrLaterNotXp(const OsInfo& os);
bool IsWindows7(const OsInfo& os);
bool Is64BitWindows(const OsInfo& os);
bool IsNtFamily();
bool IsNt2000OrLater();
bool IsVistaOrLater();
bool IsWin9xMajor4();
bool IsWin95Or98();
bool IsServer2003OrLaterNotXp();
bool IsWindows7();
bool Is64BitWindows();

// The product-type suffix (" Professional" for 48); empty for unknown numbers.
const char* ProductTypeSuffix(uint32_t product_info);

// File-system redirection of the 32-bit process on 64-bit Windows. The functions are
// looked up at run time; false when they are missing or fail (always on 32-bit Windows
// and on the host). Disable stores the value that Revert needs.
bool DisableFsRedirection(void** old_value);
bool RevertFsRedirection(void* old_value);

}  // namespace tess
