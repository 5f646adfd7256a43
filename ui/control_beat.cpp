#include "ui/control_beat.h"

#include <algorithm>

#include "skin/canvas.h"
#include "ui/container.h"

namespace skinner {

namespace {

bool has(const Picture& p) {
    const platform::Size s = p.size();
    return s.cx > 0 && s.cy > 0;
}

}  // namespace

ControlBeat::ControlBeat(Container* container, const std::wstring& name, ControlSource source)
    : Control(container, name, source) {
    set_want_focus(false);
    read_beat_properties();
}

ControlBeat::~ControlBeat() = default;

void ControlBeat::read_beat_properties() {
    mark_ = get_picture(L"Mark", Picture());
    mark_on_ = get_picture(L"MarkOn", mark_);
    mark_dimmed_ = get_picture(L"MarkDimmed", mark_on_);
    accent_ = get_picture(L"Accent", mark_);
    accent_on_ = get_picture(L"AccentOn", mark_on_);
    // A skin that draws no accents of its own dims them as it dims the marks.
    const bool own_accents = has(get_picture(L"AccentOn", Picture()));
    accent_dimmed_ = get_picture(L"AccentDimmed", own_accents ? accent_on_ : mark_dimmed_);
    const platform::Size natural = mark_.size();
    mark_size_ = get_point(L"MarkSize", Point{natural.cx, natural.cy});
    spacing_ = std::max(get_int_scaled(L"Spacing", 0), 0);
}

void ControlBeat::reload() {
    Control::reload();
    read_beat_properties();
    invalidate();
}

bool ControlBeat::hit_test(Point) {
    return false;
}

void ControlBeat::changed() {
    invalidate();
    on_changed(this);
}

void ControlBeat::set_beats(int32_t count, uint32_t accent_mask) {
    count = std::clamp(count, 0, max_beats);
    const uint32_t mask = count >= 32 ? accent_mask : accent_mask & ((1u << count) - 1);
    if (count == count_ && mask == accent_mask_)
        return;
    const int32_t lit_before = get_lit();
    count_ = count;
    accent_mask_ = mask;
    if (get_lit() != lit_before)
        lit_ = -1;
    changed();
}

void ControlBeat::set_lit(int32_t index, bool dimmed) {
    if (index < 0 || index >= count_)
        index = -1;
    if (index == lit_ && dimmed == dimmed_)
        return;
    // Only the marks whose look changes are repainted: a beat repaints two marks, not the row.
    if (is_visible()) {
        for (const int32_t mark : {lit_, index}) {
            if (mark < 0)
                continue;
            Point position, size;
            mark_rect(mark, position, size);
            get_container()->invalidate_rect(position, size);
        }
    }
    lit_ = index;
    dimmed_ = dimmed;
    on_changed(this);
}

void ControlBeat::mark_rect(int32_t i, Point& position, Point& size) const {
    const Point box{std::max(get_size().x, 0), std::max(get_size().y, 0)};
    Point mark = mark_size_;
    if (mark.x <= 0 || mark.y <= 0)
        mark = Point{box.y, box.y};
    const int32_t n = std::max(count_, 1);
    int32_t gap = spacing_;
    // A row wider or taller than the control shrinks marks and gaps alike (round marks stay
    // round), so that it keeps its proportions and stays inside.
    int64_t num = 1, den = 1;
    const int64_t need = static_cast<int64_t>(n) * mark.x + static_cast<int64_t>(n - 1) * gap;
    if (need > box.x) {
        num = box.x;
        den = need;
    }
    if (mark.y > box.y && static_cast<int64_t>(box.y) * den < num * mark.y) {
        num = box.y;
        den = mark.y;
    }
    if (num != den) {
        mark = Point{std::max(static_cast<int32_t>(mark.x * num / den), 1),
                     std::max(static_cast<int32_t>(mark.y * num / den), 1)};
        gap = static_cast<int32_t>(gap * num / den);
        // Marks of one pixel that still do not fit give up their gaps first.
        if (n * mark.x + (n - 1) * gap > box.x)
            gap = n > 1 ? std::max((box.x - n * mark.x) / (n - 1), 0) : 0;
    }
    mark.y = std::min(mark.y, box.y);
    const int32_t used = n * mark.x + (n - 1) * gap;
    const Point pos = get_position();
    position = Point{pos.x + std::max((box.x - used) / 2, 0) + i * (mark.x + gap),
                     pos.y + (box.y - mark.y) / 2};
    size = mark;
}

void ControlBeat::paint(CanvasImpl& canvas, Point clip_pos, Point clip_size) {
    for (int32_t i = 0; i < count_; ++i) {
        Point position, size;
        mark_rect(i, position, size);
        // A beat repaints two marks; the others are not drawn again. A control narrower than
        // one pixel a mark leaves out the marks past its edge rather than draw beyond it.
        const Point pos = get_position(), box = get_size();
        if (position.x + size.x > pos.x + box.x || size.y <= 0)
            continue;
        if (position.x >= clip_pos.x + clip_size.x || position.x + size.x <= clip_pos.x ||
            position.y >= clip_pos.y + clip_size.y || position.y + size.y <= clip_pos.y) {
            continue;
        }
        const bool accent = ((accent_mask_ >> i) & 1) != 0;
        const Picture* picture = accent ? &accent_ : &mark_;
        if (i == lit_)
            picture = dimmed_ ? (accent ? &accent_dimmed_ : &mark_dimmed_)
                              : (accent ? &accent_on_ : &mark_on_);
        draw_picture(*picture, canvas, position, size);
    }
    draw_focus(canvas);
}

}  // namespace skinner
