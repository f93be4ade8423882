// The front end's construction and the screens it keeps for the whole run:
// BuildFrontEnd makes the menus, the option pages with their rows, the
// credits, the game session, and loads the settings; the getters reach the
// screens. Also the row layout every option page shares and the states of
// the Video page's rows.
#pragma once

#include <cstdint>

class MLP;
class qzCreditsScreen;
class qzMainMenu;
class qzMenuScreen;
class qzOptionsMenu;

// Called once by the start-up, after video, sound, input, language and fonts
// (tests may call it again: the screens are made only once).
void BuildFrontEnd();
qzMainMenu* GetMainMenu();
qzOptionsMenu* GetOptionsMenu();
qzMenuScreen* GetVideoMenu();
qzMenuScreen* GetAudioMenu();
qzMenuScreen* GetControlsMenu();
qzCreditsScreen* GetCreditsScreen();
// Deletes the screens, so that the next BuildFrontEnd makes them again on
// another engine (tests; the program keeps them to its end).
void ReleaseFrontEnd();

// Enables the main menu's continue entry; enabling it while a game is loaded
// keeps the session updated and on the stack under the menus.
void EnableContinueEntry(bool enable);

// Rows stacked from y = 277 - 9 n, 18 pixels apart, at x = 135; Escape and
// Backspace activate the last row (the way back).
void LayoutMenuRows(qzMenuScreen* page);
// The shader-detail row needs pixel shaders; the car-reflection row needs
// version 2.0 and shader detail above the lowest.
void UpdateVideoRowStates();

// 1 when the main menu's single-player entry led into the prologue, 0 for
// multiplayer; the end of the prologue reads it.
extern uint8_t SinglePlayerChosen;
