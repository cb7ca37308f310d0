/*
 * Parses blank-separated Name=value items and writes them into the global product definition: the
 * volume count, and the preserved-file and environment tables with generated entries beyond the
 * product's own slots. Items it cannot use are collected and returned.
 * ApplyTestProductFromEnvironment reads the settings from KVSETUP_TEST_PRODUCT and must run after
 * the product definition is filled.
 */
#include "app/test_product.h"

#include <cstdlib>

#include "app/product.h"

namespace app {
namespace {

// At most four digits and no sign, so n stays below 10000 and cannot overflow before the range
// check. For example, "07" gives 7, while "-1" and "12345" are refused.
bool ParseCount(std::string_view text, int low, int high, int* value) {
  if (text.empty() || text.size() > 4) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

bool Apply(std::string_view name, std::string_view value) {
  int n = 0;
  if (name == "VolumeCount") {
    // An out-of-range or non-numeric value leaves VolumeCount untouched, and the caller lists the
    // item as ignored.
    if (!ParseCount(value, 1, 99, &n)) return false;
    VolumeCount = n;
    return true;
  }
  if (name == "PreserveFileCount") {
    if (!ParseCount(value, 0, 101, &n)) return false;
    // Slots below 3 keep the product's names. For n=5 the loop writes slot 3 as LIB\USER3.INI and
    // slot 4 as LIB\USER4.INI, then the count becomes 5.
    for (int i = 3; i < n; ++i) PreserveFiles[i] = "LIB\\USER" + std::to_string(i) + ".INI";
    PreserveFileCount = n;
    return true;
  }
  if (name == "EnvCount") {
    if (!ParseCount(value, 0, 51, &n)) return false;
    // Slots 0 to 8 keep the product's environments; from slot 9 on, the name and the code both
    // carry the index.
    for (int i = 9; i < n; ++i) {
      EnvNames[i] = "Test Environment " + std::to_string(i);
      EnvCodes[i] = "TESTENV" + std::to_string(i);
    }
    EnvCount = n;
    return true;
  }
  return false;
}

}  // namespace

std::string ApplyTestProduct(std::string_view settings) {
  std::string ignored;
  size_t from = 0;
  while (from < settings.size()) {
    while (from < settings.size() && settings[from] == ' ') ++from;
    if (from >= settings.size()) break;
    size_t end = settings.find(' ', from);
    if (end == std::string_view::npos) end = settings.size();
    const std::string_view item = settings.substr(from, end - from);
    const size_t eq = item.find('=');
    // Example: "VolumeCount=3 Foo=1 EnvCount=x" sets three volumes and returns "Foo=1 EnvCount=x".
    if (eq == std::string_view::npos || !Apply(item.substr(0, eq), item.substr(eq + 1))) {
      if (!ignored.empty()) ignored += ' ';
      ignored += item;
    }
    from = end;
  }
  return ignored;
}

std::string ApplyTestProductFromEnvironment() {
  const char* value = std::getenv(kTestProductVariable);
  if (value == nullptr || *value == '\0') return {};
  return ApplyTestProduct(value);
}

}  // namespace app
