// Automation: the answers file (KVSETUP_ANSWERS) and the transcript
// (KVSETUP_TRANSCRIPT), both UTF-8, one line each.
//
// Actions, each applied to the window in front when the program waits for input:
//   click <Control>            press that button (or radio, check box)
//   dblclick <Control>         double-click it
//   type <Control> <text>      replace the text of that edit field with the rest of the line
//   key Esc|Enter|F1|Alt+F4    press that key on the window in front
//   close                      the title bar's close button
//   check <n> on|off           environment dialog: item n, from 1
//   OK|Cancel|Yes|No|Retry|Ignore   answer a message box (or press that dialog button)
//   English|Russian            answer the language dialog
//   <folder path>              answer the folder dialog with OK at that folder
//   touch <path>               create an empty file, then take the next action
//   wait-absent <path>         wait up to 60 s until the file is gone, then take the next action
// Empty lines and lines starting with "#" are skipped. Paths: a Windows path,
// or in the Linux build a host path beginning with "/".
//
// Transcript lines (texts in double quotes, with \r\n written as the four
// characters, a double quote as \" and a backslash before a quote as is):
//   window <Form> "<caption>" <w>x<h>
//     control <Name> <kind> <left>,<top>,<w>x<h> visible|hidden "<text>"
//   message <kind> "<caption>" "<text>" [<Button>,...] -> <Answer>
//   status <Form>.<Control> "<text>"
//   progress <Form>.<Control> max=<n> position=<n>
//   hide <Form>
//   action <the line as read>
//   answers: none left while <Form> waits for input
//   misfit: <why>
//   exit <code>
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Action {
  std::string line;  // as read (trimmed)
  std::string verb;  // first word, as written
  std::string arg;   // second word ("" when none)
  std::string rest;  // everything after the verb (and for "type", after the control)
};

// Parses one line of the answers file.
Action ParseAction(std::string_view line);

// The answers file: opened once; Next gives the actions in order.
class Answers {
 public:
  // Reads KVSETUP_ANSWERS when it is set. False (with `error`) when it is set
  // but cannot be read.
  bool Open(std::string* error);
  bool active() const { return active_; }
  // The next action; false when none is left.
  bool Next(Action* action);
  // Loads actions directly (tests).
  void Load(std::string_view text);

 private:
  bool active_ = false;
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// The transcript: nothing happens when KVSETUP_TRANSCRIPT is not set.
class Transcript {
 public:
  static Transcript& Get();
  bool OpenFromEnvironment();
  void OpenFile(const std::string& host_path);  // tests
  void Close();
  bool active() const { return file_ != nullptr; }
  // Writes one line (program text in ANSI is converted to UTF-8 by the callers
  // through Quote).
  void Line(std::string_view utf8);
  // `ansi` as a quoted transcript text in UTF-8.
  static std::string Quote(std::string_view ansi);

 private:
  void* file_ = nullptr;  // FILE*
};

// The program's answers file (opened by Application::Initialize).
Answers& ProgramAnswers();

// The program waits for input to `front`: takes the next action of the
// answers file (running touch and wait-absent on the way), writes it to the
// transcript and applies it to `front`. When the answers have run out, or the
// action does not fit the window, says so in the transcript and ends the
// program with exit code 5.
void TakeNextAction(class Form& front);

}  // namespace platform
