#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "sys/files.h"
#include "tests/frontend/settings_fixture.h"

namespace {

// The money stored in the settings file, which must be a complete one.
int32_t StoredMoney(const std::string& bytes) {
  qzMemoryReadStream stream(u"Config.OVS", bytes.data(), static_cast<int32_t>(bytes.size()));
  qzSettingsFileRecord record;
  std::string reason;
  EXPECT_TRUE(ReadSettingsFile(stream, record, reason)) << reason;
  return record.money;
}

// A process killed at any moment of a save leaves the previous file or the
// next one, never a piece of either: a file truncated in place would lose
// the whole profile.
TEST_F(SettingsTest, AKilledSaveLeavesThePreviousOrTheNextFileWhole) {
  g_settings.SetDefaults();
  ASSERT_TRUE(g_settings.Save());
  std::mt19937 random(20261214);
  for (int round = 0; round < 100; ++round) {
    const int32_t start = StoredMoney(Bytes("Misc/Config.OVS"));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      for (int32_t value = start + 1;; ++value) {
        g_settings.money = value;
        // Told before the save starts: the file then holds value - 1 or value.
        if (write(fds[1], &value, sizeof value) != sizeof value) _exit(2);
        g_settings.Save();
      }
    }
    close(fds[1]);
    int32_t last = 0;
    ASSERT_EQ(read(fds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    usleep(static_cast<useconds_t>(random() % 4000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    for (int32_t value; read(fds[0], &value, sizeof value) == sizeof value;) last = value;
    close(fds[0]);
    const int32_t stored = StoredMoney(Bytes("Misc/Config.OVS"));
    ASSERT_TRUE(stored == last || stored == last - 1) << "round " << round << ": " << stored << " after " << last;
  }
}

TEST_F(SettingsTest, AProcessKilledBetweenWriteAndRenameKeepsThePreviousFile) {
  g_settings.SetDefaults();
  g_settings.money = 5;
  ASSERT_TRUE(g_settings.Save());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sysSetReplaceFileHook([](const std::string&) { raise(SIGKILL); });
    g_settings.money = 6;
    g_settings.Save();
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(StoredMoney(Bytes("Misc/Config.OVS")), 5);
  EXPECT_EQ(StoredMoney(Bytes("Misc/Config.OVS.tmp")), 6) << "the copy was complete but never renamed";
  g_settings.money = 0;
  g_settings.Load();
  EXPECT_EQ(g_settings.money, 5) << "the leftover copy is ignored";
}

}  // namespace
