// Test support: a shortcut file read back, the fields a person sees in its
// properties. The Windows build reads it with the shell's own link object.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#endif

namespace kvtest {

struct LinkFields {
  std::string target;
  std::string arguments;
  std::string work_dir;
};

#ifdef _WIN32
// False when the shell cannot load the file.
inline bool ReadLinkWithShell(const std::string& link_path, LinkFields* out) {
  ::CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
    return false;
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  if (ok) {
    const std::wstring wide(link_path.begin(), link_path.end());  // ASCII paths in the tests
    char buffer[1024];
    ok = SUCCEEDED(file->Load(wide.c_str(), STGM_READ)) &&
         SUCCEEDED(link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH));
    if (ok) out->target = buffer;
    ok = ok && SUCCEEDED(link->GetArguments(buffer, sizeof buffer));
    if (ok) out->arguments = buffer;
    ok = ok && SUCCEEDED(link->GetWorkingDirectory(buffer, sizeof buffer));
    if (ok) out->work_dir = buffer;
    file->Release();
  }
  link->Release();
  return ok;
}
#endif

}  // namespace kvtest
