// Test support: the script backend with answers given in the test and a
// transcript the test can read back.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/automation.h"
#include "platform/dialogs.h"
#include "platform/forms.h"

namespace kvtest {

class ScriptedUi {
 public:
  // `answers`: the answers file's text; `transcript`: a host path to write to.
  ScriptedUi(std::string_view answers, std::string transcript_path) : path_(std::move(transcript_path)) {
    platform::Application::Get().Reset();
    platform::Application::Get().InitializeWith(platform::MakeScriptBackend());
    platform::ProgramAnswers().Load(answers);
    platform::Transcript::Get().OpenFile(path_);
    platform::SetUi(&platform::FormsUi());
  }
  ~ScriptedUi() {
    platform::Transcript::Get().Close();
    platform::SetUi(nullptr);
    platform::Application::Get().Reset();
    platform::ProgramAnswers().Load("");
  }
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  // The transcript so far.
  std::string Transcript() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

}  // namespace kvtest
