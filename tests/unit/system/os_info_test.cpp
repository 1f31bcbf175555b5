// Naming, family bits and predicates for the Windows versions the engine knows, from
// version records as the system would report them.
#include "system/os_info.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// Builds a record of the NT platform. The defaults describe a 32-bit system with no edition
// number, service pack or suite flags. Build number and the media center, tablet and R2 flags are
// not parameters, so a test that needs them sets them on the result.
OsInfo Nt(uint32_t major, uint32_t minor, uint8_t product_type, uint32_t product_info = 0,
          bool x64 = false, const char* sp = "", uint16_t suite = 0) {
  OsInfo os;
  os.platform_id = kPlatformNt;
  os.major = major;
  os.minor = minor;
  os.product_type = product_type;
  os.product_info = product_info;
  os.is_64bit = x64;
  os.service_pack = sp;
  os.suite_mask = suite;
  return os;
}

// Builds a Windows 9x record. The major version comes last with default 4 because 95, 98 and ME
// share it; the minor version tells them apart, and the build separates releases such as 98 (1998)
// from 98 SE (2222).
OsInfo Nine(uint32_t minor, uint32_t build, uint32_t major = 4) {
  OsInfo os;
  os.platform_id = kPlatformWin9x;
  os.major = major;
  os.minor = minor;
  os.build = build;
  return os;
}

constexpr uint8_t kWs = kProductWorkstation;
// Product type of the server rows. The basic_only record passes 0 instead and is named as a server
// too, so the naming depends on whether the type is the workstation one.
constexpr uint8_t kServer = 3;

// One version record with the results of three calls on it. The family is a single bit, so callers
// can test it against a mask: Windows 7 is 4096, and versions with no family of their own, such as
// NT 5.3 or 6.5, get 1.
struct NameCase {
  const char* label;
  OsInfo os;
  const char* full;        // options 0
  const char* no_details;  // options 2
  uint32_t family;
};

