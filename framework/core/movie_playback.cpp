// The inside of the movie player: FFmpeg decodes the pictures on the main
// thread, which draws each one through the video object when it is due; the
// movie's sound plays as a streamed instance of the sound system.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_source.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "framework/core/movie_clock.h"
#include "framework/core/movie_player.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "sys/files.h"
#include "sys/movie_decoder.h"

namespace {

// Until the sound starts the movie's clock, the player looks this often.
constexpr double kSoundPoll = 0.005;

// The movie's sound, decoded on the sound system's stream thread.
class qzMovieSoundSource : public qzSoundSource {
 public:
  // The format is fixed at 16-bit stereo, 44100 frames a second, four bytes each. Without a
  // decoder the source stays invalid and Run deletes it.
  explicit qzMovieSoundSource(const qzWideString& path)
      : qzSoundSource(path),
        decoder_(sysMovieDecoder::Open(sysResolveGamePath(qzWideToUtf8(path)), sysMovieDecoder::kSound)) {
    format_.formatTag = 1;
    format_.channels = 2;
    format_.sampleRate = 44100;
    format_.bitsPerSample = 16;
    format_.blockAlign = 4;
    format_.avgBytesPerSecond = 44100 * 4;
    // Clearing the low two bits leaves whole frames: 1.00001 seconds give 176401 bytes, cut to
    // 176400.
    if (decoder_) dataSize_ = static_cast<uint32_t>(decoder_->Duration() * format_.avgBytesPerSecond) & ~3u;
    valid_ = decoder_ != nullptr && IsPlayableFormat(format_);
  }
  // Fills what the decoder could not give with silence but returns only the decoded count: 1000 of
  // 4096 bytes leave 3096 zeros. The lock keeps a Seek from moving the decoder meanwhile.
  int Read(void* buffer, int bytes) override {
    qzLockGuard hold(lock_);
    const int given = decoder_ ? decoder_->ReadSound(static_cast<uint8_t*>(buffer), bytes) : 0;
    std::memset(static_cast<uint8_t*>(buffer) + given, 0, static_cast<size_t>(bytes - given));
    read_ += given;
    return given;
  }
  // Goes back to the start whatever position is asked for.
  void Seek(float) override {
    qzLockGuard hold(lock_);
    if (decoder_) decoder_->Rewind();
    read_ = 0;
  }
  float Tell() override { return static_cast<float>(read_) / static_cast<float>(format_.avgBytesPerSecond); }
  float Length() override { return decoder_ ? static_cast<float>(decoder_->Duration()) : 0.0f; }

 private:
  std::unique_ptr<sysMovieDecoder> decoder_;
  int64_t read_ = 0;
};

// All that belongs to one opened movie, owned through the player's inside_. Open fills in the path
// and the picture decoder, Run the rest.
struct MovieInside {
  explicit MovieInside(qzClockSource& source) : clock(source) {}

  qzWideString path;
  std::unique_ptr<sysMovieDecoder> pictures;
  std::vector<uint32_t> pixels;
  // When the picture in pixels is to be shown, in seconds of the movie's clock.
  double due = 0.0;
  bool pending = false;  // pixels hold a picture not drawn yet
  qzMovieClock clock;
  qzVideo* video = nullptr;
  qzTexture* frame = nullptr;
  std::unique_ptr<qzSpriteBatcher> batcher;
  qzSoundInstance* sound = nullptr;

  // The instance goes back to the sound system, not to delete, and only while the engine still has
  // one.
  ~MovieInside() {
    if (sound && g_engine && g_engine->Sound()) g_engine->Sound()->ReleaseInstance(sound);
    delete frame;
  }

  // Uploads the pending picture and draws it fitted into the window.
  void Show() {
    const int32_t width = pictures->Width(), height = pictures->Height();
    const qzLockedLevel locked = frame->LockLevel(nullptr, 0);
    if (locked.bits) {
      for (int32_t row = 0; row < height; ++row) {
        // Copied row by row, because the texture's pitch may be larger than width * 4.
        std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<ptrdiff_t>(row) * locked.pitch,
                    &pixels[static_cast<size_t>(row) * width], static_cast<size_t>(width) * 4);
      }
      frame->UnlockLevel(0);
    }
    const qzRect& viewport = video->Viewport();
    const float roomWidth = viewport.right - viewport.left, roomHeight = viewport.bottom - viewport.top;
    // The smaller ratio keeps the whole picture visible: 640x480 in 1920x1080 takes 2.25, not 3,
    // and is drawn 1440x1080 with 240 free on the left and right.
    const float scale = std::min(roomWidth / static_cast<float>(width), roomHeight / static_cast<float>(height));
    const float drawnWidth = static_cast<float>(width) * scale, drawnHeight = static_cast<float>(height) * scale;
    const float left = viewport.left + (roomWidth - drawnWidth) * 0.5f;
    const float top = viewport.top + (roomHeight - drawnHeight) * 0.5f;
    video->BeginScene();
    // Blackens the bars the picture leaves uncovered.
    video->Clear(qzClearTarget, qzColour{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    batcher->DrawSpriteStretched(frame, qzRect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)},
                                 qzRect{left, top, left + drawnWidth, top + drawnHeight},
                                 qzColour{1.0f, 1.0f, 1.0f, 1.0f}, batcher->SolidShader());
    video->EndScene();
    video->Present();
    pending = false;
  }
};

