// What the install run needs of its progress window (TInstF3): the status
// line, the progress bar, the message pump, hiding, and ending the program.
// The progress window implements it; HeadlessInstallView stands in for it in
// tests and unattended runs.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class InstallView {
 public:
  virtual ~InstallView() = default;
  virtual void SetStatusText(std::string_view text) = 0;  // Label1
  virtual void SetProgressMax(int max) = 0;               // ProgressBar1.Max
  virtual void SetProgressPosition(int position) = 0;     // ProgressBar1.Position
  virtual int ProgressPosition() const = 0;
  virtual void ProcessMessages() = 0;  // handle pending window messages
  virtual void Hide() = 0;             // hide the progress window
  virtual void Terminate() = 0;        // ask the application to end
};

// Keeps what a window would show; pumps the current UI backend's messages.
class HeadlessInstallView : public InstallView {
 public:
  void SetStatusText(std::string_view text) override { status_ = std::string(text); }
  void SetProgressMax(int max) override { max_ = max; }
  // Clipped to 0 .. max, as a progress bar does.
  void SetProgressPosition(int position) override;
  int ProgressPosition() const override { return position_; }
  void ProcessMessages() override;
  void Hide() override { hidden_ = true; }
  void Terminate() override { terminated_ = true; }

  const std::string& status() const { return status_; }
  int max() const { return max_; }
  bool hidden() const { return hidden_; }
  bool terminated() const { return terminated_; }

 private:
  std::string status_;
  int max_ = 100;
  int position_ = 0;
  bool hidden_ = false;
  bool terminated_ = false;
};

}  // namespace engine
