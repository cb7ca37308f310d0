/*
 * Drives the program's windows from the answers file and logs what happens to the transcript file.
 * Answers::Open reads the file named by KVSETUP_ANSWERS once, and Load keeps its non-comment
 * lines. Each time a window waits, TakeNextAction pulls the next line through ParseAction and
 * hands it to that window. Transcript is one shared writer that stays silent until a file is
 * opened, and Quote turns UI text into the escaped UTF-8 form its lines use.
 */
#include "platform/automation.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/paths.h"

namespace platform {
namespace {

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

// A path of the answers file (UTF-8) as program text.
std::string ProgramPath(const std::string& utf8) { return Utf8ToAnsi(utf8); }

}  // namespace

// Splits at the first blank: "click OK" gives verb click with arg and rest both OK. "type Edit1
// hello world" gives arg Edit1 and rest "hello world", keeping the inner blank. A one-word line
// such as close leaves arg and rest empty.
Action ParseAction(std::string_view line) {
  Action a;
  a.line = Trim(line);
  size_t sp = a.line.find(' ');
  a.verb = a.line.substr(0, sp);
  if (sp == std::string::npos) return a;
  a.rest = Trim(std::string_view(a.line).substr(sp + 1));
  size_t sp2 = a.rest.find(' ');
  a.arg = a.rest.substr(0, sp2);
  if (a.verb == "type") {
    // type <Control> <text>: the text is the rest of the line after one blank.
    std::string after = a.line.substr(sp + 1);
    size_t pos = after.find(' ');
    a.rest = pos == std::string::npos ? std::string() : after.substr(pos + 1);
    if (!a.rest.empty() && a.rest.back() == '\r') a.rest.pop_back();
  }
  return a;
}

// An unset or empty KVSETUP_ANSWERS is no error; active() then stays false.
bool Answers::Open(std::string* error) {
  const char* path = std::getenv("KVSETUP_ANSWERS");
  if (path == nullptr || *path == '\0') return true;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    *error = std::string("cannot read the answers file ") + path;
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  Load(text);
  return true;
}

// Lines are cut at \n and trimmed, so \r\n endings are accepted. Blank lines and lines starting
// with # are dropped before Next sees them, and reading starts again from the first line.
void Answers::Load(std::string_view text) {
  active_ = true;
  lines_.clear();
  next_ = 0;
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF) text.remove_prefix(3);  // UTF-8 mark
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string line = Trim(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.empty() || line[0] == '#') continue;
    lines_.push_back(line);
  }
}

bool Answers::Next(Action* action) {
  if (next_ >= lines_.size()) return false;
  *action = ParseAction(lines_[next_++]);
  return true;
}

Transcript& Transcript::Get() {
  static Transcript t;
  return t;
}

// True when no transcript is wanted; false only when the variable names a file that cannot be
// opened for writing.
bool Transcript::OpenFromEnvironment() {
  const char* path = std::getenv("KVSETUP_TRANSCRIPT");
  if (path == nullptr || *path == '\0') return true;
  OpenFile(path);
  return active();
}

void Transcript::OpenFile(const std::string& host_path) {
  Close();
  file_ = std::fopen(host_path.c_str(), "wb");
}

void Transcript::Close() {
  if (file_ != nullptr) std::fclose(static_cast<std::FILE*>(file_));
  file_ = nullptr;
}

// Flushed after every line, so the file already holds each line written before the program ends.
void Transcript::Line(std::string_view utf8) {
  if (file_ == nullptr) return;
  auto* f = static_cast<std::FILE*>(file_);
  std::fwrite(utf8.data(), 1, utf8.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

// Converts from the UI code page first, then escapes only CR, LF and the double quote: a"b becomes
// "a\"b", while a lone backslash is copied as is.
std::string Transcript::Quote(std::string_view ansi) {
  std::string out = "\"";
  for (char c : UiTextToUtf8(ansi)) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  out += '"';
  return out;
}

Answers& ProgramAnswers() {
  static Answers answers;
  return answers;
}

// Loops because touch and wait-absent are side steps that run and go on to the next line; only an
// action handed to ApplyAction uses up this wait.
void TakeNextAction(Form& front) {
  Application& app = Application::Get();
  Transcript& t = Transcript::Get();
  Answers& answers = ProgramAnswers();
  for (;;) {
    Action a;
    if (!answers.Next(&a)) {
      t.Line("answers: none left while " + front.name() + " waits for input");
      app.Abandon(5, "the answers ran out while " + front.name() + " waits for input");
    }
    t.Line("action " + a.line);
    if (a.verb == "touch" && !a.rest.empty()) {
      FileError error;
      File f = File::Open(ProgramPath(a.rest), OpenMode::kCreate, &error);
      if (!f.IsOpen()) {
        t.Line(std::string("misfit: cannot create ") + a.rest + ": " + FileErrorText(error));
        app.Abandon(5, "cannot create " + a.rest);
      }
      continue;
    }
    if (a.verb == "wait-absent" && !a.rest.empty()) {
      const std::string path = ProgramPath(a.rest);
      bool gone = false;
      // Polls up to 600 times, 100 ms apart, which is about 60 s. The path counts as gone when
      // neither a file nor a folder is there.
      for (int i = 0; i < 600 && !(gone = !FileExists(path) && !DirectoryExists(path)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!gone) {
        t.Line("misfit: " + a.rest + " is still there after 60 s");
        app.Abandon(5, a.rest + " is still there after 60 s");
      }
      continue;
    }
    // A touch or wait-absent without a path also lands here, as does any other verb; the window
    // decides whether the action fits.
    if (!front.ApplyAction(a)) {
      t.Line("misfit: \"" + a.line + "\" does not fit " + front.name());
      app.Abandon(5, "the action \"" + a.line + "\" does not fit the window " + front.name());
    }
    return;
  }
}

}  // namespace platform
