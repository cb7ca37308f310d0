/*
 * Reads the program's form layouts from a line-based text table and computes text sizes from fixed
 * per-character widths. ParseLayouts walks the text line by line. Unindented form and control
 * lines open a new form or control. Indented lines set properties on the latest control, or on the
 * form while it has none, through the per-key parsers above it. AllLayouts parses the embedded
 * resource once, on first use, and FindLayout searches the result by name. TextWidthPixels and
 * LineHeightPixels scale the width tables by the font's em in pixels, so every backend gets
 * identical rectangles.
 */
#include "platform/layout.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/codepage.h"
#include "platform/resources.h"

namespace platform {
namespace {

// Advance widths of Arial's printable ASCII characters (32 to 126) in
// thousandths of the em.
constexpr short kArialWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,   // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,   // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // P to _
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // ` to o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,        // p to ~
};

// Advance widths of the characters 128 to 255 of code page 1251 (Cyrillic
// letters, quotes, dashes and signs) in Liberation Sans, the font that stands for
// Arial where Arial itself is missing (Wine), in thousandths of the em
// (0x98, which the code page leaves empty: as Wine maps it).
constexpr short kCyrillicWidths[128] = {
    865, 542, 222, 365, 333, 1000, 556, 556, 556, 1000, 1057, 333, 1010, 583, 854, 719,  // 0x80 to 0x8F
    556, 222, 222, 333, 333, 350, 556, 1000, 365, 1000, 906, 333, 813, 438, 556, 552,  // 0x90 to 0x9F
    278, 635, 500, 500, 556, 489, 260, 556, 667, 737, 719, 556, 584, 333, 737, 278,  // 0xA0 to 0xAF
    400, 549, 278, 222, 411, 576, 537, 278, 556, 1073, 510, 556, 222, 667, 500, 278,  // 0xB0 to 0xBF
    667, 656, 667, 542, 677, 667, 923, 604, 719, 719, 583, 656, 833, 722, 778, 719,  // А to П
    667, 722, 611, 635, 760, 667, 740, 667, 917, 938, 792, 885, 656, 719, 1010, 722,  // Р to Я
    556, 573, 531, 365, 584, 556, 669, 459, 559, 559, 438, 584, 688, 552, 556, 542,  // а to п
    556, 500, 458, 500, 823, 500, 573, 521, 802, 823, 625, 719, 521, 510, 750, 542,  // р to я
};

// Returns the width of one ANSI byte in thousandths of the em. Printable ASCII and bytes 128 to
// 255 come from the tables, and a tab counts as eight spaces (8 × 278 = 2224). Every other control
// character falls back to 556.
int CharWidth(unsigned char c) {
  if (c >= 32 && c <= 126) return kArialWidths[c - 32];
  if (c >= 0x80) return kCyrillicWidths[c - 0x80];
  if (c == '\t') return 278 * 8;
  return 556;
}

// Example: height -12 gives an em of 12 px, and height 16 gives 16 × 0.87 = 13.92 px.
double EmPixels(const FontSpec& font) {
  // A negative height is the character height (the em); a positive one the
  // cell height, of which Arial's em is about 0.87.
  return font.height < 0 ? -font.height : font.height * 0.87;
}

// Strips spaces, tabs and carriage returns from both ends, so a file with CRLF endings reads the
// same as one with LF. An all-blank line becomes empty.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits a line into words; a word in double quotes may hold blanks and \"
// for a quote. Quoted words are UTF-8 in the file and become ANSI.
bool SplitWords(std::string_view line, std::vector<std::string>* words) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    // Example: the line text "say \"hi\"" gives the two words text and say "hi". An empty pair of
    // quotes gives an empty word.
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // Only a backslash right before a quote is an escape; any other backslash stays in the
        // word as it is.
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
          word += '"';
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          word += line[i++];
        }
      }
      // A quote that runs to the end of the line fails the whole line, rather than taking the rest
      // as a word.
      if (!closed) return false;
      words->push_back(Utf8ToCp1251(word));
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
      // Unquoted words are kept byte for byte, with no code page conversion.
      words->push_back(word);
    }
  }
  return true;
}

