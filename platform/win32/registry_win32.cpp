#include <windows.h>

#include <vector>

#include "platform/registry.h"
#include "platform/win32/scoped_reg_key.h"

namespace platform {
namespace {

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kCurrentUser:
      return HKEY_CURRENT_USER;
    case RegistryRoot::kClassesRoot:
      return HKEY_CLASSES_ROOT;
  }
  return HKEY_LOCAL_MACHINE;
}

// RegOpenKeyExA takes the path without the leading "\" that marks it as absolute.
std::string KeyPath(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  return std::string(key);
}

// Opened for reading only: an ordinary user may read HKEY_LOCAL_MACHINE but not
// open it for writing.
bool OpenForReading(RegistryRoot root, std::string_view key, win32::ScopedRegKey* out) {
  return ::RegOpenKeyExA(RootKey(root), KeyPath(key).c_str(), 0, KEY_READ, out->receive()) == ERROR_SUCCESS;
}

// Deletes `name` below `parent` with every key below it. RegDeleteTree and
// SHDeleteKey are not on every system this program runs on; RegDeleteKeyA
// removes only keys without subkeys, so those go first, deepest first.
bool DeleteKeyTree(HKEY parent, const std::string& name) {
  {
    win32::ScopedRegKey key;
    const LONG rc = ::RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ | KEY_WRITE | DELETE, key.receive());
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    // The names are read before anything is deleted: deleting while enumerating
    // would shift the indexes.
    std::vector<std::string> subkeys;
    for (DWORD index = 0;; ++index) {
      char buffer[256];  // key names have at most 255 characters
      DWORD size = sizeof buffer;
      const LONG e = ::RegEnumKeyExA(key.get(), index, buffer, &size, nullptr, nullptr, nullptr, nullptr);
      if (e == ERROR_NO_MORE_ITEMS) break;
      if (e != ERROR_SUCCESS) return false;
      subkeys.emplace_back(buffer, size);
    }
    for (const std::string& subkey : subkeys)
      if (!DeleteKeyTree(key.get(), subkey)) return false;
  }
  const LONG rc = ::RegDeleteKeyA(parent, name.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool RegistryKeyExists(RegistryRoot root, std::string_view key) {
  win32::ScopedRegKey k;
  return OpenForReading(root, key, &k);
}

bool RegistryReadString(RegistryRoot root, std::string_view key, std::string_view name, std::string* value) {
  value->clear();
  win32::ScopedRegKey k;
  if (!OpenForReading(root, key, &k)) return false;
  const std::string value_name(name);
  DWORD type = 0, size = 0;
  if (::RegQueryValueExA(k.get(), value_name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The value may change between the two calls: retry while it grows.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<char> buffer(size + 1, '\0');
    DWORD got = size;
    const LONG rc =
        ::RegQueryValueExA(k.get(), value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
    if (rc == ERROR_MORE_DATA) {
      size = got;
      continue;
    }
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // A stored string need not end with NUL; it ends at the first NUL if it has one.
    buffer[got < buffer.size() ? got : buffer.size() - 1] = '\0';
    value->assign(buffer.data());
    return true;
  }
  return false;
}

bool RegistryWriteDefault(RegistryRoot root, std::string_view key, std::string_view value) {
  const std::string path = KeyPath(key);
  if (path.empty()) return false;  // never the root key itself
  win32::ScopedRegKey k;
  if (::RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        k.receive(), nullptr) != ERROR_SUCCESS)
    return false;
  const std::string data(value);
  // The stored string includes its terminating NUL.
  return ::RegSetValueExA(k.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

bool RegistryDeleteKey(RegistryRoot root, std::string_view key) {
  std::string path = KeyPath(key);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  if (path.empty()) return false;  // never the whole root
  const size_t cut = path.rfind('\\');
  bool deleted;
  if (cut == std::string::npos) {
    deleted = DeleteKeyTree(RootKey(root), path);
  } else {
    win32::ScopedRegKey parent;
    const LONG rc = ::RegOpenKeyExA(RootKey(root), path.substr(0, cut).c_str(), 0, KEY_READ | KEY_WRITE,
                                    parent.receive());
    if (rc == ERROR_FILE_NOT_FOUND) return true;  // no parent, no key
    deleted = rc == ERROR_SUCCESS && DeleteKeyTree(parent.get(), path.substr(cut + 1));
  }
  return deleted && !RegistryKeyExists(root, path);
}

bool RegistryDeleteValue(RegistryRoot root, std::string_view key, std::string_view name) {
  const std::string path = KeyPath(key);
  if (path.empty()) return false;  // never a value of the root key itself
  win32::ScopedRegKey k;
  const LONG rc = ::RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_SET_VALUE, k.receive());
  if (rc == ERROR_FILE_NOT_FOUND) return true;  // no key, no value
  if (rc != ERROR_SUCCESS) return false;
  const std::string value_name(name);
  // The empty name is the default value, as RegSetValueExA takes it.
  const LONG e = ::RegDeleteValueA(k.get(), value_name.empty() ? nullptr : value_name.c_str());
  return e == ERROR_SUCCESS || e == ERROR_FILE_NOT_FOUND;
}

}  // namespace platform
