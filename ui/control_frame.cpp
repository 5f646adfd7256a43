/*
 * Splits a text into lines, measures them and paints them over a background picture. Skin
 * properties are read first and the text is laid out from them; painting then uses the stored
 * lines and does no breaking of its own. A change of text, rectangle or skin therefore has to pass
 * through layout_text, or the lines and the reported size go stale.
 */
#include "ui/control_frame.h"

#include <algorithm>

#include "skin/canvas.h"
#include "ui/control_button_base.h"

namespace skinner {

// Scans once, keeping the start of the current line and the last place it may break. With one unit
// per character and 5 available, "aa bb cc" still fits at the second space (5), is too wide at the
// end (8), and so gives "aa bb" and "cc". Without wrap the text stays one line, line feeds
// included. The result always holds at least one line, which is empty for empty text.
std::vector<std::wstring> break_lines(const std::wstring& t, int32_t available, bool wrap,
                                      const std::function<int32_t(const std::wstring&)>& width) {
    std::vector<std::wstring> lines;
    if (!wrap) {
        lines.push_back(t);
        return lines;
    }
    const size_t n = t.size();
    size_t start = 0;  // S: where the current line begins
    size_t cand = 0;   // B: the last break candidate
    auto part = [&](size_t from, size_t to) { return t.substr(from, to - from); };
    // Breaks at the last candidate when the line up to i is too wide. A line without a
    // candidate of its own (cand == start) keeps going: a word wider than the line then
    // stands alone, cut by the clip, instead of leaving an empty line and losing a letter.
    auto check = [&](size_t i) {
        if (cand <= start || width(part(start, i)) <= available)
            return false;
        lines.push_back(part(start, cand));
        // Skips the character at the break itself, so the separating space belongs to neither
        // line.
        start = cand = cand + 1;
        return true;
    };
    auto end_line = [&](size_t i) {
        if (!check(i)) {
            lines.push_back(part(start, i));
            start = cand = i + 1;
        }
    };
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = t[i];
        if (c <= 32) {
            // The width is tested before this space becomes the candidate; the other way round,
            // the break would fall behind the word that no longer fits.
            check(i);
            cand = i;
        }
        if (c == L'\n') {
            end_line(i);
        } else if (c == L'\\' && i + 1 < n && t[i + 1] == L'n') {
            check(i);
            end_line(i);
            // end_line steps over one character only, but this separator has two; the extra step
            // keeps the letter n out of the next line.
            start = cand = i + 2;
            ++i;
        }
    }
    check(n);
    end_line(n);
    return lines;
}

ControlFrame::ControlFrame(Container* container, const std::wstring& name, ControlSource source)
    : Control(container, name, source) {
    set_want_focus(false);
    read_frame_properties();
}

ControlFrame::~ControlFrame() = default;

void ControlFrame::read_frame_properties() {
    border_min_ = get_point(L"BorderMin", Point{0, 0});
    // A skin that gives only BorderMin gets the same borders on the opposite sides.
    border_max_ = get_point(L"BorderMax", border_min_);
    // Back to centred before each read, so a reload does not keep the alignment of the previous
    // skin when the new one gives none.
    halign_ = 1;
    valign_ = 1;
    const int32_t h = halign_from_text(get_string(L"HAlignment", L""));
    if (h >= 0)
        halign_ = h;
    const int32_t v = valign_from_text(get_string(L"VAlignment", L""));
    if (v >= 0)
        valign_ = v;
    background_ = get_picture(L"Normal", Picture());
    font_ = get_font(L"Normal", Font());
    color_ = get_color(L"Normal", Color{});
    text_ = get_string(L"Text", L"");
    wrap_ = get_int(L"Wrap", 0) != 0;
    auto_size_ = get_int(L"AutoSize", 0) != 0;
    ellipsis_ = get_int(L"Ellipsis", 0) != 0;
    // Must come last: the layout uses the borders, font and flags read above.
    layout_text(text_);
}

