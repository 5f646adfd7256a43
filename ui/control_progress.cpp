/*
 * Turns stylus positions into requested values and a value into the rectangles of a fill bar with
 * a marker. A press or drag goes through value_at to request_value and leaves the stored value
 * alone; only set_value changes it, repaints and notifies. value_at and geometry describe the same
 * travel, the control's length minus the marker's, in opposite directions, so a change to one
 * orientation has to be made in both.
 */
#include "ui/control_progress.h"

#include <algorithm>
#include <cmath>

#include "skin/canvas.h"

namespace skinner {

ControlProgressBase::ControlProgressBase(Container* container, const std::wstring& name,
                                         ControlSource source)
    : Control(container, name, source) {
    read_base_pictures();
}

ControlProgressBase::~ControlProgressBase() = default;

void ControlProgressBase::read_base_pictures() {
    background_ = get_picture(L"Background", Picture());
    track_ = get_picture(L"Track", Picture());
    track_disabled_ = get_picture(L"TrackDisabled", Picture());
}

void ControlProgressBase::on_stylus_down(Point p, uint8_t flag) {
    if (flag != 0)
        return;
    // Set before the request, so a listener that asks is_dragging while answering already gets
    // true.
    dragging_ = true;
    request_value(value_at(p));
}

void ControlProgressBase::on_stylus_move(Point p) {
    if (dragging_)
        request_value(value_at(p));
}

void ControlProgressBase::on_stylus_up(Point, uint8_t) {
    // Ends the drag whatever the flag, and requests no further value.
    dragging_ = false;
}

void ControlProgressBase::reload() {
    Control::reload();
    read_base_pictures();
}

void ControlProgressBase::request_value(double v) {
    on_value_requested(this, v);
}

void ControlProgressBase::notify_changed() {
    on_changed(this);
}

void ControlProgressBase::set_value(double v) {
    // NaN would reach the integer geometry of painting.
    if (std::isnan(v))
        v = 0.0;
    // Clamping comes before the comparison, so asking for 1.5 while the value is 1.0 counts as no
    // change.
    v = std::clamp(v, 0.0, 1.0);
    if (v == value_)
        return;
    // Stored before the notification, so listeners read the new value, and one that sets the same
    // value again returns at the test above instead of recursing.
    value_ = v;
    invalidate();
    notify_changed();
}

ControlProgress::ControlProgress(Container* container, const std::wstring& name,
                                 ControlSource source)
    : ControlProgressBase(container, name, source) {
    read_progress_properties();
}

ControlProgress::~ControlProgress() = default;

void ControlProgress::read_progress_properties() {
    orientation_ = get_int(L"Orientation", 3);
    progress_ = get_picture(L"Progress", Picture());
    track_size_ = get_int_scaled(L"TrackSize", 0);
}

void ControlProgress::reload() {
    ControlProgressBase::reload();
    read_progress_properties();
}

// Subtracting half the marker puts its middle under the stylus. Left to right, with position 100,
// width 220 and marker 20, a press at 210 gives (210 - 10 - 100) / 200 = 0.5, and one at 105 gives
// a negative quotient that is clamped to 0. Orientations 1 and 2 measure from the far edge.
double ControlProgress::value_at(Point p) {
    const Point pos = get_position();
    const Point size = get_size();
    const int32_t t = track_size_;
    const int32_t half = t / 2;
    double num = 0;
    double den = 0;
    switch (orientation_) {
        case 0:
            num = p.y - half - pos.y;
            den = size.y - t;
            break;
        case 1:
            num = pos.x + size.x - half - p.x;
            den = size.x - t;
            break;
        case 2:
            num = pos.y + size.y - half - p.y;
            den = size.y - t;
            break;
        case 3:
            num = p.x - half - pos.x;
            den = size.x - t;
            break;
        default:
            return 0.0;
    }
    // A marker exactly as long as the control leaves no travel to divide by.
    if (den == 0)
        return 0.0;
    return std::clamp(num / den, 0.0, 1.0);
}

// The picture on top always starts at the control's origin. When the fill grows from the far end,
// the roles swap: progress fills everything and the background covers the rest. With position 100,
// width 220 and marker 20, a value of 0.25 in orientation 1 gives a background 150 wide and the
// marker at 250, leaving the progress visible on the right.
ControlProgress::Geometry ControlProgress::geometry(double v) const {
    const Point pos = get_position();
    const int32_t w = get_size().x;
    const int32_t h = get_size().y;
    const int32_t t = track_size_;
    auto trunc = [](double d) { return static_cast<int32_t>(d); };
    Geometry g{};
    switch (orientation_) {
        case 0:
            g.progress_below = false;
            g.top_pos = pos;
            g.top_size = Point{w, trunc((h - t) * v)};
            g.marker_pos = Point{pos.x, pos.y + trunc((h - t) * v)};
            g.marker_size = Point{w, t};
            break;
        case 1:
            g.progress_below = true;
            g.top_pos = pos;
            g.top_size = Point{trunc((w - t) * (1 - v)), h};
            g.marker_pos = Point{pos.x + trunc((w - t) * (1 - v)), pos.y};
            g.marker_size = Point{t, h};
            break;
        case 2:
            g.progress_below = true;
            g.top_pos = pos;
            g.top_size = Point{w, trunc((h - t) * (1 - v))};
            g.marker_pos = Point{pos.x, pos.y + trunc((h - t) * (1 - v))};
            g.marker_size = Point{w, t};
            break;
        case 3:
            g.progress_below = false;
            g.top_pos = pos;
            g.top_size = Point{trunc((w - t) * v), h};
            g.marker_pos = Point{pos.x + trunc((w - t) * v), pos.y};
            g.marker_size = Point{t, h};
            break;
        // The rectangles keep the zeros from the initialisation of g.
        default:
            g.progress_below = false;
            break;
    }
    return g;
}

void ControlProgress::paint(CanvasImpl& canvas, Point, Point) {
    const Point pos = get_position();
    const Point size = get_size();
    const Geometry g = geometry(get_value());
    const bool known = orientation_ >= 0 && orientation_ <= 3;
    // With an unknown direction there is no fill or marker to place, so only the background is
    // drawn.
    if (!known) {
        draw_picture(background(), canvas, pos, size);
    } else {
        draw_picture(g.progress_below ? progress_ : background(), canvas, pos, size);
        draw_picture(g.progress_below ? background() : progress_, canvas, g.top_pos, g.top_size);
        // Drawn after both pictures, so the marker lies over the seam between them.
        draw_picture(is_enabled() ? track() : track_disabled(), canvas, g.marker_pos,
                     g.marker_size);
    }
    draw_focus(canvas);
}

}  // namespace skinner
