/*
 * Turns the version facts in an OsInfo into a display name, a one-bit family code and yes/no
 * version tests. The main functions work on the OsInfo passed in; the overloads without one pass
 * CurrentOsInfo, which reads the facts once and keeps them. SetOsInfoSource changes where they are
 * read from and drops the kept copy, so the next call reads again.
 */
#include "system/os_info.h"

namespace tess {

namespace {

OsInfoSource* g_source = nullptr;
bool g_cached = false;
OsInfo g_info;

bool IsWorkstation(const OsInfo& os) { return os.product_type == kProductWorkstation; }
bool Has(const OsInfo& os, uint32_t suite) { return (os.suite_mask & suite) != 0; }

struct ProductSuffix {
  uint32_t number;
  const char* text;
};
// Each text brings its own leading space because it is appended to a finished name. Zero is not
// listed, so ProductTypeSuffix gives an empty string for it and the suite bits can supply the
// edition instead.
constexpr ProductSuffix kProductSuffixes[] = {
    {1, " Ultimate"},
    {2, " Home Basic"},
    {3, " Home Premium"},
    {4, " Enterprise"},
    {5, " Home Basic N"},
    {6, " Business"},
    {7, " Server Standard"},
    {8, " Datacenter"},
    {9, " Small Business Server"},
    {10, " Enterprise"},
    {11, " Starter"},
    {12, " Datacenter (core)"},
    {13, " Server Standard (core)"},
    {14, " Enterprise (core)"},
    {15, " Enterprise for Itanium"},
    {16, " Business N"},
    {17, " Web Server"},
    {18, " Cluster Server"},
    {20, " Storage Server Express"},
    {21, " Storage Server Standard"},
    {22, " Storage Server Workgroup"},
    {23, " Storage Server Enterprise"},
    {24, " for Windows Essential Server Solutions"},
    {25, " Small Business Server Premium"},
    {26, " Home Premium N"},
    {27, " Enterprise N"},
    {28, " Ultimate N"},
    {29, " Web Server (core)"},
    {30, " Essential Business Server Management Server"},
    {31, " Essential Business Server Security Server"},
    {32, " Essential Business Server Messaging Server"},
    {33, " Server Foundation"},
    {35, " for Windows Essential Server Solutions (without Hyper-V)"},
    {36, " Server Standard (without Hyper-V)"},
    {37, " Server Datacenter (without Hyper-V)"},
    {38, " Server Enterprise (without Hyper-V)"},
    {39, " Server Datacenter (without Hyper-V) (core)"},
    {40, " Server Standard (without Hyper-V) (core)"},
    {41, " Server Enterprise (without Hyper-V) (core)"},
    {42, " Hyper-V Server"},
    {43, " Storage Server Express (core)"},
    {44, " Storage Server Standard (core)"},
    {45, " Storage Server Workgroup (core)"},
    {46, " Storage Server Enterprise (core)"},
    {47, " Starter N"},
    {48, " Professional"},
    {49, " Professional N"},
    {56, " MultiPoint Server"},
    {57, " MultiPoint Server (core)"},
    {63, " Small Business Server Premium (core)"},
    {64, " Cluster Server (without Hyper-V)"},
};

// The NT-family part of the name after "Windows ".
void AppendNtName(const OsInfo& os, bool details, String& name) {
  const uint32_t major = os.major;
  const uint32_t minor = os.minor;
  if (major == 5) {
    if (minor == 0) {
      name += "2000";
      if (details) {
        if (IsWorkstation(os)) {
          name += " Professional";
        } else if (Has(os, kSuiteEnterprise)) {
          name += " Advanced Server";
        } else if (Has(os, kSuiteDatacenter)) {
          name += " Datacenter Server";
        } else {
          name += " Server";
        }
      }
    } else if (minor == 1) {
      name += "XP";
      if (details) {
        name += Has(os, kSuitePersonal) ? " Home" : " Professional";
        if (Has(os, kSuiteEmbedded)) name += " Embedded";
        if (os.media_center) name += " Media Center";
        if (os.starter) name += " Starter";
        if (os.tablet_pc) name += " Tablet PC";
      }
    } else if (minor == 2 && IsWorkstation(os) && os.is_64bit) {
      // 64-bit XP shares version 5.2 with Server 2003, so this case must come before the general
      // 5.2 one, which would name it a server.
      name += details ? "XP Professional" : "XP";
    } else if (minor == 2) {
      name += Has(os, kSuiteStorageServer) ? "Storage Server 2003" : "Server 2003";
      if (os.server_r2) name += " R2";
      if (details) {
        // Separate tests, so several editions can add up, unlike the else-if chain for 2000, which
        // picks one.
        if (Has(os, kSuiteEnterprise)) name += " Enterprise";
        if (Has(os, kSuiteDatacenter)) name += " Datacenter";
        if (Has(os, kSuiteBlade)) name += " Web";
        if (Has(os, kSuiteComputeServer)) name += " Compute Cluster";
      }
    } else {
      name.AppendFormat("NT 5.%u", minor);
    }
    return;
  }
  if (major == 6) {
    bool server_2008 = false;
    if (minor == 0) {
      if (IsWorkstation(os)) {
        name += "Vista";
        // For a nonzero product_info OsName appends the suffix from the table. The suite bit steps
        // in only at 0, so the edition is not named twice.
        if (details && os.product_info == 0 && Has(os, kSuitePersonal)) name += " Home";
      } else {
        name += "Server 2008";
        server_2008 = true;
      }
    } else if (minor == 1) {
      server_2008 = !IsWorkstation(os);
      name += server_2008 ? "Server 2008 R2" : "7";
    } else if (minor == 2) {
      name += IsWorkstation(os) ? "8" : "Server 2012";
    } else if (minor == 3) {
      name += IsWorkstation(os) ? "8.1" : "Server 2012 R2";
    } else if (minor == 4) {
      name += "10 alpha";
    } else {
      name.AppendFormat("NT 6.%u", minor);
    }
    // The same fallback for servers: product_info 10 gives "Server 2008 R2 Enterprise" through the
    // table, product_info 0 with kSuiteEnterprise gives it here.
    if (server_2008 && details && os.product_info == 0) {
      if (Has(os, kSuiteDatacenter)) name += " Datacenter";
      if (Has(os, kSuiteEnterprise)) name += " Enterprise";
    }
    return;
  }
  if (major == 10) {
    name += "10";
    return;
  }
  name.AppendFormat("NT %u.%u", major, minor);
}

}  // namespace

const char* ProductTypeSuffix(uint32_t product_info) {
  for (const ProductSuffix& entry : kProductSuffixes) {
    if (entry.number == product_info) return entry.text;
  }
  return "";
}

// Builds the name from left to right. A 64-bit 6.1 workstation with product_info 3 and "Service
// Pack 1" gives "Windows 7", then " Home Premium", " x64" and " Service Pack 1". kOsNameNoDetails
// drops the edition and x64, kOsNameNoServicePack the last part.
String OsName(const OsInfo& os, uint32_t options) {
  const bool details = (options & kOsNameNoDetails) == 0;
  String name = "Windows ";
  if (os.platform_id == kPlatformWin9x) {
    if (os.major == 4) {
      // Minor versions are taken as ranges, 0 to 9, 10 to 89 and 90 up; OsFamilyBit cuts at the
      // same points.
      if (os.minor < 10) {
        name += "95";
        if (details && os.build == 1111) name += " OSR2";
      } else if (os.minor < 90) {
        name += "98";
        if (details && os.build == 2222) name += " SE";
      } else {
        name += "ME";
      }
    } else {
      name.AppendFormat("9x %u.%u", os.major, os.minor);
    }
  } else if (os.platform_id == kPlatformNt) {
    AppendNtName(os, details, name);
  } else {
    name.AppendFormat("%u.%u", os.major, os.minor);
  }
  if (details && os.major > 5) name += ProductTypeSuffix(os.product_info);
  if (details && os.is_64bit) name += " x64";
  if (!(options & kOsNameNoServicePack) && !os.service_pack.empty()) {
    // Adds a separator only if the text does not bring one, to avoid a double space.
    if (!os.service_pack.StartsWith(' ')) name += ' ';
    name += os.service_pack;
  }
  name.Trim();
  return name;
}

// Returns exactly one bit, so the result can be tested against a mask of several systems; 1 stands
// for a version not recognised here. Some releases share a bit: Server 2008 and 2008 R2 both give
// 2048, 6.4 and 10 both give 32768.
uint32_t OsFamilyBit(const OsInfo& os) {
  const uint32_t major = os.major;
  const uint32_t minor = os.minor;
  switch (os.platform_id) {
    case kPlatformWin32s:
      return 2;
    case kPlatformWin9x:
      if (major != 4) return 1;
      if (minor < 10) return 4;
      if (minor < 90) return 8;
      return 16;
    case kPlatformNt:
      break;
    default:
      return 1;
  }
  const bool workstation = IsWorkstation(os);
  if (major <= 3) return 32;
  if (major == 4) return minor == 0 ? 64 : 1;
  if (major == 5) {
    if (minor == 0) return 128;
    if (minor == 1) return 256;
    // A 5.2 workstation counts as XP and shares 256 with 5.1; a 5.2 server gets 512.
    if (minor == 2) return workstation ? 256 : 512;
    return 1;
  }
  if (major == 6) {
    if (minor == 0) return workstation ? 1024 : 2048;
    if (minor == 1) return workstation ? 4096 : 2048;
    if (minor == 2 || minor == 3) return workstation ? 8192 : 16384;
    if (minor == 4) return 32768;
    return 1;
  }
  if (major == 10) return 32768;
  return 1;
}

bool IsNtFamily(const OsInfo& os) { return os.platform_id == kPlatformNt; }
bool IsNt2000OrLater(const OsInfo& os) { return IsNtFamily(os) && os.major > 4; }
bool IsVistaOrLater(const OsInfo& os) { return IsNtFamily(os) && os.major > 5; }
bool IsWin9xMajor4(const OsInfo& os) { return os.platform_id == kPlatformWin9x && os.major == 4; }
bool IsWin95Or98(const OsInfo& os) {
  return IsWin9xMajor4(os) && (os.minor == 0 || os.minor == 10);
}
// Version 5.2 passes only for a server, while from 6.0 on workstations pass too.
bool IsServer2003OrLaterNotXp(const OsInfo& os) {
  if (!IsNtFamily(os)) return false;
  return os.major >= 6 || (os.major == 5 && os.minor > 2) ||
         (os.major == 5 && os.minor == 2 && !IsWorkstation(os));
}
bool IsWindows7(const OsInfo& os) {
  return IsNtFamily(os) && os.major == 6 && os.minor == 1 && IsWorkstation(os);
}
bool Is64BitWindows(const OsInfo& os) { return os.is_64bit; }

// Returns a reference to the one shared copy, whose contents change at the first call after
// SetOsInfoSource; copy it to keep the older facts.
const OsInfo& CurrentOsInfo() {
  if (!g_cached) {
    g_info = (g_source ? *g_source : SystemOsInfoSource()).Read();
    g_cached = true;
  }
  return g_info;
}

// Stores the pointer without taking ownership, so the source must stay alive until it is replaced;
// null selects SystemOsInfoSource. Without clearing g_cached, facts already read from the former
// source would stay in use.
void SetOsInfoSource(OsInfoSource* source) {
  g_source = source;
  g_cached = false;
}

// Whichever of these runs first after start or after SetOsInfoSource triggers the read.
String OsName(uint32_t options) { return OsName(CurrentOsInfo(), options); }
uint32_t OsFamilyBit() { return OsFamilyBit(CurrentOsInfo()); }
bool IsNtFamily() { return IsNtFamily(CurrentOsInfo()); }
bool IsNt2000OrLater() { return IsNt2000OrLater(CurrentOsInfo()); }
bool IsVistaOrLater() { return IsVistaOrLater(CurrentOsInfo()); }
bool IsWin9xMajor4() { return IsWin9xMajor4(CurrentOsInfo()); }
bool IsWin95Or98() { return IsWin95Or98(CurrentOsInfo()); }
bool IsServer2003OrLaterNotXp() { return IsServer2003OrLaterNotXp(CurrentOsInfo()); }
bool IsWindows7() { return IsWindows7(CurrentOsInfo()); }
bool Is64BitWindows() { return Is64BitWindows(CurrentOsInfo()); }

}  // namespace tess
