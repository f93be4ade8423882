// The loading screen's hand-over to the game: the start-up's intro music
// fades with the black, the menu sounds stay silent meanwhile, and the music
// is stopped, taken out of its group and released before the session is
// pushed with the in-game sounds turned up; the engine then removes the
// screen, which deletes itself.
#include "frontend/load_screen.h"

#include <algorithm>

#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "frontend/front_end_sounds.h"
#include "frontend/game_sound_group.h"
#include "frontend/option_values.h"
#include "tests/frontend/front_end_fixture.h"

namespace {

TEST_F(FrontEndTest, TheIntroMusicFadesWithTheBlackAndIsGoneBeforeTheGameIsPushed) {
  ShowMainMenu();
  WriteSound("Audio/Intro.WAV");
  qzSoundInstance* music = engine.Sound()->CreateSound(u"Intro.WAV", false, true, false);
  ASSERT_NE(music, nullptr);
  MusicGroup.AddChild(music);
  music->Play(true);
  g_introMusic = music;
  effectsVolume.value = 0.6f;
  engine.EffectsVolume().SetVolume(0.6f);
  GameSoundGroup.SetVolume(0.0f);  // as the menus leave it

  auto* loading = new qzLoadScreen(0);
  engine.PushMLP(loading, true);
  // The stages are done: only the fade is left.
  loading->opacity = 1.0f;
  loading->loaded = true;
  loading->start = true;
  int fadeFrames = 0;
  float lastFade = 0.0f;
  for (int i = 0; i < 100 && engine.CurrentMLP() == loading; ++i) {
    Frame(0.1);
    if (engine.CurrentMLP() != loading) break;  // pushed, and the screen may be gone
    ++fadeFrames;
    lastFade = loading->blackFade;
    ASSERT_EQ(g_introMusic, music);
    EXPECT_GT(lastFade, 0.0f);
    EXPECT_LT(lastFade, 1.0f);
    EXPECT_EQ(music->GetVolume(), 1.0f - lastFade);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(engine.EffectsVolume().OwnVolume(), 0.0f) << "no menu sound over the fading music";
    EXPECT_EQ(GameSoundGroup.OwnVolume(), 0.0f) << "the game is not heard before it is shown";
  }
  ASSERT_EQ(engine.CurrentMLP(), g_gameSession);
  EXPECT_GE(fadeFrames, 15) << "about two seconds of fade at 0.1 s a frame";
  EXPECT_GT(lastFade, 0.85f);
  EXPECT_EQ(g_introMusic, nullptr);
  const std::vector<qzVolumeNode*>& inMusic = MusicGroup.Children();
  EXPECT_EQ(std::find(inMusic.begin(), inMusic.end(), static_cast<qzVolumeNode*>(music)), inMusic.end());
  EXPECT_EQ(GameSoundGroup.OwnVolume(), 0.6f);
  // The session covers the screen at once: the engine took the loading
  // screen off its stack (it deleted itself; the sanitizer sees it freed).
  const std::vector<MLP*>& stack = engine.MLPStack();
  EXPECT_EQ(std::count(stack.begin(), stack.end(), static_cast<MLP*>(loading)), 0);
  engine.SetMLP(&idle, false);
}

}  // namespace
