// The test build's product hook (kvsetup-test only; the product has none).
//
// ApplyTestProduct reads settings of the form "Name=value Name=value" (blanks
// between them) and changes the filled product definition, so that one test
// program covers the multi-volume, preserve and environment paths:
//
//   VolumeCount=N        1 to 99 archive volumes (setup.dat, setup.dat2, ...).
//   PreserveFileCount=N  0 to 101 preserved names. Slots 0 to 2 keep the
//                        product's "RESULTS.DAT", "KV.INI", "KV4VMAKE.INI";
//                        slot i from 3 on is made up as "LIB\USER<i>.INI"
//                        (LIB\USER3.INI, LIB\USER4.INI, ...).
//   EnvCount=N           0 to 51 environments. Slots 0 to 8 keep the product's
//                        nine environments (DELPHI7 ... CBLOCKS13); slot i from
//                        9 on is made up as name "Test Environment <i>", code
//                        "TESTENV<i>".
//
// Unknown names, values that are no number or out of range are ignored (and
// listed in the result), so a typo never breaks the program.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The environment variable the test build reads.
inline constexpr const char* kTestProductVariable = "KVSETUP_TEST_PRODUCT";

// Applies `settings` to the product definition (FillProductDefinition must have
// run). Returns the settings it ignored, blank-separated ("" when all applied).
std::string ApplyTestProduct(std::string_view settings);

// ApplyTestProduct with the value of KVSETUP_TEST_PRODUCT; unset or empty
// changes nothing.
std::string ApplyTestProductFromEnvironment();

}  // namespace app