// Version numbers alone do not settle a name. Version 5.2 is XP x64 with family 256 on a
// workstation but Server 2003 with family 512 on a server, while both kinds of Windows 2000 share
// 128. An edition number without a known suffix, such as 0x30000, leaves the plain name. Suite
// flags supply the edition words when there is no edition number, as for "Server 2008 by suite".
TEST(OsNameTest, NamesAndFamilyBitsAcrossVersions) {
  // Sets all the XP extras together, so the row also fixes their order: Professional, Embedded,
  // Media Center, Tablet PC and then the service pack.
  OsInfo xp_tablet = Nt(5, 1, kWs, 0, false, "Service Pack 3", kSuiteEmbedded);
  xp_tablet.media_center = true;
  xp_tablet.tablet_pc = true;
  // R2 shares version 5.2 with plain Server 2003, so the name needs the separate flag. It belongs
  // to the product name and stays when details are left out, unlike the suite words Enterprise and
  // Web.
  OsInfo server2003_r2 = Nt(5, 2, kServer, 0, false, "", kSuiteEnterprise | kSuiteBlade);
  server2003_r2.server_r2 = true;
  OsInfo basic_only = Nt(6, 1, 0, 0, false, "Service Pack 1");  // extended query failed
  // Filled by hand because neither helper sets this platform. The name is made from the version
  // numbers, giving "Windows 3.11".
  OsInfo win32s;
  win32s.platform_id = kPlatformWin32s;
  win32s.major = 3;
  win32s.minor = 11;
  const NameCase cases[] = {
      {"7 Pro x64 SP1", Nt(6, 1, kWs, 48, true, "Service Pack 1"),
       "Windows 7 Professional x64 Service Pack 1", "Windows 7 Service Pack 1", 4096},
      {"10 Pro x64", Nt(10, 0, kWs, 48, true), "Windows 10 Professional x64", "Windows 10", 32768},
      {"10 Enterprise N 32-bit", Nt(10, 0, kWs, 27), "Windows 10 Enterprise N", "Windows 10",
       32768},
      {"10 unknown edition", Nt(10, 0, kWs, 0x30000), "Windows 10", "Windows 10", 32768},
      {"8.1 core", Nt(6, 3, kWs, 101), "Windows 8.1", "Windows 8.1", 8192},
      {"8", Nt(6, 2, kWs, 4, true), "Windows 8 Enterprise x64", "Windows 8", 8192},
      {"Server 2012 R2", Nt(6, 3, kServer, 7, true), "Windows Server 2012 R2 Server Standard x64",
       "Windows Server 2012 R2", 16384},
      {"Server 2012", Nt(6, 2, kServer, 8, true), "Windows Server 2012 Datacenter x64",
       "Windows Server 2012", 16384},
      {"6.4 preview", Nt(6, 4, kWs), "Windows 10 alpha", "Windows 10 alpha", 32768},
      {"6.5", Nt(6, 5, kWs), "Windows NT 6.5", "Windows NT 6.5", 1},
      {"Vista Home Basic SP2", Nt(6, 0, kWs, 2, false, "Service Pack 2"),
       "Windows Vista Home Basic Service Pack 2", "Windows Vista Service Pack 2", 1024},
      {"Vista home by suite", Nt(6, 0, kWs, 0, false, "", kSuitePersonal), "Windows Vista Home",
       "Windows Vista", 1024},
      {"Server 2008 by suite", Nt(6, 0, kServer, 0, false, "", kSuiteDatacenter | kSuiteEnterprise),
       "Windows Server 2008 Datacenter Enterprise", "Windows Server 2008", 2048},
      {"Server 2008 R2 edition", Nt(6, 1, kServer, 10, true, "", kSuiteEnterprise),
       "Windows Server 2008 R2 Enterprise x64", "Windows Server 2008 R2", 2048},
      {"XP Home", Nt(5, 1, kWs, 0, false, "Service Pack 2", kSuitePersonal),
       "Windows XP Home Service Pack 2", "Windows XP Service Pack 2", 256},
      {"XP Pro extras", xp_tablet,
       "Windows XP Professional Embedded Media Center Tablet PC Service Pack 3",
       "Windows XP Service Pack 3", 256},
      {"XP x64", Nt(5, 2, kWs, 0, true, "Service Pack 2"),
       "Windows XP Professional x64 Service Pack 2", "Windows XP Service Pack 2", 256},
      {"Server 2003 R2", server2003_r2, "Windows Server 2003 R2 Enterprise Web",
       "Windows Server 2003 R2", 512},
      {"Storage Server 2003", Nt(5, 2, kServer, 0, false, "", kSuiteStorageServer),
       "Windows Storage Server 2003", "Windows Storage Server 2003", 512},
      {"2000 Pro", Nt(5, 0, kWs, 0, false, "Service Pack 4"),
       "Windows 2000 Professional Service Pack 4", "Windows 2000 Service Pack 4", 128},
      {"2000 Advanced Server", Nt(5, 0, kServer, 0, false, "", kSuiteEnterprise),
       "Windows 2000 Advanced Server", "Windows 2000", 128},
      {"2000 Datacenter", Nt(5, 0, kServer, 0, false, "", kSuiteDatacenter),
       "Windows 2000 Datacenter Server", "Windows 2000", 128},
      {"2000 Server", Nt(5, 0, kServer), "Windows 2000 Server", "Windows 2000", 128},
      {"NT 5.3", Nt(5, 3, kWs), "Windows NT 5.3", "Windows NT 5.3", 1},
      {"NT 4", Nt(4, 0, kWs, 0, false, "Service Pack 6"), "Windows NT 4.0 Service Pack 6",
       "Windows NT 4.0 Service Pack 6", 64},
      {"NT 3.51", Nt(3, 51, kWs), "Windows NT 3.51", "Windows NT 3.51", 32},
      {"NT 11", Nt(11, 0, kWs), "Windows NT 11.0", "Windows NT 11.0", 1},
      {"basic record only", basic_only, "Windows Server 2008 R2 Service Pack 1",
       "Windows Server 2008 R2 Service Pack 1", 2048},
      {"95", Nine(0, 950), "Windows 95", "Windows 95", 4},
      {"95 OSR2", Nine(0, 1111), "Windows 95 OSR2", "Windows 95", 4},
      {"98", Nine(10, 1998), "Windows 98", "Windows 98", 8},
      {"98 SE", Nine(10, 2222), "Windows 98 SE", "Windows 98", 8},
      {"ME", Nine(90, 3000), "Windows ME", "Windows ME", 16},
      {"9x 5.0", Nine(0, 1, 5), "Windows 9x 5.0", "Windows 9x 5.0", 1},
      {"Win32s", win32s, "Windows 3.11", "Windows 3.11", 2},
  };
  // Leaving out details drops the edition, suite words, "x64" and release suffixes such as OSR2,
  // but keeps the service pack.
  for (const auto& c : cases) {
    // Adds the row's label to each failure below, as the record itself is not printed.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(OsName(c.os, 0), c.full);
    EXPECT_EQ(OsName(c.os, kOsNameNoDetails), c.no_details);
    EXPECT_EQ(OsFamilyBit(c.os), c.family);
  }
}

TEST(OsNameTest, ServicePackOptionAndSpacing) {
  // Carries an edition, a 64-bit flag and a service pack, so each option has something to remove.
  const OsInfo os = Nt(6, 1, kWs, 48, true, "Service Pack 1");
  EXPECT_EQ(OsName(os, kOsNameNoServicePack), "Windows 7 Professional x64");
  // The options are bits and combine: together they leave just the product name.
  EXPECT_EQ(OsName(os, kOsNameNoServicePack | kOsNameNoDetails), "Windows 7");
  // A service-pack text that brings its own space (or blanks) gets no second one.
  EXPECT_EQ(OsName(Nt(6, 1, kWs, 0, false, " SP1 \r\n"), 0), "Windows 7 SP1");
}

