/*
 * On Windows paths need no translation: each function returns its input unchanged, and the prefix
 * root is empty.
 */
#include "platform/paths.h"

namespace platform {

std::string PrefixRoot() { return {}; }

std::string HostPath(std::string_view path) { return std::string(path); }

std::string ProgramPathFromHost(std::string_view host_path) { return std::string(host_path); }

std::string DisplayPath(std::string_view path) { return std::string(path); }

}  // namespace platform
