// Picture and text drawing against a plain copy of as many pixels. Each benchmark reports
// "x_copy": its time per call divided by the time a plain copy of its pixel count takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/bitmap.h"
#include "platform/draw_context.h"
#include "skin/canvas.h"
#include "skin/font.h"

namespace {

// The font code asks the settings whether to log: a settings folder of the benchmark's own, so
// a run leaves the user's untouched.
[[maybe_unused]] const bool kPrivateSettings = [] {
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/canvas-bench-registry";
    std::filesystem::create_directories(dir);
    // The final 0 keeps a METRONOME_REGISTRY_DIR that is already set, so a caller can choose
    // another folder. This runs while the program's globals are initialised, before any benchmark
    // body draws text.
    setenv("METRONOME_REGISTRY_DIR", dir.c_str(), 0);
    return true;
}();

using platform::Bitmap;
using platform::DrawContext;
using platform::Rect;
using skinner::CanvasImpl;
using skinner::PictureGeometry;
using skinner::Point;
using skinner::SkinBitmap;

constexpr int32_t kW = 480;
constexpr int32_t kH = 640;

// Fills the bitmap with a repeatable scatter of 24-bit colours, so neighbouring pixels differ. The
// products wrap as unsigned 32-bit values and the mask drops the top byte: pixel (1, 0) becomes
// 0x3779B1, (0, 1) becomes 0x009E37 and (1, 1) their exclusive-or, 0x37E786.
Bitmap pattern(int32_t w, int32_t h) {
    Bitmap b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.set(x, y, static_cast<uint32_t>(x * 2654435761u ^ y * 40503u) & 0xFFFFFF);
    return b;
}

// The mask plane is filled only when mask is true; alpha then picks between graded levels and
// plain on or off.
SkinBitmap skin_bitmap(int32_t w, int32_t h, bool mask, bool alpha, int32_t scale) {
    SkinBitmap b;
    b.width = w;
    b.height = h;
    b.scale = scale;
    b.color = pattern(w, h);
    if (mask) {
        b.mask.resize(w, h, 0xFF);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Graded levels run along the diagonals and wrap after 255: (200, 100) gives 300 &
                // 0xFF = 44. The on-or-off mask clears just the top left 3 x 3 corner, 9 of the
                // 800 pixels of a 40 x 20 button.
                const uint32_t level =
                    alpha ? static_cast<uint32_t>((x + y) & 0xFF) : ((x < 3 && y < 3) ? 0u : 255u);
                b.mask.set(x, y, static_cast<uint8_t>(level));
                if (!alpha && level == 0)
                    b.color.set(x, y, 0xFFFFFF);
            }
    }
    b.alpha = alpha;
    return b;
}

// The border is the same on all four sides. For nine(40, 20, 6, ...) the inner corners are (6, 6)
// and (34, 14), leaving a 28 x 8 centre; with a border of 0 the centre is the whole picture.
PictureGeometry nine(int32_t w, int32_t h, int32_t border, bool stretch, int32_t scale = 1) {
    PictureGeometry g;
    g.outer_top_left = {0, 0};
    g.inner_top_left = {border, border};
    g.inner_bottom_right = {w - border, h - border};
    g.outer_bottom_right = {w, h};
    g.stretch = stretch;
    g.scale = scale;
    return g;
}

// Nanoseconds a plain copy of one pixel takes, measured once.
double copy_ns_per_pixel() {
    // The first caller pays for the measurement and later calls return the stored figure. run()
    // asks for it ahead of its loop, so this time never falls inside a timed draw.
    static const double ns = [] {
        Bitmap src = pattern(kW, kH), dst(kW, kH);
        DrawContext dc(&dst);
        const int rounds = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            dc.blit(Rect{0, 0, kW, kH}, src, Point{0, 0});
            benchmark::DoNotOptimize(dst.pixels());
        }
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        // 200 rounds of 307,200 pixels taking 12.288 ms in total would give 0.2 ns per pixel.
        return took.count() / rounds / (double{kW} * kH);
    }();
    return ns;
}

// Times each draw with its own clock readings, because the ratio needs a total of its own. The
// caller's pixel count must be above zero, as it ends up in the divisor, and should match the area
// drawn.
template <typename Draw>
void run(benchmark::State& state, int64_t pixels, Draw draw) {
    const double base = copy_ns_per_pixel() * static_cast<double>(pixels);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        draw();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    // At 0.2 ns per pixel, 9,600 pixels have a base of 1,920 ns, so a mean draw of 3,840 ns
    // reports 2.
    state.counters["x_copy"] = total / static_cast<double>(state.iterations()) / base;
    state.counters["pixels"] = static_cast<double>(pixels);
}

// The order of the members matters: dc is built from the bitmap's address and canvas from dc, and
// members are initialised in the order they are declared.
struct Screen {
    Bitmap bitmap{kW, kH, 0x336699};
    DrawContext dc{&bitmap};
    CanvasImpl canvas{dc, Point{0, 0}, Point{kW, kH}};
};

// Repeats the blit that the yardstick itself is measured with, so x_copy should come out near 1; a
// value far from that points to a noisy run.
void BM_PlainCopy(benchmark::State& state) {
    Screen s;
    const Bitmap src = pattern(kW, kH);
    run(state, int64_t{kW} * kH, [&] {
        s.dc.blit(Rect{0, 0, kW, kH}, src, Point{0, 0});
        benchmark::DoNotOptimize(s.bitmap.pixels());
    });
}
BENCHMARK(BM_PlainCopy);

