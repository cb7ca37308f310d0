/*
 * Checks that ApplyTestProduct reads space-separated Name=value settings for VolumeCount,
 * PreserveFileCount and EnvCount. It fills slots beyond the product's own with generated names and
 * returns the settings it rejects. SetUp reloads English messages and the product definition, and
 * sets VolumeCount to 1 before each test.
 */
#include "app/test_product.h"

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/messages.h"
#include "app/product.h"

namespace app {
namespace {

class TestProductTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::UseLanguage("en");
    FillMessages();
    FillProductDefinition();
    VolumeCount = 1;
  }
};

TEST_F(TestProductTest, ChangesTheThreeCounts) {
  EXPECT_EQ(ApplyTestProduct("VolumeCount=3 PreserveFileCount=3 EnvCount=9"), "");
  EXPECT_EQ(VolumeCount, 3);
  EXPECT_EQ(PreserveFileCount, 3);
  EXPECT_EQ(PreserveFiles[2], "KV4VMAKE.INI");
  EXPECT_EQ(EnvCount, 9);
  EXPECT_EQ(EnvCodes[8], "CBLOCKS13");
}

TEST_F(TestProductTest, MadeUpSlotsBeyondTheProductsOwn) {
  EXPECT_EQ(ApplyTestProduct("  PreserveFileCount=5  EnvCount=11 "), "");
  EXPECT_EQ(PreserveFiles[3], "LIB\\USER3.INI");
  EXPECT_EQ(PreserveFiles[4], "LIB\\USER4.INI");
  EXPECT_EQ(EnvNames[10], "Test Environment 10");
  EXPECT_EQ(EnvCodes[9], "TESTENV9");
}

// All five tokens come back in input order and no count changes: 0 and 52 are refused, Foo is
// unknown, x is no number, and the last VolumeCount has no value.
TEST_F(TestProductTest, BadSettingsAreIgnoredAndListed) {
  EXPECT_EQ(ApplyTestProduct("VolumeCount=0 EnvCount=52 Foo=1 PreserveFileCount=x VolumeCount"),
            "VolumeCount=0 EnvCount=52 Foo=1 PreserveFileCount=x VolumeCount");
  EXPECT_EQ(VolumeCount, 1);
  EXPECT_EQ(EnvCount, 0);
  EXPECT_EQ(PreserveFileCount, 0);
}

}  // namespace
}  // namespace app
