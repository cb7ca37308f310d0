#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "platform/shell.h"

namespace platform {
namespace {

// Owns one reference to a COM interface; releases it when destroyed.
template <typename T>
class ScopedComPtr {
 public:
  ScopedComPtr() = default;
  ~ScopedComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  ScopedComPtr(const ScopedComPtr&) = delete;
  ScopedComPtr& operator=(const ScopedComPtr&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  void** receive() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// The ANSI program text of a path as the UTF-16 the W calls take; false when it
// does not convert.
bool ToWide(std::string_view ansi, std::wstring* wide) {
  wide->clear();
  if (ansi.empty()) return true;
  const int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return false;
  wide->resize(static_cast<size_t>(n));
  return ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide->data(), n) == n;
}

}  // namespace

std::string SystemDirectory() {
  char buffer[300];
  const UINT n = ::GetSystemDirectoryA(buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return {};
  return std::string(buffer, n);
}

bool SpecialFolderPath(SpecialFolder folder, std::string* path, intptr_t owner_window) {
  path->clear();
  LPITEMIDLIST list = nullptr;
  if (::SHGetSpecialFolderLocation(reinterpret_cast<HWND>(owner_window), static_cast<int>(folder), &list) != S_OK)
    return false;
  char buffer[1000];
  buffer[0] = '\0';
  // The buffer must hold MAX_PATH characters; 1000 does.
  const BOOL ok = ::SHGetPathFromIDListA(list, buffer);
  ::CoTaskMemFree(list);
  if (!ok) return false;
  path->assign(buffer);
  return true;
}

bool CreateShellLink(std::string_view target, std::string_view arguments, std::string_view work_dir,
                     std::string_view link_path) {
  // The link object keeps its paths in MAX_PATH buffers and the ANSI file calls
  // take no longer ones: a longer path would be cut, not saved as given.
  if (target.size() >= MAX_PATH || work_dir.size() >= MAX_PATH || link_path.empty()) return false;
  std::wstring wide_link;
  if (!ToWide(link_path, &wide_link) || wide_link.size() >= MAX_PATH) return false;

  // Once per thread is enough; later calls only count up, and COM stays
  // initialised for the rest of the program, as the shell expects.
  ::CoInitialize(nullptr);
  ScopedComPtr<IShellLinkA> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.receive())))
    return false;
  ScopedComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.receive()))) return false;
  const std::string target_z(target), arguments_z(arguments), work_dir_z(work_dir);
  if (FAILED(link->SetPath(target_z.c_str()))) return false;
  if (FAILED(link->SetArguments(arguments_z.c_str()))) return false;
  if (FAILED(link->SetWorkingDirectory(work_dir_z.c_str()))) return false;
  return SUCCEEDED(file->Save(wide_link.c_str(), TRUE));
}

bool RunProgram(std::string_view file, std::string_view params, std::string_view dir, int show_mode) {
  const std::string file_z(file), params_z(params), dir_z(dir);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = nullptr;
  info.lpVerb = nullptr;  // the default action
  info.lpFile = file_z.c_str();
  info.lpParameters = params_z.c_str();
  info.lpDirectory = dir_z.empty() ? nullptr : dir_z.c_str();
  switch (show_mode) {
    case 0: info.nShow = SW_SHOW; break;
    case 1: info.nShow = SW_SHOWMAXIMIZED; break;
    case 2: info.nShow = SW_SHOWMINIMIZED; break;
    case 3: info.nShow = SW_SHOWMINNOACTIVE; break;
    default: info.nShow = SW_HIDE; break;
  }
  if (!::ShellExecuteExA(&info)) return false;
  // Not waited for; the handle is ours to close, or it would stay open for the
  // life of the program.
  if (info.hProcess != nullptr) ::CloseHandle(info.hProcess);
  return true;
}

}  // namespace platform