TEST(OsNameTest, EveryListedProductTypeHasItsSuffix) {
  // A suffix brings its own leading space, so it can be appended to a name directly.
  EXPECT_STREQ(ProductTypeSuffix(1), " Ultimate");
  EXPECT_STREQ(ProductTypeSuffix(35), " for Windows Essential Server Solutions (without Hyper-V)");
  EXPECT_STREQ(ProductTypeSuffix(64), " Cluster Server (without Hyper-V)");
  int known = 0;
  // An unlisted number must give an empty text and not null, because the first character is read
  // for each number. The comparison adds 1 for a suffix and 0 for none.
  for (uint32_t n = 0; n < 200; ++n) known += ProductTypeSuffix(n)[0] != '\0';
  // Adding or removing a product type below 200 changes this total and must be matched here.
  EXPECT_EQ(known, 51);
  // The total alone would not notice an entry that moved to a wrong number; these gaps must stay
  // empty.
  for (uint32_t gap : {0u, 19u, 34u, 50u, 55u, 58u, 62u, 65u})
    EXPECT_STREQ(ProductTypeSuffix(gap), "");
}

// The rows sit on both sides of each predicate's limit. ME has major version 4 but is neither 95
// nor 98. XP x64 has the version of Server 2003 yet fails that predicate because it is a
// workstation, while Vista and later pass it on either product type. The Windows 7 test needs a
// workstation, so 2008 R2 fails it with the same 6.1.
TEST(OsPredicatesTest, Table) {
  struct Case {
    const char* label;
    OsInfo os;
    // The rows give their flags by position in this order, so a new predicate must be added at the
    // same place in each row.
    bool nt, nt2000, vista, nine4, nine598, server2003, win7;
  };
  const Case cases[] = {
      {"95", Nine(0, 950), false, false, false, true, true, false, false},
      {"98", Nine(10, 1998), false, false, false, true, true, false, false},
      {"ME", Nine(90, 3000), false, false, false, true, false, false, false},
      {"NT4", Nt(4, 0, kWs), true, false, false, false, false, false, false},
      {"2000", Nt(5, 0, kWs), true, true, false, false, false, false, false},
      {"XP", Nt(5, 1, kWs), true, true, false, false, false, false, false},
      {"XP x64", Nt(5, 2, kWs, 0, true), true, true, false, false, false, false, false},
      {"Server 2003", Nt(5, 2, kServer), true, true, false, false, false, true, false},
      {"Vista", Nt(6, 0, kWs), true, true, true, false, false, true, false},
      {"7", Nt(6, 1, kWs), true, true, true, false, false, true, true},
      {"2008 R2", Nt(6, 1, kServer), true, true, true, false, false, true, false},
      {"10", Nt(10, 0, kWs), true, true, true, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IsNtFamily(c.os), c.nt);
    EXPECT_EQ(IsNt2000OrLater(c.os), c.nt2000);
    EXPECT_EQ(IsVistaOrLater(c.os), c.vista);
    EXPECT_EQ(IsWin9xMajor4(c.os), c.nine4);
    EXPECT_EQ(IsWin95Or98(c.os), c.nine598);
    EXPECT_EQ(IsServer2003OrLaterNotXp(c.os), c.server2003);
    EXPECT_EQ(IsWindows7(c.os), c.win7);
  }
}

// Supplies one unchanging record and counts how often it is asked for, which makes caching visible
// from outside.
class FixedSource : public OsInfoSource {
 public:
  explicit FixedSource(OsInfo os) : os_(std::move(os)) {}
  OsInfo Read() override {
    ++reads;
    return os_;
  }
  int reads = 0;

 private:
  OsInfo os_;
};

// The record is read on first use after a source is installed and then reused. Two sources with
// different answers show both halves: queries do not read again, and a new source replaces what
// was cached.
TEST(OsInfoCacheTest, ReadOnceFromTheInstalledSource) {
  FixedSource seven(Nt(6, 1, kWs, 48, false));
  // The source is passed by address, so it must stay alive for as long as it is installed.
  SetOsInfoSource(&seven);
  EXPECT_EQ(OsName(), "Windows 7 Professional");
  EXPECT_TRUE(IsWindows7());
  EXPECT_FALSE(Is64BitWindows());
  EXPECT_EQ(OsFamilyBit(), 4096u);
  // Four queries have run by now, and all were answered from a single read.
  EXPECT_EQ(seven.reads, 1);
  FixedSource ten(Nt(10, 0, kWs, 48, true));
  // Installing a source must also drop the cached record; otherwise the family would still be 4096
  // instead of 32768.
  SetOsInfoSource(&ten);
  EXPECT_TRUE(Is64BitWindows());
  EXPECT_EQ(OsFamilyBit(), 32768u);
  // Both sources are locals, so the pointer is taken back before they are destroyed and later
  // tests cannot reach them. EXPECT checks do not leave the function, so a failed one above still
  // gets here.
  SetOsInfoSource(nullptr);
}

}  // namespace
}  // namespace tess
