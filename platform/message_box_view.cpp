/*
 * Shows a message box by putting a layer over the device screen and running a message loop on the
 * calling thread until the box is answered. show_on_screen builds the layer, which wraps the text
 * and fixes its layout once, then pumps messages; keys and taps reach the layer from inside
 * get_message and set its answered flag, which ends the loop. The layer lives on the caller's
 * stack, so it is taken off the screen before the function returns.
 */
#include "platform/message_box_view.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/device.h"
#include "platform/draw_context.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/screen_layer.h"
#include "platform/text.h"
#include "platform/virtual_keys.h"

namespace platform {
namespace {

constexpr Pixel kFrame = 0x000000;
constexpr Pixel kBody = 0xFFFFFF;
constexpr Pixel kCaption = 0x0A246A;
constexpr Pixel kCaptionText = 0xFFFFFF;
constexpr Pixel kText = 0x000000;
constexpr Pixel kButton = 0xD4D0C8;
constexpr int32_t kMargin = 6;
constexpr int32_t kButtonWidth = 60;

// Atomic because boxes may be open on several threads at once; a box shown from within another
// box's loop counts as well.
std::atomic<int> g_open{0};

}  // namespace

std::vector<std::wstring> wrap_message_text(const std::wstring& text, int32_t width) {
    const auto fits = [&](const std::wstring& s) {
        return measure_text(&shell_font(), s).cx <= width;
    };
    std::vector<std::wstring> lines;
    size_t start = 0;
    // start may equal the size, so empty text gives one empty line and text ending in a line break
    // gives an empty last line.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        std::wstring para = text.substr(start, end == std::wstring::npos ? end : end - start);
        std::wstring line;
        size_t i = 0;
        while (i <= para.size()) {
            size_t space = para.find(L' ', i);
            std::wstring word = para.substr(i, space == std::wstring::npos ? space : space - i);
            // Two spaces in a row give an empty word, which keeps the second space inside a line;
            // spaces at the start of a paragraph are dropped, because line is still empty then.
            std::wstring candidate = line.empty() ? word : line + L" " + word;
            if (fits(candidate)) {
                line = candidate;
            } else {
                if (!line.empty())
                    lines.push_back(line);
                // A path in a fatal box must stay readable to its end.
                while (!fits(word)) {
                    // The longest prefix that fits, but at least one character, so that each round
                    // shortens the word.
                    size_t n = 1;
                    while (n < word.size() && fits(word.substr(0, n + 1)))
                        ++n;
                    const size_t sep = word.find_last_of(L"/\\", n - 1);
                    // Moves the break back to just after a slash when that keeps at least half of
                    // the prefix: with n 10, a slash at index 6 gives 7 (14 >= 10), while one at
                    // index 3 is ignored (8 < 10).
                    if (sep != std::wstring::npos && sep + 1 < n && (sep + 1) * 2 >= n)
                        n = sep + 1;
                    // Reached by a single character wider than the line: cutting it off would
                    // leave an empty word and so an extra empty line.
                    if (n >= word.size())
                        break;
                    lines.push_back(word.substr(0, n));
                    word.erase(0, n);
                }
                // The rest of a broken word starts the next line, and later words may still join
                // it.
                line = word;
            }
            if (space == std::wstring::npos)
                break;
            i = space + 1;
        }
        lines.push_back(line);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return lines;
}

namespace {

class MessageBoxLayer : public ScreenLayer {
public:
    MessageBoxLayer(std::wstring caption, const std::wstring& text) : caption_(std::move(caption)) {
        Size screen = screen_size();
        int32_t width = std::max<int32_t>(screen.cx - 2 * kMargin, 40);
        line_height_ = shell_font().line_height();
        lines_ = wrap_message_text(text, width - 2 * kMargin);
        // Caption bar, text and button row, each followed by a margin: with 13-pixel lines and two
        // lines of text, 17 + 6 + 26 + 6 + 19 + 6 = 80.
        int32_t height = line_height_ + 4 + kMargin +
                         static_cast<int32_t>(lines_.size()) * line_height_ + kMargin +
                         line_height_ + 6 + kMargin;
        height = std::min(height, screen.cy);
        int32_t left = (screen.cx - width) / 2;
        int32_t top = std::max<int32_t>((screen.cy - height) / 2, 0);
        bounds_ = {left, top, left + width, top + height};
        int32_t bw = std::min(kButtonWidth * device_profile().dpi / 96, width - 2 * kMargin);
        int32_t bh = line_height_ + 6;
        button_ = {(width - bw) / 2, height - kMargin - bh, (width + bw) / 2, height - kMargin};
    }

