// The progress window (TInstF3, unit mainstu3): a borderless window below the
// main window with the status line and the progress bar, inside which the
// install run works. It never closes on request; ending the run ends the
// program.
//
// The methods under "the run's view" are what the install run asks of its
// window (the engine's InstallView): status text, progress, the message pump,
// hiding and ending the program.
#pragma once

#include <string>
#include <string_view>

#include "engine/install_view.h"
#include "platform/forms.h"

namespace app {

class TInstF3;

// The install run: called once, from the loop, after the window's first
// activation. Returns the program's exit code (0 installed, 1 installed with
// problems, 2 failed and rolled back).
using InstallRunner = int (*)(TInstF3& window);
// The run in force: EngineInstallRun (tests put their own).
extern InstallRunner RunInstall;

// The install engine's run (engine::InstallRun) on the machine
// (engine::PlatformEnv), with this window as its view.
int EngineInstallRun(TInstF3& window);

class TInstF3 final : public platform::Form, public engine::InstallView {
 public:
  TInstF3();

  // The Install command's placement: `width` and `left` of the main window,
  // `top` its bottom edge; ProgressBar1 at left 5 with width - 10; the status
  // line `status`.
  void Place(int left, int top, int width, std::string_view status);

  // ----- the run's view
  void SetStatusText(std::string_view text) override;
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;
  int ProgressPosition() const override;
  void ProcessMessages() override;
  void Hide() override;
  // Asks the application to end; the exit code follows when the run returns.
  void Terminate() override;

  bool run_started() const { return started_; }

 protected:
  // Every activation; only the first one starts the run, and only through the
  // loop, so that the window is on the screen before the run begins.
  void OnActivate() override;
  bool OnCloseQuery() override { return false; }  // FormCloseQuery: never closes

 private:
  void FormShow();
  bool started_ = false;
};

}  // namespace app
