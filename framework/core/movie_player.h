// qzMoviePlayer, which plays the intro movies in the game window: a movie
// ends when it completes or when Escape or Return is pressed in the window.
#pragma once

#include "engine/core/timer.h"
#include "engine/core/wide_string.h"
#include "engine/platform/window.h"

class qzMoviePlayer {
 public:
  // The clock the pictures are timed by, and waited on; tests give their own.
  explicit qzMoviePlayer(qzClockSource& clock = qzSystemClock()) : clock_(clock) {}
  ~qzMoviePlayer();
  qzMoviePlayer(const qzMoviePlayer&) = delete;
  qzMoviePlayer& operator=(const qzMoviePlayer&) = delete;

  // Prepares the file; false when it cannot be played. Sets the playing flag.
  bool Open(const qzWideString& path);
  // Shows the movie in the window until it completes or a key stops it,
  // pumping the window's messages meanwhile.
  void Play(qzWindow* window);
  void Close();

  bool playing = false;

 private:
  // The decoder and presenter inside the player.
  bool Run(qzWindow* window);
  // Waits up to the given milliseconds; true when the movie has completed.
  bool WaitForCompletion(int milliseconds);
  void Stop();

  qzClockSource& clock_;
  void* inside_ = nullptr;
};

// Stops the movie of its player on Escape (27) or Return (13); takes every
// key-down, so none reaches the game while a movie plays.
class qzMovieKeyHandler : public qzWindowMessageHandler {
 public:
  explicit qzMovieKeyHandler(qzMoviePlayer& player) : qzWindowMessageHandler({WM_KEYDOWN}), player_(player) {}
  int64_t Handle(qzWindow* window, uint32_t message, uint64_t wParam, int64_t lParam) override;

 private:
  qzMoviePlayer& player_;
};

// Plays "Intro1.AVI", "Intro2.AVI" ... while the next file exists; a file
// that does not open is skipped. Returns how many files were found.
int PlayIntroMovies(qzMoviePlayer& player, qzWindow* window);
