#include <vector>

#include "bench/bench.h"
#include "content/sound/Sounds.h"
#include "platform/audio/Mixer.h"

// One second of output with eight sounds going, in the device's block size. Two voices are
// pitched, as varied knife hits are, so the interpolating path is in the figure too.
WW_BENCH(audio_mix_1s_8_voices) {
  const ww::SoundBank bank = ww::MakeSoundBank();
  const eng::ClipPtr clips[8] = {bank.music,        bank.throwWhoosh, bank.woodThunk,
                                 bank.knifeClang,   bank.appleSplat,  bank.lastHitCrack,
                                 bank.bossIntro[0], bank.unlockChime};
  eng::Mixer mixer;
  for (int i = 0; i < 8; ++i) {
    const eng::SourceId id = mixer.CreateSource();
    mixer.SetClip(id, clips[i]);
    mixer.SetLoop(id, true);
    mixer.SetVolume(id, 0.6f);
    if (i >= 6) mixer.SetPitch(id, 1.07f);
    mixer.Play(id);
  }
  constexpr int kBlock = 1024;
  std::vector<float> out(2 * kBlock);
  double us = bench::MicrosPerCall([&] {
    for (int done = 0; done < 44100; done += kBlock) mixer.Mix(out.data(), kBlock);
  });
  reporter.Report("audio_mix_1s_8_voices", us, "us");
}

WW_BENCH(audio_generate_bank) {
  size_t frames = 0;
  double us = bench::MicrosPerCall(
      [&] {
        const ww::SoundBank bank = ww::MakeSoundBank();
        frames += bank.music->Frames();
      },
      3, 0.5);
  if (frames == 0) reporter.Report("audio_generate_bank_empty", 1, "");
  reporter.Report("audio_generate_bank", us / 1000.0, "ms");
}
