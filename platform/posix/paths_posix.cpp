#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"
#include "platform/posix/host_names.h"

namespace platform {
namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

std::string Join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  return base.back() == '/' ? base + name : base + '/' + name;
}

// Folder listings for the case-insensitive lookup, keyed by host folder and
// checked against the folder's change time on every use. Without it, creating
// n new files in one folder would list that folder n times. What the platform
// creates itself is added in place (NoteCreated), so the cached listing stays
// valid across our own writes.
struct Listing {
  struct timespec mtime;
  ino_t ino;
  std::unordered_map<std::string, std::string> names;  // lower case (1251) -> name
};

std::mutex g_listing_mutex;
std::unordered_map<std::string, Listing> g_listings;

bool SameStamp(const struct stat& st, const Listing& l) {
  return st.st_ino == l.ino && st.st_mtim.tv_sec == l.mtime.tv_sec && st.st_mtim.tv_nsec == l.mtime.tv_nsec;
}

std::string Key(const std::string& name) { return LowerCp1251(Utf8ToCp1251(name)); }

// The existing entry of folder `base` whose name equals `name` without regard
// to case, or "". `*is_folder` (when given) tells whether `base` is a folder.
std::string FindInFolder(const std::string& base, const std::string& name, bool* is_folder = nullptr) {
  static const std::string kCurrent = ".";
  const std::string& dir_path = base.empty() ? kCurrent : base;
  struct stat st;
  const bool folder = ::stat(dir_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (is_folder != nullptr) *is_folder = folder;
  if (!folder) return {};
  std::lock_guard<std::mutex> lock(g_listing_mutex);
  auto it = g_listings.find(dir_path);
  if (it == g_listings.end() || !SameStamp(st, it->second)) {
    DIR* dir = ::opendir(dir_path.c_str());
    if (dir == nullptr) return {};
    if (g_listings.size() >= 256) g_listings.clear();
    Listing listing{st.st_mtim, st.st_ino, {}};
    while (const dirent* e = ::readdir(dir)) listing.names.emplace(Key(e->d_name), e->d_name);
    ::closedir(dir);
    it = g_listings.insert_or_assign(dir_path, std::move(listing)).first;
  }
  const auto found = it->second.names.find(Key(name));
  return found == it->second.names.end() ? std::string() : found->second;
}

// True when the listing of host folder `dir` is kept (it may be out of date).
bool HasListing(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_listing_mutex);
  return g_listings.count(dir) != 0;
}

std::string DriveRoot(char letter) {
  const char lower = static_cast<char>(letter | 0x20);
  const std::string prefix = PrefixRoot();
  std::string dosdev = prefix + "/dosdevices/" + lower + ":";
  if (Exists(dosdev)) return dosdev;
  if (lower == 'c') return prefix + "/drive_c";
  if (lower == 'z') return "/";
  return dosdev;
}

}  // namespace

std::string PrefixRoot() {
  if (const char* root = std::getenv("KVSETUP_ROOT"); root != nullptr && *root) return root;
  if (const char* wine = std::getenv("WINEPREFIX"); wine != nullptr && *wine) return wine;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine";
}

std::string HostPath(std::string_view path) {
  struct stat st;
  posix::Found found;
  return posix::HostPathFound(path, &st, &found);
}

