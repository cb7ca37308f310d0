/*
 * Runs the installation inside the progress window and ends the program with the run's exit code.
 * The first activation posts FormShow to the loop. FormShow refuses session end, calls RunInstall
 * (EngineInstallRun unless replaced) and terminates with the code it returns. The other methods
 * pass the engine's status and progress calls on to the window's controls.
 */
#include "app/install_window.h"

#include <exception>

#include "app/product.h"
#include "app/window_guard.h"
#include "engine/env.h"
#include "engine/install_run.h"

namespace app {

InstallRunner RunInstall = &EngineInstallRun;

int EngineInstallRun(TInstF3& window) {
  engine::PlatformEnv env;
  engine::InstallRun run(window, env);
  return static_cast<int>(run.FormShow());
}

TInstF3::TInstF3() : Form("TInstF3") {}

void TInstF3::Place(int left, int top, int width, std::string_view status) {
  SetClientSize(width, client_height());
  SetBounds(left, top);
  const platform::Control& bar = (*this)["ProgressBar1"];
  // The bar keeps its top and height. Only its left and width follow the new width, with 5 pixels
  // spare on each side.
  SetRect("ProgressBar1", platform::Rect{5, bar.rect.top, width - 10, bar.rect.height});
  SetText("Label1", status);
}

void TInstF3::SetStatusText(std::string_view text) { SetText("Label1", text); }

void TInstF3::SetProgressMax(int max) {
  const platform::Control& bar = (*this)["ProgressBar1"];
  // Only the maximum changes; the minimum and the position stay.
  SetProgress("ProgressBar1", bar.min, max, bar.position);
}

void TInstF3::SetProgressPosition(int position) {
  const platform::Control& bar = (*this)["ProgressBar1"];
  SetProgress("ProgressBar1", bar.min, bar.max, position);
}

int TInstF3::ProgressPosition() const { return Find("ProgressBar1")->position; }

void TInstF3::ProcessMessages() { platform::Application::Get().ProcessMessages(); }

void TInstF3::Hide() { Form::Hide(); }

void TInstF3::Terminate() {
  platform::Application& app = platform::Application::Get();
  app.Terminate(app.exit_code());
}

void TInstF3::OnActivate() {
  if (started_) return;
  started_ = true;
  // Posting defers the run until this handler has returned and the loop has put the window on the
  // screen.
  platform::Application::Get().Post([this] { FormShow(); });
}

void TInstF3::FormShow() {
  platform::Application& app = platform::Application::Get();
  app.SetRefuseSessionEnd(true);
  // Stays 2 (failed) unless the run returns a code. If Guarded returns false, the code is set back
  // to 2.
  int code = 2;
  if (!Guarded([&] { code = RunInstall(*this); })) code = 2;
  app.SetRefuseSessionEnd(false);
  // The run ends the program in every case; the main window asks nothing.
  app.Terminate(code);
}

}  // namespace app