    const Rect& bounds() const { return bounds_; }
    bool answered() const { return answered_; }

    void paint_layer(Bitmap& surface, const Rect& dirty) override {
        DrawContext dc(&surface);
        dc.set_clip(dirty);
        Rect all = surface.bounds();
        dc.fill_rect(all, kFrame);
        dc.fill_rect({1, 1, all.right - 1, all.bottom - 1}, kBody);
        Rect caption{1, 1, all.right - 1, 1 + line_height_ + 4};
        dc.fill_rect(caption, kCaption);
        draw_text(dc, &shell_font(), caption_,
                  {caption.left + 4, caption.top, caption.right - 4, caption.bottom}, kCaptionText,
                  kTextSingleLine | kTextVCenter | kTextLeft);
        int32_t y = caption.bottom + kMargin;
        for (const std::wstring& line : lines_) {
            draw_text(dc, &shell_font(), line, {kMargin, y, all.right - kMargin, y + line_height_},
                      kText, kTextSingleLine | kTextLeft);
            y += line_height_;
        }
        // Drawn last, so the button covers text lines that run into it when the height was capped
        // to the screen.
        dc.fill_rect(button_, kFrame);
        dc.fill_rect({button_.left + 1, button_.top + 1, button_.right - 1, button_.bottom - 1},
                     kButton);
        draw_text(dc, &shell_font(), L"OK", button_, kText,
                  kTextSingleLine | kTextVCenter | kTextCenter);
    }

    // Modal: every key and tap is the box's.
    bool on_layer_key(uint32_t key, bool down) override {
        if (down && (key == VK_RETURN || key == VK_TSOFT1))
            answer();
        return true;
    }

    bool on_layer_stylus(StylusAction action, Point p) override {
        // The point is in screen coordinates, so the button is moved there first. A press must
        // begin and end on the button: sliding off before lifting leaves the box open.
        Rect button = button_.offset(bounds_.left, bounds_.top);
        if (action == StylusAction::Down || action == StylusAction::DoubleDown) {
            pressed_ = button.contains(p);
        } else if (action == StylusAction::Up) {
            if (pressed_ && button.contains(p))
                answer();
            pressed_ = false;
        }
        return true;
    }

private:
    // Must run on the thread whose loop shows the box, since the wake-up goes to the calling
    // thread.
    void answer() {
        answered_ = true;
        // Input taken by a layer makes no message: wake the box's loop to see the answer.
        post_thread_message(current_thread_id(), WM_NULL, 0, 0);
    }

    std::wstring caption_;
    std::vector<std::wstring> lines_;
    int32_t line_height_ = 13;
    Rect bounds_;
    // Relative to the box's top left corner, unlike bounds_, which is in screen coordinates.
    Rect button_;
    bool pressed_ = false;
    bool answered_ = false;
};

void show_on_screen(const std::wstring& caption, const std::wstring& text) {
    MessageBoxLayer box(caption, text);
    LayerId layer = add_screen_layer(&box, LayerLevel::Overlay, box.bounds());
    ++g_open;
    bool quit = false;
    int quit_code = 0;
    Message m;
    while (!box.answered()) {
        if (!get_message(m)) {
            // The program is ending: the box counts as answered, and the loop outside must see
            // the quit too.
            quit = true;
            quit_code = static_cast<int>(m.wparam);
            break;
        }
        translate_message(m);
        dispatch_message(m);
    }
    // Must come before box goes out of scope, since the layer was added by its address.
    remove_screen_layer(layer);
    --g_open;
    // Taking the quit cleared it from the queue, so it is posted again with the same code; with
    // nested boxes each loop passes it outwards in turn.
    if (quit)
        post_quit_message(quit_code);
}

}  // namespace

void install_message_box_view() {
    set_message_box_handler(show_on_screen);
}

int open_message_boxes() {
    return g_open.load();
}

}  // namespace platform
