// Writes the small sound-effect clips of content/assets/audio: tones and filtered noise,
// 11025 Hz, 8-bit mono, so each is a few kilobytes. Run: sd_make_clips OUTPUT_DIR

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 11025;
constexpr double kPi = 3.14159265358979323846;

// WAV numbers are little-endian, so the lowest byte goes first whatever the host's order: 11025
// (0x2B11) becomes 11 2B 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

bool Write(const std::string& path, const std::vector<float>& s) {
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts all that follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
  // data header, then one byte per sample.
  Put32(b, uint32_t(36 + s.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, kRate);
  Put32(b, kRate);  // bytes per second
  Put16(b, 1);      // block align
  Put16(b, 8);      // bits
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, uint32_t(s.size()));
  for (float v : s) {
    const float c = v < -1 ? -1 : v > 1 ? 1 : v;
    // 8-bit WAV samples are unsigned with silence at 128, so -1 maps to 1, 0 to 128 and 1 to 255.
    b.push_back(uint8_t(std::lround(128 + c * 127)));
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // The file is closed even after a short write, and a failing close counts too, since buffered
  // bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

// `seconds` of samples from f(t), with short fades so clips start and end without a click.
std::vector<float> Make(double seconds, const std::function<double(double)>& f) {
  const int n = int(seconds * kRate);
  std::vector<float> s(static_cast<size_t>(n));
  const double fade = 0.005;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    double env = 1;
    if (t < fade) env = t / fade;
    if (seconds - t < fade) env = (seconds - t) / fade;
    s[size_t(i)] = float(f(t) * env);
  }
  return s;
}

double Tone(double hz, double t) {
  return std::sin(2 * kPi * hz * t);
}

// The fixed seed makes each run write the same noise. Both loops draw from this one sequence, so
// swapping their order changes their samples.
uint32_t gNoise = 12345;
double Noise() {
  gNoise = gNoise * 1664525u + 1013904223u;
  // Drops the low 8 bits, which repeat quickly in this kind of generator, and scales the rest to
  // -1 up to just under 1.
  return double(gNoise >> 8) / double(1u << 24) * 2 - 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sd_make_clips OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  // Rising three-note chime.
  ok &= Write(dir + "/win.wav", Make(0.6, [](double t) {
                const double hz = t < 0.2 ? 523.25 : t < 0.4 ? 659.25 : 783.99;
                // The decay restarts with each 0.2 s note.
                return 0.6 * Tone(hz, t) * std::exp(-3 * std::fmod(t, 0.2));
              }));
  ok &= Write(dir + "/click.wav",
              Make(0.05, [](double t) { return 0.7 * Tone(1800, t) * std::exp(-80 * t); }));
  ok &=
      Write(dir + "/popup.wav",
            Make(0.15, [](double t) { return 0.6 * Tone(600 + 2400 * t, t) * std::exp(-10 * t); }));
  ok &= Write(dir + "/correct.wav", Make(0.3, [](double t) {
                return 0.6 * Tone(t < 0.12 ? 880 : 1318.5, t) * std::exp(-6 * t);
              }));
  ok &= Write(dir + "/wrong.wav", Make(0.4, [](double t) {
                return 0.5 * (Tone(110, t) > 0 ? 1 : -1) * std::exp(-4 * t);
              }));
  // Loops: rolling tyres (low noise) and a ticking chain.
  double low = 0;
  ok &= Write(dir + "/ride_loop.wav", Make(1.0, [&](double) {
                // A low-pass filter: each sample moves 8% of the way towards new noise. It relies
                // on Make calling this once per sample, in order.
                low += (Noise() - low) * 0.08;
                return 1.5 * low;
              }));
  ok &= Write(dir + "/chain_loop.wav", Make(0.5, [](double t) {
                // Sixteen ticks a second, so the half-second clip holds exactly eight and the
                // rhythm carries over the loop point.
                const double p = std::fmod(t, 0.0625);
                return 0.5 * Noise() * std::exp(-120 * p);
              }));
  if (!ok) std::fprintf(stderr, "sd_make_clips: could not write every clip to %s\n", dir.c_str());
  return ok ? 0 : 1;
}
