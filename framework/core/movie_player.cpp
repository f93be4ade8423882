/*
 * Plays the numbered intro movies in turn, pumping the window's messages between waits of up to
 * 100 milliseconds so that a key can end one by clearing playing.
 */
#include "framework/core/movie_player.h"

#include "engine/core/format.h"
#include "engine/files/file_system.h"

qzMoviePlayer::~qzMoviePlayer() { Close(); }

int64_t qzMovieKeyHandler::Handle(qzWindow*, uint32_t, uint64_t wParam, int64_t) {
  if (wParam == VK_ESCAPE || wParam == VK_RETURN) player_.playing = false;
  return 0;
}

void qzMoviePlayer::Play(qzWindow* window) {
  if (!Run(window)) return;
  qzMovieKeyHandler keys(*this);
  AddWindowHandler(&keys);
  while (playing) {
    if (window) window->PumpMessages();
    if (WaitForCompletion(100)) playing = false;
  }
  // The handler is a local object and must be unregistered before it goes.
  RemoveWindowHandler(&keys);
  Stop();
}

int PlayIntroMovies(qzMoviePlayer& player, qzWindow* window) {
  int found = 0;
  // The first gap ends the search: with only Intro1 and Intro3, one is found.
  for (int n = 1;; ++n) {
    qzWideString name;
    qzFormat(name, "Intro%d.AVI", n);
    if (!qzFileSystem::Exists(name)) break;
    ++found;
    if (player.Open(name)) player.Play(window);
    player.Close();
  }
  return found;
}
