// Shell links through the shell's link object. The wide interface takes every engine
// text, including "|" paths in UTF-8.
#include <objidl.h>
#include <shlobj.h>
#include <windows.h>

#include "core/wide_text.h"
#include "system/shell_link.h"

namespace tess {
namespace {

// {00021401-0000-0000-C000-000000000046}
constexpr CLSID kClsidShellLink = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Holds no state of its own; each save creates a link object, fills it and releases it. COM must
// be initialised on the calling thread beforehand.
class ShellLinksWin32 : public ShellLinks {
 public:
  bool SaveLink(const String& link_path, const LinkProperties& p) override {
    ::SetLastError(0);
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
      return false;
    }
    const std::wstring target = ToWideText(p.target);
    link->SetPath(target.c_str());
    // Without an icon of its own the link takes the first icon of the target. The temporary wide
    // text lives until the end of the statement, long enough for the call.
    link->SetIconLocation(p.icon.empty() ? target.c_str() : ToWideText(p.icon).c_str(), 0);
    if (!p.arguments.empty()) link->SetArguments(ToWideText(p.arguments).c_str());
    // Minimised wins when both flags are set; with neither, the link object keeps its default show
    // command.
    if (p.show_flags & kLinkMinimized) {
      link->SetShowCmd(SW_SHOWMINNOACTIVE);
    } else if (p.show_flags & kLinkMaximized) {
      link->SetShowCmd(SW_SHOWMAXIMIZED);
    }
    if (!p.working_folder.empty()) link->SetWorkingDirectory(ToWideText(p.working_folder).c_str());
    bool saved = false;
    // The link object writes itself to disk through its second interface, IPersistFile, which
    // holds a reference of its own and is released separately.
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      const HRESULT result = file->Save(ToWideText(link_path).c_str(), TRUE);
      saved = SUCCEEDED(result);
      // Save reports through its HRESULT and may leave the last error at the zero set on entry.
      // The HRESULT then takes its place, so the caller finds a reason; an error already set is
      // kept.
      if (!saved && ::GetLastError() == 0) ::SetLastError(static_cast<DWORD>(result));
      file->Release();
    }
    link->Release();
    return saved;
  }

  bool WriteProfileString(const String& file, const String& section, const String& key,
                          const String& value) override {
    return WritePrivateProfileStringW(ToWideText(section).c_str(), ToWideText(key).c_str(),
                                      ToWideText(value).c_str(), ToWideText(file).c_str()) != 0;
  }
};

}  // namespace

ShellLinks& SystemShellLinks() {
  static ShellLinksWin32 links;
  return links;
}

}  // namespace tess

namespace tess {

void NotifyAssociationsChanged() {
  // This event concerns no single item, so both item pointers are null.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace tess
