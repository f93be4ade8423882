// The folder-source name matcher: "*" and "?", letter case folded, ".*"
// also matching names without an extension, and a bare trailing "." asking
// for names without one (how the explosion folders are listed).
#include <gtest/gtest.h>

#include <string>

#include "sys/directory.h"

namespace {

struct WildcardRow {
  const char* pattern;
  const char* name;
  bool matches;
};

const WildcardRow kRows[] = {
    {"Explosion*.", "ExplosionA", true},
    {"Explosion*.", "explosion_big", true},
    {"Explosion*.", "Explosion", true},
    {"Explosion*.", "ExplosionA.QZT", false},
    {"Explosion*.", "Explosion.", false},
    {"Explosion*.", "Blast", false},
    {"*.", "Textures", true},
    {"*.", "Road.QZT", false},
    {"?.", "A", true},
    {"?.", "AB", false},
    {"Explosion*.WAV", "Explosion2.wav", true},
    {"Explosion*.WAV", "ExplosionA", false},
    {"*.*", "Folder", true},
    {"*.*", "a.b", true},
    {"Hit*.WAV", "hit_wood1.WAV", true},
    {"Hit?.WAV", "Hit12.WAV", false},
};

TEST(WildcardMatch, MatchesNamesByTheTable) {
  for (const WildcardRow& row : kRows)
    EXPECT_EQ(sysWildcardMatch(row.pattern, row.name), row.matches) << row.pattern << " / " << row.name;
}

}  // namespace
