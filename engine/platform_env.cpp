// The shell and registry half of the program's Env: kept apart so that a
// program that never installs links only the file half.
#include "engine/env.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace engine {

// Each method forwards its arguments unchanged to the platform function for the same task and
// returns that function's success flag.
bool PlatformEnv::RegistryKeyExists(platform::RegistryRoot root, std::string_view key) {
  return platform::RegistryKeyExists(root, key);
}

bool PlatformEnv::RegistryReadDefault(platform::RegistryRoot root, std::string_view key, std::string* value) {
  return platform::RegistryReadString(root, key, "", value);
}

bool PlatformEnv::CreateShellLink(std::string_view target, std::string_view arguments, std::string_view work_dir,
                                  std::string_view link_path) {
  return platform::CreateShellLink(target, arguments, work_dir, link_path);
}

// show_mode is passed through as given; its meaning is left to platform::RunProgram.
bool PlatformEnv::RunProgram(std::string_view file, std::string_view params, std::string_view dir, int show_mode) {
  return platform::RunProgram(file, params, dir, show_mode);
}

bool PlatformEnv::RegistryWriteDefault(platform::RegistryRoot root, std::string_view key, std::string_view value) {
  return platform::RegistryWriteDefault(root, key, value);
}

bool PlatformEnv::RegistryDeleteKey(platform::RegistryRoot root, std::string_view key) {
  return platform::RegistryDeleteKey(root, key);
}

// Journal roll-back calls this when the key had no default value before, so the value is deleted
// rather than written empty. RegistryWriteDefault serves the case of an old value, and
// RegistryDeleteKey undoes a created key.
bool PlatformEnv::RegistryDeleteDefault(platform::RegistryRoot root, std::string_view key) {
  return platform::RegistryDeleteValue(root, key, "");
}

}  // namespace engine
