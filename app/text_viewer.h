// The text viewer (TInstF2, unit mainstu2): the About or licence text that
// lies beside the setup program, its wrapped lines joined into paragraphs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"

namespace app {

// The memo lines for the lines of a plain-text file. A line starts a new block
// when it is empty, or when its trimmed text begins with "-", "*" or (any
// case) "COPYRIGHT"; a block's first line keeps its leading blanks, the lines
// that continue it are trimmed and joined to it with one blank; an empty line
// stays an empty memo line.
std::vector<std::string> JoinParagraphs(const std::vector<std::string>& lines);

// The lines of a text file (ends of line: CR LF, LF or CR). False when the
// file cannot be opened or read to its end.
bool ReadTextLines(std::string_view path, std::vector<std::string>* lines);

class TInstF2 final : public platform::Form {
 public:
  TInstF2();
  // Kind 1: the About text (SourceDir\ReadmeFileName), kind 2: the licence
  // text (SourceDir\LicenseFileName); any other kind shows nothing. The
  // caption is set first; a missing file, or one that cannot be read, shows
  // nothing. Otherwise the viewer is shown modally with the text from its
  // first line; Esc or OK closes it.
  void ShowTextFile(int kind);

 protected:
  void OnKeyPress(char key) override;
};

}  // namespace app
