// Renaming a file without ever replacing another, the way a refused
// settings file is kept aside.
#include "sys/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

class RenameNoReplace : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { sysSetRenameNoReplace(GetParam()); }
  void TearDown() override { sysSetRenameNoReplace(true); }
  TempDir dir;
};

TEST_P(RenameNoReplace, RenamesToAFreeNameAndNeverOverAnother) {
  const std::string from = dir.File("Config.OVS"), to = dir.File("Config.OVS.bad");
  bool exists = true;
  std::string error = "old";
  Write(from, "refused");
  ASSERT_TRUE(sysRenameFileNoReplace(from, to, exists, error)) << error;
  EXPECT_FALSE(exists);
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(Exists(from));
  EXPECT_EQ(ReadFileBytes(to), "refused");

  // The kept file stays as it is; the new one keeps its own name.
  Write(from, "second");
  EXPECT_FALSE(sysRenameFileNoReplace(from, to, exists, error));
  EXPECT_TRUE(exists) << error;
  EXPECT_EQ(ReadFileBytes(to), "refused");
  EXPECT_EQ(ReadFileBytes(from), "second");

  // Any other failure says why and is not taken for a name in use.
  EXPECT_FALSE(sysRenameFileNoReplace(dir.File("missing"), dir.File("elsewhere"), exists, error));
  EXPECT_FALSE(exists);
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(KernelAndHardLink, RenameNoReplace, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Kernel" : "HardLink"; });

// A file system without hard links refuses link() for every file, as every
// file system refuses it for a folder: the rename must not depend on it, or
// the file meant to be kept stays where the next save replaces it.
TEST(RenameNoReplaceWithoutHardLinks, RenamesWhatNoHardLinkCanName) {
  TempDir dir;
  const std::string from = dir.File("Kept"), to = dir.File("Kept.bad");
  ASSERT_TRUE(std::filesystem::create_directory(from));
  Write(from + "/inside", "data");
  bool exists = true;
  std::string error;
  ASSERT_TRUE(sysRenameFileNoReplace(from, to, exists, error)) << error;
  EXPECT_FALSE(Exists(from));
  EXPECT_EQ(ReadFileBytes(to + "/inside"), "data");
}

}  // namespace