void BM_NinePartBackground(benchmark::State& state) {
    Screen s;
    const SkinBitmap bg = skin_bitmap(240, 320, false, false, 1);
    const PictureGeometry g = nine(240, 320, 20, state.range(0) != 0);
    run(state, int64_t{kW} * kH, [&] {
        skinner::draw_picture(bg, g, s.canvas, Point{0, 0}, Point{kW, kH});
        benchmark::DoNotOptimize(s.bitmap.pixels());
    });
}
BENCHMARK(BM_NinePartBackground)->ArgName("stretch")->Arg(1)->Arg(0);

void BM_MaskedButton(benchmark::State& state) {
    Screen s;
    const SkinBitmap button = skin_bitmap(40, 20, true, false, 1);
    const PictureGeometry g = nine(40, 20, 6, state.range(0) != 0);
    // The count is that of the destination, 9,600 pixels, not the 800 of the source picture.
    run(state, int64_t{200} * 48, [&] {
        skinner::draw_picture(button, g, s.canvas, Point{10, 10}, Point{200, 48});
        benchmark::DoNotOptimize(s.bitmap.pixels());
    });
}
BENCHMARK(BM_MaskedButton)->ArgName("stretch")->Arg(1)->Arg(0);

// Borders and centre one skin pixel wide: drawn as solid lines and bars.
void BM_SingleColourButton(benchmark::State& state) {
    Screen s;
    const SkinBitmap button = skin_bitmap(3, 3, false, false, 1);
    const PictureGeometry g = nine(3, 3, 1, true);
    run(state, int64_t{200} * 48, [&] {
        skinner::draw_picture(button, g, s.canvas, Point{10, 10}, Point{200, 48});
        benchmark::DoNotOptimize(s.bitmap.pixels());
    });
}
BENCHMARK(BM_SingleColourButton);

void BM_AlphaBlendFullScreen(benchmark::State& state) {
    Screen s;
    const SkinBitmap glow = skin_bitmap(kW, kH, true, true, 1);
    // No border and a source as large as the screen: nothing needs enlarging, which leaves the
    // blending as the main cost.
    const PictureGeometry g = nine(kW, kH, 0, true);
    run(state, int64_t{kW} * kH, [&] {
        skinner::draw_picture(glow, g, s.canvas, Point{0, 0}, Point{kW, kH});
        benchmark::DoNotOptimize(s.bitmap.pixels());
    });
}
BENCHMARK(BM_AlphaBlendFullScreen);

void BM_TextLine(benchmark::State& state) {
    Screen s;
    skinner::FontDesc desc;
    desc.scale = 2;
    const skinner::Font font(desc);
    const std::wstring text = L"Allegro moderato 120 BPM";
    const Point size = skinner::measure_text(font, text);
    // The pixel count is the measured box around the text, gaps between letters included. Building
    // the font and measuring the text stay outside the timing.
    run(state, int64_t{size.x} * size.y, [&] {
        skinner::draw_text(font, s.canvas, skinner::Color{255, 255, 255, 0}, text, Point{20, 300},
                           size, skinner::kAlignLeft, skinner::kAlignTop);
        benchmark::DoNotOptimize(s.bitmap.pixels());
    });
}
BENCHMARK(BM_TextLine);

// What one full repaint of a typical 480 x 640 form draws: a background, a dozen masked
// buttons, a blended glow, a few lines of text.
void BM_TypicalRepaint(benchmark::State& state) {
    Screen s;
    const SkinBitmap bg = skin_bitmap(240, 320, false, false, 1);
    const SkinBitmap button = skin_bitmap(40, 20, true, false, 1);
    const SkinBitmap glow = skin_bitmap(120, 120, true, true, 1);
    skinner::FontDesc desc;
    desc.scale = 2;
    const skinner::Font font(desc);
    // Compared with one copy of the screen, although the overlapping parts cover about 444,000
    // pixels, some 1.45 times as many.
    run(state, int64_t{kW} * kH, [&] {
        skinner::draw_picture(bg, nine(240, 320, 20, true), s.canvas, Point{0, 0}, Point{kW, kH});
        // Three columns at x = 20, 170 and 320 and four rows from y = 200 to 500; the last button
        // ends at (460, 560), inside the screen. Even indexes set the stretch flag and odd ones
        // clear it, six of each.
        for (int32_t i = 0; i < 12; ++i) {
            skinner::draw_picture(button, nine(40, 20, 6, i % 2 == 0), s.canvas,
                                  Point{20 + (i % 3) * 150, 200 + (i / 3) * 100}, Point{140, 60});
        }
        skinner::draw_picture(glow, nine(120, 120, 0, true), s.canvas, Point{180, 40},
                              Point{120, 120});
        // The text boxes span x = 20 to 170 and end at y = 166, clear of the glow at x = 180 and
        // the buttons at y = 200.
        for (int32_t i = 0; i < 4; ++i) {
            skinner::draw_text_fitted(font, s.canvas, skinner::Color{255, 255, 255, 0},
                                      L"Andante 76", Point{20, 10 + 40 * i}, Point{150, 36},
                                      skinner::kAlignCenter, skinner::kAlignVCenter);
        }
        benchmark::DoNotOptimize(s.bitmap.pixels());
    });
}
BENCHMARK(BM_TypicalRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