void ControlFrame::layout_text(const std::wstring& text) {
    const int32_t available = get_size().x - border_min_.x - border_max_.x;
    lines_ = break_lines(text, available, wrap_,
                         [this](const std::wstring& s) { return measure_text(font_, s).x; });
    Point size{0, 0};
    if (auto_size_) {
        for (const std::wstring& line : lines_) {
            const Point m = measure_text(font_, line);
            size.x = std::max(size.x, m.x);
            size.y += m.y;
        }
    }
    text_size_ =
        Point{size.x + border_min_.x + border_max_.x, size.y + border_min_.y + border_max_.y};
}

void ControlFrame::set_text(const std::wstring& text) {
    if (text == text_)
        return;
    text_ = text;
    layout_text(text_);
    invalidate();
}

void ControlFrame::set_rect(Point position, Point size) {
    Control::set_rect(position, size);
    layout_text(text_);
}

Point ControlFrame::get_preferred_size() {
    const Point d = get_design_size();
    return Point{std::max(text_size_.x, d.x), std::max(text_size_.y, d.y)};
}

void ControlFrame::reload() {
    Control::reload();
    read_frame_properties();
}

void ControlFrame::paint(CanvasImpl& canvas, Point, Point) {
    const Point pos = get_position();
    const Point size = get_size();
    draw_picture(background_, canvas, pos, size);
    auto draw = [&](const std::wstring& line, Point at, Point extent, int32_t valign) {
        if (ellipsis_) {
            draw_text_fitted(font_, canvas, color_, line, at, extent, halign_, valign);
        } else {
            draw_text(font_, canvas, color_, line, at, extent, halign_, valign);
        }
    };
    const int32_t inner_w = size.x - border_min_.x - border_max_.x;
    if (lines_.size() == 1) {
        Point at{pos.x + border_min_.x, pos.y + border_min_.y};
        Point extent{inner_w, size.y - border_min_.y - border_max_.y};
        // A centred single line may use the borders for its height. Taking the smaller border from
        // both sides leaves the centre where it was: height 20 with borders 2 and 6 turns 2..14
        // into 0..16, both centred on 8.
        if (valign_ == 1) {
            const int32_t m = std::min(border_min_.y, border_max_.y);
            at.y -= m;
            extent.y += 2 * m;
        }
        draw(lines_.front(), at, extent, valign_);
    } else {
        const ScopedClip clip(canvas, pos, size);
        std::vector<int32_t> heights;
        int32_t total = 0;
        for (const std::wstring& line : lines_) {
            heights.push_back(measure_text(font_, line).y);
            total += heights.back();
        }
        int32_t offset = border_min_.y;
        // Text taller than the control starts at the top border instead of above it.
        if (valign_ == 1)
            offset = border_min_.y + std::max(0, (size.y - total) / 2);
        // Here remaining comes out equal to total, so no line is dropped below; text that is too
        // tall loses its top to the clip.
        if (valign_ == 2)
            offset = size.y - border_max_.y - total;
        int32_t top = pos.y + offset;
        int32_t remaining = size.y - offset - border_max_.y;
        for (size_t i = 0; i < lines_.size(); ++i) {
            const int32_t h = heights[i];
            // Only whole lines are drawn: with 30 left and lines of 12, two are drawn and the
            // third stops the loop.
            if (h > remaining) {
                if (ellipsis_) {
                    draw_text(font_, canvas, color_, L"\u2026",
                              Point{pos.x + border_min_.x, pos.y + size.y - border_max_.y - h},
                              Point{inner_w, h}, halign_, 0);
                }
                break;
            }
            draw(lines_[i], Point{pos.x + border_min_.x, top}, Point{inner_w, h}, 0);
            top += h;
            remaining -= h;
        }
    }
    draw_focus(canvas);
}

}  // namespace skinner
