// Linux build, inside the platform layer: writing a whole file so that readers
// see either the old content or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

namespace platform::posix {

// Writes `bytes` to a new file beside `host_path`, flushes it to the disk and
// renames it over `host_path`. On any failure the new file is removed and
// `host_path` is left as it was.
bool ReplaceFileContent(const std::string& host_path, std::string_view bytes);

}  // namespace platform::posix
