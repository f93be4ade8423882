// Helpers the file tests share: a game folder in a temporary directory that
// becomes the current folder, files written into it, shell tools run in it,
// and the log lines printed meanwhile.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "tests/support/command_output.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

// A temporary game folder that is the current folder for the test, with the
// file system's sources removed before and after.
class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[PATH_MAX];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    previous_ = buffer;
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    qzFileSystem::RemoveAllSources();
  }
  void TearDown() override {
    qzFileSystem::RemoveAllSources();
    ASSERT_EQ(chdir(previous_.c_str()), 0);
  }

  // Writes bytes to a path below the game folder ("/" separators), making folders.
  void Write(const std::string& path, const std::string& bytes) {
    const std::filesystem::path full = std::filesystem::path(dir_.Path()) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
  }

  // Runs a shell command in the game folder; returns its standard output and
  // fails the test when it does not succeed.
  std::string Run(const std::string& command) {
    std::string out;
    EXPECT_TRUE(ReadCommandOutput("cd '" + dir_.Path() + "' && " + command, &out)) << command;
    return out;
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  TempDir dir_;
  std::string previous_;
};

// Reads a stream to its end in blocks of the given size.
inline std::string ReadAll(qzReadStream& stream, int32_t block = 4096) {
  std::string all;
  std::vector<char> buffer(static_cast<size_t>(block));
  int32_t got;
  while ((got = stream.Read(buffer.data(), block)) > 0) all.append(buffer.data(), static_cast<size_t>(got));
  return all;
}