namespace {

using posix::Found;

// Performance-critical: every file operation of the Linux build looks its
// path up here. The path is converted once and joined in one string; the
// components are kept as offsets into it, so that a leading part is a
// prefix of the result rather than a string built again.
std::string Lookup(std::string_view path, struct stat* st, Found* found, bool for_creation) {
  *found = Found::kUnknown;
  // An ASCII path is its own UTF-8.
  std::string converted;
  std::string_view p = path;
  if (std::any_of(path.begin(), path.end(), [](char ch) { return (ch & 0x80) != 0; })) {
    converted = Cp1251ToUtf8(path);
    p = converted;
  }
  auto is_separator = [](char ch) { return ch == '/' || ch == '\\'; };
  std::string out;
  size_t pos = 0;
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    out = DriveRoot(p[0]);
    pos = 2;
  } else if (!p.empty() && is_separator(p[0])) {
    out = "/";
    pos = 1;
  }
  const size_t base_size = out.size();
  // The components, as [begin, end) in `out` (the path as given), in order.
  struct Span {
    size_t begin, end;
  };
  std::vector<Span> names;
  names.reserve(16);
  out.reserve(out.size() + p.size() + 1);
  while (pos < p.size()) {
    size_t next = pos;
    while (next < p.size() && !is_separator(p[next])) ++next;
    if (next > pos) {
      if (!out.empty() && out.back() != '/') out += '/';
      names.push_back({out.size(), out.size() + (next - pos)});
      out.append(p, pos, next - pos);
    }
    pos = next + 1;
  }
  if (out.empty()) return ".";
  if (names.empty()) return out;
  auto name_at = [&](size_t i) { return std::string_view(out).substr(names[i].begin, names[i].end - names[i].begin); };
  // The leading part of the path as given that holds the first `count`
  // components (the base when `count` is 0).
  auto leading = [&](size_t count) {
    if (count == 0) return out.substr(0, base_size);
    return out.substr(0, names[count - 1].end);
  };
  const std::string_view last = name_at(names.size() - 1);
  const bool has_parent = names.size() >= 2 && last != "." && last != "..";
  // A name about to be created exclusively: when it exists exactly as given
  // the creation fails all the same, so a kept listing of the parent answers
  // alone, without a look at the path first.
  bool parent_looked_at = false;
  if (for_creation && has_parent) {
    const std::string parent = leading(names.size() - 1);
    if (HasListing(parent)) {
      bool parent_is_folder = false;
      const std::string match = FindInFolder(parent, std::string(last), &parent_is_folder);
      if (parent_is_folder) {
        if (!match.empty()) return Join(parent, match);
        *found = Found::kNo;
        return out;
      }
      // Not a folder as given: then neither is the path there.
      parent_looked_at = true;
    }
  }
  if (!parent_looked_at) {
    // The path as given, when it exists, is the answer (one call).
    if (::lstat(out.c_str(), st) == 0) {
      *found = Found::kYes;
      return out;
    }
    // Usually the parent folder exists as given (a file about to be made in
    // it): its listing answers, and the look at the folder is the listing's.
    if (has_parent) {
      const std::string parent = leading(names.size() - 1);
      bool parent_is_folder = false;
      const std::string match = FindInFolder(parent, std::string(last), &parent_is_folder);
      if (parent_is_folder) {
        if (match.empty()) {
          *found = Found::kNo;
          return out;
        }
        return Join(parent, match);
      }
    }
  }
  // Otherwise walk the components so that existing ones are matched without
  // regard to case, starting behind the longest leading part that exists as
  // given; once one does not exist at all, the rest is taken as given.
  size_t known = names.size() - 1;
  std::string result;
  for (;; --known) {
    result = leading(known);
    if (known == 0 || Exists(result)) break;
  }
  bool missing = false;
  for (size_t i = known; i < names.size(); ++i) {
    const std::string name(name_at(i));
    const std::string exact = Join(result, name);
    // The last name below the leading part found as given is the whole path
    // as given, already known not to exist: only the lookup is left.
    const bool known_missing = i + 1 == names.size() && i == known;
    if (missing || name == "." || name == ".." || (!known_missing && Exists(exact))) {
      result = exact;
      continue;
    }
    const std::string match = FindInFolder(result, name);
    missing = match.empty();
    result = missing ? exact : Join(result, match);
  }
  if (missing) *found = Found::kNo;
  return result;
}

}  // namespace

std::string posix::HostPathFound(std::string_view path, struct stat* st, Found* found) {
  return Lookup(path, st, found, false);
}

std::string posix::HostPathForCreation(std::string_view path) {
  struct stat st;
  Found found;
  return Lookup(path, &st, &found, true);
}

namespace posix {

void NoteCreated(const std::string& host_path) {
  const size_t cut = host_path.find_last_of('/');
  const std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : host_path.substr(0, cut);
  const std::string name = cut == std::string::npos ? host_path : host_path.substr(cut + 1);
  std::lock_guard<std::mutex> lock(g_listing_mutex);
  const auto it = g_listings.find(dir);
  if (it == g_listings.end()) return;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    g_listings.erase(it);
    return;
  }
  it->second.names.emplace(Key(name), name);
  it->second.mtime = st.st_mtim;
  it->second.ino = st.st_ino;
}

void NoteCreatedFolder(const std::string& host_path) {
  NoteCreated(host_path);
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  std::lock_guard<std::mutex> lock(g_listing_mutex);
  if (g_listings.size() >= 256) g_listings.clear();
  g_listings.insert_or_assign(host_path, Listing{st.st_mtim, st.st_ino, {}});
}

}  // namespace posix

std::string DisplayPath(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) return ProgramPathFromHost(HostPath(path));
  std::string out(path);
  for (char& ch : out)
    if (ch == '\\') ch = '/';
  return out;
}

std::string ProgramPathFromHost(std::string_view host_path) {
  return Utf8ToCp1251(host_path, '_');
}

}  // namespace platform
