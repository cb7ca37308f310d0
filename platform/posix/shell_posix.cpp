#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace platform {
namespace {

// Wine names the user's profile folder after the Linux user.
std::string UserName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr && *pw->pw_name)
    return Utf8ToCp1251(pw->pw_name, '_');
  if (const char* user = std::getenv("USER"); user != nullptr && *user) return Utf8ToCp1251(user, '_');
  return "user";
}

// The full path of `name` found on PATH as an executable file, or "".
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string list(path);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = end > start ? list.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

// A Windows command line split as Windows programs split it: blanks separate,
// double quotes group, 2n backslashes before a quote are n backslashes and the
// quote counts, 2n+1 are n backslashes and a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        size_t n = 0;
        while (i < line.size() && line[i] == '\\') ++n, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (line[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        arg += line[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

bool EndsWithExe(const std::string& host_path) {
  return host_path.size() > 4 && LowerCp1251(host_path.substr(host_path.size() - 4)) == ".exe";
}

}  // namespace

std::string SystemDirectory() { return "C:\\windows\\system32"; }

bool SpecialFolderPath(SpecialFolder folder, std::string* path, intptr_t) {
  const std::string profile = "C:\\users\\" + UserName();
  switch (folder) {
    case SpecialFolder::kPrograms:
      *path = profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
      return true;
    case SpecialFolder::kDesktopDirectory:
      *path = profile + "\\Desktop";
      return true;
  }
  path->clear();
  return false;
}

// Linux has no shell that opens any file by its default action. A Windows
// program (.exe) in the prefix is started with `wine`, in the same prefix; any
// other file, or a missing `wine`, cannot be started and gives false. The show
// mode has no meaning here.
bool RunProgram(std::string_view file, std::string_view params, std::string_view dir, int) {
  const std::string program = HostPath(file);
  struct stat st;
  if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !EndsWithExe(program)) return false;
  const std::string wine = FindOnPath("wine");
  if (wine.empty()) return false;
  const std::string work_dir = dir.empty() ? std::string() : HostPath(dir);
  if (!work_dir.empty() && (::stat(work_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return false;

  // Everything the child needs is made before fork: after it, only calls that
  // are safe in a forked child.
  std::vector<std::string> args{wine, program};
  for (std::string& a : SplitCommandLine(params)) args.push_back(Cp1251ToUtf8(a));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Wine works in the prefix this program maps its paths onto.
  std::vector<std::string> env{"WINEPREFIX=" + PrefixRoot()};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).substr(0, 11) != "WINEPREFIX=") env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The program runs as a grandchild that nobody waits for; the child in
  // between exits at once, so no zombie stays behind. A pipe that closes on a
  // successful exec tells whether the start worked.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    if (::fork() != 0) ::_exit(0);
    ::setsid();
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    int error = 0;
    if (!work_dir.empty() && ::chdir(work_dir.c_str()) != 0) error = errno;
    if (error == 0) {
      ::execve(wine.c_str(), argv.data(), envp.data());
      error = errno;
    }
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  return got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
