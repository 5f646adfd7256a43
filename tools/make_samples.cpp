// Writes the metronome's two beat samples beside the programs: ding.wav, a bright bell-like
// accent, and chpok.wav, a short woody click. 16-bit mono 44100 Hz PCM, 0.1 s each, every run
// byte for byte the same.
//
//   make_samples OUTPUT_DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 4410;
constexpr double kPi = 3.14159265358979323846;

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void put_id(std::vector<uint8_t>& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

bool write_wav(const std::string& path, const std::vector<double>& signal) {
    std::vector<uint8_t> b;
    const auto data_bytes = static_cast<uint32_t>(signal.size() * 2);
    put_id(b, "RIFF");
    put32(b, 36 + data_bytes);
    put_id(b, "WAVE");
    put_id(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, kRate);
    put32(b, kRate * 2);
    put16(b, 2);
    put16(b, 16);
    put_id(b, "data");
    put32(b, data_bytes);
    for (double s : signal) {
        const double clipped = std::fmax(-1.0, std::fmin(1.0, s));
        put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(clipped * 32767.0))));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

// Scales to the given peak and lets the last 5 ms fade out, so the cut at 0.1 s is silent.
void finish(std::vector<double>& s, double peak) {
    double max = 0.0;
    for (double v : s)
        max = std::fmax(max, std::fabs(v));
    const int fade = kRate / 200;
    for (int i = 0; i < kFrames; ++i) {
        s[static_cast<size_t>(i)] *= peak / max;
        if (i >= kFrames - fade)
            s[static_cast<size_t>(i)] *= static_cast<double>(kFrames - 1 - i) / fade;
    }
}

// Inharmonic partials of a small bell, each with its own decay, over a sharp strike.
std::vector<double> ding() {
    const struct {
        double ratio, level, decay;
    } partials[] = {{1.0, 1.0, 18.0}, {2.76, 0.55, 26.0}, {5.40, 0.35, 38.0}, {8.93, 0.2, 55.0}};
    const double base = 1760.0;
    std::vector<double> s(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::fmin(1.0, t / 0.0015);
        double v = 0.0;
        for (const auto& p : partials) {
            v += p.level * std::exp(-p.decay * t) * std::sin(2.0 * kPi * base * p.ratio * t);
        }
        s[static_cast<size_t>(i)] = attack * v;
    }
    finish(s, 0.85);
    return s;
}

// A burst of filtered noise over a quickly damped low tone: a stick on wood.
std::vector<double> chpok() {
    std::vector<double> s(kFrames);
    uint32_t seed = 12345;
    double low = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        low += 0.35 * (noise - low);  // soften the noise to a knock
        const double knock = low * std::exp(-t / 0.004);
        const double body = std::exp(-t / 0.012) * std::sin(2.0 * kPi * 820.0 * t) +
                            0.5 * std::exp(-t / 0.008) * std::sin(2.0 * kPi * 1930.0 * t);
        s[static_cast<size_t>(i)] = 0.9 * knock + body;
    }
    finish(s, 0.75);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!write_wav(dir + "/ding.wav", ding()) || !write_wav(dir + "/chpok.wav", chpok())) {
        std::fprintf(stderr, "make_samples: can't write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
