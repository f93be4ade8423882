// Temporary stand-in for the inside of the movie player: no movie opens yet,
// so the intro loop skips every file. The movie decoder replaces this file.
#include "engine/core/movie_player.h"

bool qzMoviePlayer::Open(const qzWideString&) { return false; }

bool qzMoviePlayer::Run(qzWindow*) { return false; }

bool qzMoviePlayer::WaitForCompletion(int) { return true; }

void qzMoviePlayer::Stop() {}

void qzMoviePlayer::Close() { playing = false; }
