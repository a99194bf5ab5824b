// sound_dump OUTDIR: writes every clip of the sound bank to OUTDIR/<name>.wav (16-bit mono) so
// the sounds can be listened to and inspected without running the game.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/sound/Sounds.h"

namespace {

// Puts the low byte first, as WAV needs whatever the host's own byte order: 0x1234 goes out as 34
// 12.
void Put16(std::ofstream& f, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  f.write(b, 2);
}
void Put32(std::ofstream& f, uint32_t v) {
  for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool WriteWav(const std::filesystem::path& path, const eng::AudioClip& clip) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  // Two bytes for each mono frame. The size is worked out before the header, so nothing has to be
  // patched once the samples are out.
  const uint32_t dataBytes = static_cast<uint32_t>(clip.Frames() * 2);
  f.write("RIFF", 4);
  // RIFF counts what follows its first 8 bytes: 36 more header bytes and the samples. A 100-frame
  // clip gives 236 in a 244-byte file.
  Put32(f, 36 + dataBytes);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, 1);  // mono
  Put32(f, static_cast<uint32_t>(clip.SampleRate()));
  Put32(f, static_cast<uint32_t>(clip.SampleRate() * 2));
  Put16(f, 2);
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, dataBytes);
  for (float s : clip.Samples()) {
    // Clamping comes first so that a loud sample sticks at full scale instead of wrapping in the
    // 16-bit cast: 1.5 gives 32767 and -1 gives -32767.
    const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    Put16(f, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound_dump OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "sound_dump: cannot create %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  const ww::SoundBank bank = ww::MakeSoundBank();
  int written = 0;
  for (const eng::ClipPtr& clip : bank.All()) {
    const std::filesystem::path path = dir / (clip->Name() + ".wav");
    if (!WriteWav(path, *clip)) {
      std::fprintf(stderr, "sound_dump: cannot write %s\n", path.string().c_str());
      return 1;
    }
    // The floor keeps log10 away from zero: a silent clip prints -180.00, and a peak of 0.5 prints
    // -6.02.
    std::printf("%-14s %6.3f s  peak %6.2f dBFS\n", clip->Name().c_str(), clip->Length(),
                20.0 * std::log10(std::max(1e-9f, clip->Peak())));
    ++written;
  }
  std::printf("%d clips written to %s\n", written, argv[1]);
  return 0;
}
