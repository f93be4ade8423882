/*
 * Checks the movie player's key handler and the numbered search for intro movies, without decoding
 * a picture. The handler acts on the player only through its playing flag.
 */
#include "framework/core/movie_player.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "sys/current_directory.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(MovieKeyHandler, EscapeOrReturnStopsTheMovieAndEveryKeyIsTaken) {
  qzMoviePlayer player;
  qzMovieKeyHandler handler(player);
  EXPECT_EQ(handler.messages, std::vector<uint32_t>{WM_KEYDOWN});
  const struct {
    uint64_t key;
    bool stops;
  } keys[] = {{'A', false}, {32, false}, {VK_ESCAPE, true}, {VK_RETURN, true}};
  for (const auto& k : keys) {
    // Raised again for each key, since a stopping key clears it.
    player.playing = true;
    EXPECT_EQ(handler.Handle(nullptr, WM_KEYDOWN, k.key, 0), 0);
    EXPECT_EQ(player.playing, !k.stops) << k.key;
  }
}

TEST(IntroMovies, StopAtTheFirstMissingNumber) {
  TempDir folder;
  // Number 2 is missing, so the search ends before intro3.avi. The count is 1 although Intro1.AVI
  // cannot be played.
  for (const char* name : {"Intro1.AVI", "intro3.avi"}) std::ofstream(folder.File(name)) << "not a movie";
  const std::string previous = sysGetCurrentDirectory();
  ASSERT_TRUE(sysSetCurrentDirectory(folder.Path()));
  qzFileSystem::AddSource(new qzFolderSource);
  qzMoviePlayer player;
  EXPECT_EQ(PlayIntroMovies(player, nullptr), 1);
  EXPECT_FALSE(player.playing);
  qzFileSystem::RemoveAllSources();
  // The current directory belongs to the whole process and would carry over into later tests.
  sysSetCurrentDirectory(previous);
}

}  // namespace