// Accepts only a complete base-10 number: "12" gives 12, while "12px" or an empty string fail. A
// leading sign is taken by strtol.
bool ToInt(const std::string& s, int* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0') return false;
  *v = static_cast<int>(n);
  return true;
}

// A colour is either one of the two system colour names or three comma-separated integers, e.g.
// 255,0,0 for Rgb(255,0,0). On failure *color is left as it was.
bool ParseColor(const std::string& s, uint32_t* color) {
  if (s == "windowtext") {
    *color = kColorWindowText;
    return true;
  }
  if (s == "btnface") {
    *color = kColorButtonFace;
    return true;
  }
  int r = 0, g = 0, b = 0;
  if (std::sscanf(s.c_str(), "%d,%d,%d", &r, &g, &b) == 3) {
    *color = Rgb(r, g, b);
    return true;
  }
  return false;
}

// font "<name>" <height> [bold] [italic] [color <c>]
bool ParseFont(const std::vector<std::string>& w, FontSpec* font) {
  // Needs at least the keyword, the name and the height. w[1] is the name even when it was written
  // unquoted.
  if (w.size() < 3 || !ToInt(w[2], &font->height)) return false;
  font->name = w[1];
  // The flags only switch bold and italic on, so a font that was already bold stays bold. The
  // color word consumes the word after it.
  for (size_t i = 3; i < w.size(); ++i) {
    if (w[i] == "bold") {
      font->bold = true;
    } else if (w[i] == "italic") {
      font->italic = true;
    } else if (w[i] == "color" && i + 1 < w.size()) {
      if (!ParseColor(w[++i], &font->color)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Searches the keyword table linearly. An unknown name leaves *kind untouched and returns false.
bool ParseKind(const std::string& s, ControlKind* kind) {
  static const std::pair<const char*, ControlKind> kKinds[] = {
      {"label", ControlKind::kLabel},       {"edit", ControlKind::kEdit},
      {"memo", ControlKind::kMemo},         {"button", ControlKind::kButton},
      {"radio", ControlKind::kRadio},       {"checkbox", ControlKind::kCheckBox},
      {"bevel", ControlKind::kBevel},       {"panel", ControlKind::kPanel},
      {"checklist", ControlKind::kCheckList}, {"listbox", ControlKind::kListBox},
      {"combobox", ControlKind::kComboBox}, {"progressbar", ControlKind::kProgressBar},
      {"image", ControlKind::kImage},
  };
  for (const auto& [name, k] : kKinds) {
    if (s == name) {
      *kind = k;
      return true;
    }
  }
  return false;
}

// result ok|cancel|yes|no|abort|retry|ignore
bool ParseResult(const std::string& s, ModalResult* r) { return s != "all" && ModalResultFromName(s, r); }

// Handles one indented line that belongs to the form, with w[0] as the key. Each key also demands
// its exact word count, so "client 300" fails just like an unknown key.
bool ParseFormProperty(const std::vector<std::string>& w, FormLayout* f) {
  const std::string& key = w[0];
  if (key == "caption" && w.size() == 2) {
    f->caption = w[1];
  } else if (key == "border" && w.size() == 2) {
    if (w[1] == "dialog") f->border = BorderStyle::kDialog;
    else if (w[1] == "sizeable") f->border = BorderStyle::kSizeable;
    else if (w[1] == "none") f->border = BorderStyle::kNone;
    else return false;
  } else if (key == "client" && w.size() == 3) {
    return ToInt(w[1], &f->client_width) && ToInt(w[2], &f->client_height);
  } else if (key == "min" && w.size() == 3) {
    return ToInt(w[1], &f->min_width) && ToInt(w[2], &f->min_height);
  } else if (key == "position" && w.size() == 2) {
    if (w[1] == "center") f->position = FormPosition::kScreenCenter;
    else if (w[1] == "designed") f->position = FormPosition::kDesigned;
    else return false;
  } else if (key == "keypreview" && w.size() == 1) {
    f->key_preview = true;
  } else if (key == "icons") {
    // Clears all three boxes first and then turns on only those listed, so "icons none" or a bare
    // "icons" leaves the form with no system menu and no boxes.
    f->system_menu = f->minimize_box = f->maximize_box = false;
    for (size_t i = 1; i < w.size(); ++i) {
      if (w[i] == "sysmenu") f->system_menu = true;
      else if (w[i] == "minimize") f->minimize_box = true;
      else if (w[i] == "maximize") f->maximize_box = true;
      else if (w[i] != "none") return false;
    }
  } else if (key == "font") {
    return ParseFont(w, &f->font);
  } else if (key == "color" && w.size() == 2) {
    return ParseColor(w[1], &f->color);
  } else {
    return false;
  }
  return true;
}

// Handles one indented line that belongs to the current control, with the same exact-word-count
// rule as the form properties.
bool ParseControlProperty(const std::vector<std::string>& w, Control* c) {
  const std::string& key = w[0];
  // Flag keys take no value: the setter runs and true is returned only when the line is the bare
  // key, so "hidden yes" fails.
  auto one = [&](auto&& set) { return w.size() == 1 ? (set(), true) : false; };
  if (key == "text" && w.size() == 2) {
    c->text = w[1];
  } else if (key == "font") {
    // A control with its own font line stops inheriting the form's font.
    c->parent_font = false;
    return ParseFont(w, &c->font);
  } else if (key == "parent" && w.size() == 2) {
    c->parent = w[1];
  } else if (key == "transparent") {
    return one([&] { c->transparent = true; });
  } else if (key == "autosize") {
    return one([&] { c->auto_size = true; });
  } else if (key == "wordwrap") {
    return one([&] { c->word_wrap = true; });
  } else if (key == "readonly") {
    return one([&] { c->read_only = true; });
  } else if (key == "scrollbar") {
    return one([&] { c->scroll_bar = true; });
  } else if (key == "wantreturn") {
    return one([&] { c->want_return = true; });
  } else if (key == "hidden") {
    return one([&] { c->visible = false; });
  } else if (key == "disabled") {
    return one([&] { c->enabled = false; });
  } else if (key == "checked") {
    return one([&] { c->checked = true; });
  } else if (key == "default") {
    return one([&] { c->is_default = true; });
  } else if (key == "cancel") {
    return one([&] { c->is_cancel = true; });
  } else if (key == "status") {
    return one([&] { c->status = true; });
  } else if (key == "align" && w.size() == 2) {
    if (w[1] == "left") c->alignment = TextAlign::kLeft;
    else if (w[1] == "right") c->alignment = TextAlign::kRight;
    else if (w[1] == "center") c->alignment = TextAlign::kCenter;
    else return false;
  } else if (key == "shape" && w.size() == 2) {
    if (w[1] == "bottomline") c->bevel = BevelShape::kBottomLine;
    else if (w[1] == "box") c->bevel = BevelShape::kBox;
    else return false;
  } else if (key == "dock" && w.size() == 2) {
    if (w[1] == "top") c->dock = Dock::kTop;
    else if (w[1] == "bottom") c->dock = Dock::kBottom;
    else if (w[1] == "client") c->dock = Dock::kClient;
    else return false;
  } else if (key == "anchor" && w.size() == 2 && w[1] == "right") {
    // Right is the only anchor the table can express; any other anchor word falls to the
    // unknown-key failure.
    c->anchor_right = true;
  } else if (key == "taborder" && w.size() == 2) {
    return ToInt(w[1], &c->tab_order);
  } else if (key == "result" && w.size() == 2) {
    return ParseResult(w[1], &c->modal_result);
  } else if (key == "tag" && w.size() == 2) {
    return ToInt(w[1], &c->tag);
  } else if (key == "range" && w.size() == 3) {
    return ToInt(w[1], &c->min) && ToInt(w[2], &c->max);
  } else if (key == "itemheight" && w.size() == 2) {
    return ToInt(w[1], &c->item_height);
  } else if (key == "bevelwidth" && w.size() == 2) {
    return ToInt(w[1], &c->bevel_width);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Clears *out first. On failure, *out keeps the forms read so far, and *error names the line,
// counted from 1 with blank and comment lines included.
bool ParseLayouts(std::string_view text, std::vector<FormLayout>* out, std::string* error) {
  out->clear();
  // form and control point into out and into the current form's controls. Each is reset right
  // after the push_back that could move it, and a new form resets control to null.
  FormLayout* form = nullptr;
  Control* control = nullptr;
  int line_no = 0;
  std::vector<std::string> w;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    // A last line without a newline takes the rest of the text.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    std::string_view line = TrimView(raw);
    // A line is skipped only when it is empty after trimming or starts with #; a # anywhere else
    // is part of the words.
    if (line.empty() || line.front() == '#') continue;
    auto fail = [&](const char* why) {
      *error = "layouts, line " + std::to_string(line_no) + ": " + why;
      return false;
    };
    if (!SplitWords(line, &w)) return fail("unclosed quote");
    // Indentation is read from the untrimmed line: unindented lines start a form or a control, and
    // indented ones are properties. raw cannot be empty here, because the trimmed line is not.
    const bool indented = raw.front() == ' ' || raw.front() == '\t';
    if (!indented && w[0] == "form" && w.size() == 2) {
      out->push_back(FormLayout{});
      form = &out->back();
      form->name = w[1];
      control = nullptr;
    } else if (!indented && w[0] == "control" && w.size() == 7) {
      if (form == nullptr) return fail("control before any form");
      Control c;
      c.name = w[1];
      if (!ParseKind(w[2], &c.kind)) return fail("unknown control kind");
      if (!ToInt(w[3], &c.rect.left) || !ToInt(w[4], &c.rect.top) || !ToInt(w[5], &c.rect.width) ||
          !ToInt(w[6], &c.rect.height))
        return fail("bad rectangle");
      form->controls.push_back(std::move(c));
      control = &form->controls.back();
    } else if (indented && control != nullptr) {
      if (!ParseControlProperty(w, control)) return fail("bad control property");
    } else if (indented && form != nullptr) {
      if (!ParseFormProperty(w, form)) return fail("bad form property");
    } else {
      return fail("unexpected line");
    }
  }
  return true;
}

const std::vector<FormLayout>& AllLayouts() {
  // Parsed once, on the first call, by a function-local static, whose initialisation C++ runs only
  // once even with several threads. The vector is never changed afterwards, so returned references
  // and FindLayout pointers stay valid for the whole process.
  static std::vector<FormLayout> layouts = [] {
    std::vector<FormLayout> result;
    ResourceRef ref;
    // The error starts as the missing-resource text and is cleared only by a successful parse. A
    // resource that is not found, one that does not load and a table that fails to parse all end
    // in the abort below.
    std::string error = "the layout resource is missing";
    if (FindCustomResource("KV_LAYOUT", "LAYOUTS", &ref) && LoadCustomResource(&ref)) {
      const unsigned char* bytes = LockCustomResource(ref);
      std::string_view text(reinterpret_cast<const char*>(bytes), ref.size);
      // The resource is unlocked and freed after a failed parse as well, before the abort.
      if (ParseLayouts(text, &result, &error)) error.clear();
      UnlockCustomResource(ref);
      FreeCustomResource(&ref);
    }
    if (!error.empty()) {
      std::fprintf(stderr, "kvsetup: %s\n", error.c_str());
      std::abort();
    }
    return result;
  }();
  return layouts;
}

// Searches linearly, so with duplicate names the first form in the table wins. An unknown name
// gives nullptr.
const FormLayout* FindLayout(std::string_view name) {
  for (const FormLayout& f : AllLayouts())
    if (f.name == name) return &f;
  return nullptr;
}

// Sums the table widths, scales them by the em and rounds to the nearest pixel; italic does not
// change the width. For "Ab" at height -12: 667 + 556 = 1223 units, and 1223 × 12 / 1000 = 14.68,
// rounded to 15 px. Bold first makes it 1223 × 107 / 100 = 1308 units (integer division), giving
// 16 px.
int TextWidthPixels(const FontSpec& font, std::string_view text) {
  long units = 0;
  for (unsigned char c : text) units += CharWidth(c);
  if (font.bold) units = units * 107 / 100;
  return static_cast<int>(units * EmPixels(font) / 1000.0 + 0.5);
}

// Takes the em times 1.15, rounded: height -12 gives 13.8, rounded to 14 px.
int LineHeightPixels(const FontSpec& font) { return static_cast<int>(EmPixels(font) * 1.15 + 0.5); }

}  // namespace platform
