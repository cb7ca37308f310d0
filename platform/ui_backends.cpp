// The application object's choice of backend, and the script and terminal
// backends (both builds).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/forms.h"

namespace platform {
namespace {

// The Windows build always answers false, so there the fallback in Initialize is always the script
// backend.
bool StdinIsTerminal() {
#ifdef _WIN32
  return false;
#else
  return ::isatty(0) != 0;
#endif
}

// Headless: every input comes from the answers file; timers fall due in real
// time, before the next action is read.
class ScriptBackend : public UiBackend {
 public:
  // The script backend draws nothing, so every display hook is empty and only WaitInput does any
  // work.
  const char* Name() const override { return "script"; }
  void FormShown(Form&) override {}
  void FormHidden(Form&) override {}
  void FormChanged(Form&) override {}
  void ControlChanged(Form&, const Control&) override {}
  void Pump() override {}
  // A non-negative timeout is a timer wait: the backend sleeps for the whole time and returns so
  // that the caller can fire the timer. A negative one means the form waits for the user, so the
  // next action is taken from the answers for the front form.
  void WaitInput(Form& front, int timeout_ms) override {
    if (timeout_ms >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return;
    }
    TakeNextAction(front);
  }
};

// A person at a terminal: each window is printed when shown, and the person
// types the actions the answers file would hold. An action that does not fit
// is refused and asked again; the end of input ends the program (code 5).
class TerminalBackend final : public ScriptBackend {
 public:
  const char* Name() const override { return "terminal"; }
  void FormShown(Form& form) override { Print(form); }
  // Timer waits behave as in the script backend. Otherwise the prompt repeats until the front form
  // accepts a typed action.
  void WaitInput(Form& front, int timeout_ms) override {
    if (timeout_ms >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return;
    }
    for (;;) {
      std::printf("%s> ", front.name().c_str());
      std::fflush(stdout);
      std::string line;
      if (!std::getline(std::cin, line)) {
        std::printf("\n");
        Application::Get().Abandon(5, "input ended");
      }
      // Each typed line is loaded as a one-line answers file, so the syntax matches the file's. A
      // blank or unreadable line gives no action, and the prompt is shown again.
      Answers one;
      one.Load(line);
      Action a;
      if (!one.Next(&a)) continue;
      // "show" reprints the front window and is not written to the transcript.
      if (a.verb == "show") {
        Print(front);
        continue;
      }
      // Every parsed action is logged, including one that the form then refuses.
      Transcript::Get().Line("action " + a.line);
      if (front.ApplyAction(a)) return;
      std::printf("That does not fit this window; type \"show\" to see it again.\n");
    }
  }

 private:
  // Hidden controls are skipped, check-list items are numbered from 1, and kinds not listed print
  // nothing.
  static void Print(const Form& form) {
    std::printf("\n=== %s: %s\n", form.name().c_str(), UiTextToUtf8(form.caption()).c_str());
    for (const Control& c : form.controls()) {
      if (!c.visible) continue;
      std::string text = c.text;
      switch (c.kind) {
        case ControlKind::kLabel:
          if (!text.empty()) std::printf("  %s\n", UiTextToUtf8(text).c_str());
          break;
        case ControlKind::kEdit:
          std::printf("  [%s] %s\n", c.name.c_str(), UiTextToUtf8(text).c_str());
          break;
        case ControlKind::kMemo:
          for (const std::string& l : c.lines) std::printf("  | %s\n", UiTextToUtf8(l).c_str());
          break;
        case ControlKind::kButton:
          std::printf("  <%s: %s>%s\n", c.name.c_str(), UiTextToUtf8(text).c_str(), c.enabled ? "" : " (disabled)");
          break;
        case ControlKind::kRadio:
        case ControlKind::kCheckBox:
          std::printf("  %s %s: %s\n", c.checked ? "(x)" : "( )", c.name.c_str(), UiTextToUtf8(text).c_str());
          break;
        case ControlKind::kCheckList:
          for (size_t i = 0; i < c.items.size(); ++i)
            std::printf("  %zu [%s] %s\n", i + 1, c.item_checked[i] ? "x" : " ", UiTextToUtf8(c.items[i]).c_str());
          break;
        case ControlKind::kProgressBar:
          std::printf("  progress %d of %d\n", c.position, c.max);
          break;
        default:
          break;
      }
    }
    std::fflush(stdout);
  }
};

}  // namespace

std::unique_ptr<UiBackend> MakeScriptBackend() { return std::make_unique<ScriptBackend>(); }
std::unique_ptr<UiBackend> MakeTerminalBackend() { return std::make_unique<TerminalBackend>(); }

// The answers file is opened before anything else, and a failure ends the process with code 5.
// KVSETUP_UI picks the backend: "script", "terminal", or "win32" or unset when a Win32 display is
// available.
void Application::Initialize() {
  std::string error;
  if (!ProgramAnswers().Open(&error)) {
    std::fprintf(stderr, "kvsetup: %s\n", error.c_str());
    std::exit(5);
  }
  Transcript::Get().OpenFromEnvironment();
  const char* ui = std::getenv("KVSETUP_UI");
  const std::string choice = ui != nullptr ? ui : "";
  std::unique_ptr<UiBackend> backend;
  if (choice == "script") {
    backend = MakeScriptBackend();
  } else if (choice == "terminal") {
    backend = MakeTerminalBackend();
  } else if ((choice == "win32" || choice.empty()) && Win32DisplayAvailable()) {
    backend = MakeWin32Backend();
  }
  // Any other value, or win32 without a display, falls back to the terminal when no answers file
  // is active and stdin is a terminal, and to the script backend otherwise. For example, an unset
  // KVSETUP_UI on a Linux terminal with no display and no answers gives the terminal backend.
  if (!backend) {
    if (!ProgramAnswers().active() && StdinIsTerminal())
      backend = MakeTerminalBackend();
    else
      backend = MakeScriptBackend();
  }
  InitializeWith(std::move(backend));
  SetUi(&FormsUi());
}

}  // namespace platform
