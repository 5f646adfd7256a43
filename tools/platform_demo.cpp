// A window on the emulated device: a few coloured rectangles, two timers, and the last key and
// tap in its title; the M key opens a message box. It shows that both backends carry the same
// picture and the same input.
//   METRONOME_BACKEND=headless METRONOME_SCRIPT=demo.txt platform-demo [--still]
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/draw_context.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace {

using namespace platform;

constexpr uintptr_t kFastTimer = 1;  // 100 ms
constexpr uintptr_t kSlowTimer = 2;  // 1 s

class Demo : public WindowHandler {
public:
    intptr_t handle_message(WindowId window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) override {
        switch (message) {
            case WM_PAINT: {
                {
                    PaintScope paint(window);
                    draw(paint.surface(), paint.dirty());
                }
                // The title follows the picture, so whoever sees the new title sees the new
                // picture too.
                update_title(window);
                return 0;
            }
            case WM_ERASEBKGND:
                return 1;
            case WM_KEYDOWN: {
                std::string_view name = virtual_key_name(static_cast<uint32_t>(wparam));
                key_ = name.empty() ? "?" : std::string(name);
                ++keys_;
                if (wparam == 'M')
                    show_message_box(L"Demo", L"A message box over the demo");
                invalidate_rect(window, nullptr, false);
                return 0;
            }
            case WM_LBUTTONDOWN: {
                // Only the mark moves: its old and new places are all that is painted again,
                // so the backends present a small part of the screen, wherever the tap was.
                if (tapped_) {
                    const Rect old_mark = mark();
                    invalidate_rect(window, &old_mark, false);
                }
                tap_ = {lparam_low(lparam), lparam_high(lparam)};
                tapped_ = true;
                const Rect new_mark = mark();
                invalidate_rect(window, &new_mark, false);
                return 0;
            }
            case WM_TIMER:
                ++(wparam == kFastTimer ? fast_ : slow_);
                update_title(window);
                return 0;
            case WM_COPYDATA:
                text_ = copy_data_text(*reinterpret_cast<const CopyData*>(lparam));
                update_title(window);
                set_foreground_window(window);
                return 1;
            case WM_CLOSE:
                destroy_window(window);
                return 0;
            case WM_DESTROY:
                post_quit_message(0);
                return 0;
            default:
                return default_window_proc(window, message, wparam, lparam);
        }
    }

    std::wstring title() const {
        std::string t = "Demo key=" + key_ + " tap=" + std::to_string(tap_.x) + "," +
                        std::to_string(tap_.y) + " t1=" + std::to_string(fast_) +
                        " t2=" + std::to_string(slow_);
        return utf8_to_wide(t) + (text_.empty() ? L"" : L" text=" + text_);
    }

private:
    void update_title(WindowId window) { set_window_text(window, title()); }

    // Only keys and taps change the picture, so both backends show the same one for the same
    // input; the timers only count in the title.
    void draw(Bitmap& surface, const Rect& dirty) {
        DrawContext dc(&surface);
        dc.set_clip(dirty);
        Rect all = surface.bounds();
        dc.fill_rect(all, rgb(0xF0, 0xF0, 0xE0));
        int32_t w = all.width();
        dc.fill_rect({10, 10, w / 2 - 5, 60}, rgb(0xD0, 0x20, 0x20));
        dc.fill_rect({w / 2 + 5, 10, w - 10, 60}, rgb(0x20, 0xA0, 0x30));
        dc.fill_rect({10, 70, w - 10, 110}, rgb(0x20, 0x40, 0xC0));
        // One stripe per key pressed, up to eight.
        for (int i = 0; i < keys_ % 9; ++i) {
            dc.fill_rect({10 + i * 20, 120, 10 + i * 20 + 14, 140}, rgb(0xE0, 0xC0, 0x10));
        }
        if (tapped_)
            dc.fill_rect(mark(), rgb(0, 0, 0));
    }

    Rect mark() const { return {tap_.x - 4, tap_.y - 4, tap_.x + 5, tap_.y + 5}; }

    std::string key_ = "-";
    int keys_ = 0;
    Point tap_{-1, -1};
    bool tapped_ = false;
    int fast_ = 0;
    int slow_ = 0;
    std::wstring text_;
};

}  // namespace

int main(int argc, char** argv) {
    // --still: no timers, so nothing happens on its own (a quiet program to stop from outside).
    bool still = argc > 1 && std::string(argv[1]) == "--still";
    start_device(program_backends());
    Demo demo;
    WindowDesc desc;
    desc.class_name = L"PlatformDemo";
    desc.title = demo.title();
    desc.visible = true;
    WindowId window = create_window(desc, &demo);
    if (!still) {
        set_timer(window, kFastTimer, 100);
        set_timer(window, kSlowTimer, 1000);
    }
    Message m;
    while (get_message(m)) {
        translate_message(m);
        dispatch_message(m);
    }
    std::printf("%s\n", wide_to_utf8(demo.title()).c_str());
    if (is_window(window))
        destroy_window(window);
    return stop_device();
}