MovieInside* Inside(void* inside) { return static_cast<MovieInside*>(inside); }

}  // namespace

// Ends any earlier movie first. Only the picture decoder is opened here; the device and sound are
// left to Run. On failure inside_ stays null and playing false.
bool qzMoviePlayer::Open(const qzWideString& path) {
  Close();
  auto inside = std::make_unique<MovieInside>(clock_);
  inside->path = path;
  inside->pictures = sysMovieDecoder::Open(sysResolveGamePath(qzWideToUtf8(path)), sysMovieDecoder::kPictures);
  if (!inside->pictures) return false;
  inside_ = inside.release();
  playing = true;
  return true;
}

// Makes the texture, batcher and sound, then shows the first picture. What was made before a false
// return stays in inside_ until Close frees it.
bool qzMoviePlayer::Run(qzWindow*) {
  MovieInside* in = Inside(inside_);
  if (!in || !g_engine || !g_engine->Video() || !g_engine->Video()->IsDeviceCreated()) return false;
  in->video = g_engine->Video();
  qzTextureDesc desc;
  desc.format = qzTextureFormatX8R8G8B8;
  desc.width = desc.textureWidth = in->pictures->Width();
  desc.height = desc.textureHeight = in->pictures->Height();
  desc.levels = 1;
  desc.dynamic = 1;
  in->frame = in->video->CreateTexture(&desc);
  if (!in->frame) return false;
  in->batcher = std::make_unique<qzSpriteBatcher>(in->video);
  if (qzSoundSystem* sound = g_engine->Sound()) {
    auto* source = new qzMovieSoundSource(in->path);
    if (source->IsValid()) {
      qzSoundRequest request;
      request.name = in->path;
      request.source = source;
      request.keepSource = true;
      in->sound = sound->CreateInstance(request);
      if (in->sound) in->sound->Play(false);
    } else {
      // Not handed to the sound system, so it is freed here; the movie then plays without sound.
      delete source;
    }
  }
  // Comes after Play, since the clock watches how far the sound has been played. With no sound it
  // runs at once.
  in->clock.Start(in->sound);
  // The first picture is drawn without waiting for its due time; the second is decoded ahead so
  // that WaitForCompletion knows what to wait for.
  in->pending = in->pictures->NextFrame(in->pixels, in->due);
  if (!in->pending) return false;
  in->Show();
  in->pending = in->pictures->NextFrame(in->pixels, in->due);
  return true;
}

// Draws pictures as they fall due. False means the time ran out with a picture still pending, and
// the caller pumps messages and calls again.
bool qzMoviePlayer::WaitForCompletion(int milliseconds) {
  MovieInside* in = Inside(inside_);
  if (!in) return true;
  qzMovieClock& clock = in->clock;
  const double deadline = clock.Now() + milliseconds * 0.001;
  while (in->pending) {
    if (in->due <= clock.Elapsed()) {
      // Behind time, pictures already overdue are dropped: only the newest
      // one due is drawn, so the window's messages are still pumped in time.
      std::vector<uint32_t> later;
      double laterDue = 0.0;
      // With pictures due at 0.04, 0.08 and 0.12 and the clock at 0.10, the second replaces the
      // first and is drawn; the third stays in later and becomes the pending one.
      while (in->pictures->NextFrame(later, laterDue)) {
        if (laterDue > clock.Elapsed()) break;
        in->pixels.swap(later);
        in->due = laterDue;
        // Emptied so that the test after Show can tell a picture held back from the end of the
        // movie.
        later.clear();
      }
      in->Show();
      in->pending = !later.empty();
      if (in->pending) {
        in->pixels.swap(later);
        in->due = laterDue;
      }
      continue;
    }
    const double now = clock.Now();
    if (now >= deadline) return false;
    // Until the clock runs Elapsed stays 0, so the due time says nothing about how long to sleep.
    const double wait = clock.Running() ? in->due - clock.Elapsed() : kSoundPoll;
    // Never past the deadline, and at least a millisecond: a picture due in 0.03 with 0.012 left
    // sleeps 0.012.
    clock.Source().Sleep(static_cast<float>(std::max(std::min(wait, deadline - now), 0.001)));
  }
  return true;
}

// Only silences the sound; the instance is released by Close.
void qzMoviePlayer::Stop() {
  MovieInside* in = Inside(inside_);
  if (in && in->sound) in->sound->Stop();
}

// May be called repeatedly, as Open, PlayIntroMovies and the destructor do: deleting a null
// pointer does nothing.
void qzMoviePlayer::Close() {
  delete Inside(inside_);
  inside_ = nullptr;
  playing = false;
}
