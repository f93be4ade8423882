// The files a character or pedestrian-type fuzz input is split into, in the
// order its name bytes pick them; make_figure_seeds writes its seeds by them.
#pragma once

#include <cstddef>

inline const char* const kCharacterFuzzFiles[] = {"Body.QZSK",     "Body.QZM", "Idle.QZA",  "Idle_Idle.QZA", "RunF.QZA",
                                                  "RunF_Fire.QZA", "RunL.QZA", "JumpF.QZA", "HitH.QZA",      "DieB.QZA",
                                                  "Attack1.QZA",   "1.CAM",    "RunB.QZA",  "HitL.QZA"};
inline const char* const kPedestrianFuzzFiles[] = {"Body.QZSK", "Body.QZM",    "Body2.QZM",    "Walk.QZA",
                                                   "Run.QZA",   "Show1.QZA",   "AttackH1.QZA", "AttackL1.QZA",
                                                   "Idle.QZA",  "die_back.QZA"};
constexpr size_t kCharacterFuzzFileCount = sizeof kCharacterFuzzFiles / sizeof kCharacterFuzzFiles[0];
constexpr size_t kPedestrianFuzzFileCount = sizeof kPedestrianFuzzFiles / sizeof kPedestrianFuzzFiles[0];
