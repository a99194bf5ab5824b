#pragma once
// Every sound the game plays, synthesized at start-up (no sample files ship with the game).
#include <vector>

#include "platform/audio/Clip.h"

namespace ww {

struct SoundBank {
  eng::ClipPtr throwWhoosh;    // a knife leaving the hand
  eng::ClipPtr woodThunk;      // a knife biting the wheel
  eng::ClipPtr lastHitCrack;   // the final knife splits the wheel
  eng::ClipPtr knifeClang;     // a knife strikes a knife: the run is over
  eng::ClipPtr appleSplat;     // an apple on the rim is hit
  eng::ClipPtr buttonClick;    // UI press
  eng::ClipPtr countdownTick;  // exactly one second, ticking at its start: loop it for a clock
  std::vector<eng::ClipPtr> bossIntro;  // drum hit and brass stab, several takes
  std::vector<eng::ClipPtr> bossOutro;  // short rising victory arpeggios
  eng::ClipPtr unlockChime;
  eng::ClipPtr giftFanfare;
  eng::ClipPtr music;  // seamless loop

  // Every clip, in a fixed order (for dumps, checks and preloading).
  std::vector<eng::ClipPtr> All() const;
};

// Synthesizes the whole bank. Deterministic: every call gives the same samples.
SoundBank MakeSoundBank();
// The same in two parts, so the first screen does not wait for the longer pieces: the sounds
// of play and the buttons first, then the stingers, chimes and music.
SoundBank MakePlaySounds();
void AddLaterSounds(SoundBank& bank);

}  // namespace ww
