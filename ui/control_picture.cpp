/*
 * Paints one picture scaled down into the control's rectangle, on top of the behaviour inherited
 * from the button. The alignment and picture come from the skin, the picture can be replaced at
 * run time, and each paint works out the placement anew from the current size.
 */
#include "ui/control_picture.h"

#include <algorithm>

#include "skin/canvas.h"

namespace skinner {

ControlPicture::ControlPicture(Container* container, const std::wstring& name, ControlSource source)
    : ControlButton(container, name, source) {
    set_want_focus(false);
    read_picture_properties();
}

ControlPicture::~ControlPicture() = default;

// Nothing is reset first: a missing or unknown alignment keeps the present one, and the current
// picture is its own fallback. A picture given to set_picture thus survives a reload when the skin
// names none.
void ControlPicture::read_picture_properties() {
    const int32_t h = halign_from_text(get_string(L"PictureHAlignment", L""));
    if (h >= 0)
        pic_halign_ = h;
    const int32_t v = valign_from_text(get_string(L"PictureVAlignment", L""));
    if (v >= 0)
        pic_valign_ = v;
    picture_ = get_picture(L"Picture", picture_);
}

void ControlPicture::reload() {
    ControlButton::reload();
    read_picture_properties();
}

void ControlPicture::set_picture(const Picture& picture) {
    picture_ = picture;
    invalidate();
}

// The smaller of the two factors applies to both axes, which keeps the aspect. A 200 by 100
// picture in a 50 by 50 control has factors 0.25 and 0.5, is drawn 50 by 25, and when centred sits
// at offset (0, 12).
void ControlPicture::fit_picture(Point natural, Point control_size, int32_t halign, int32_t valign,
                                 Point& offset, Point& drawn) {
    const double fx = control_size.x < natural.x ? double(control_size.x) / natural.x : 1.0;
    const double fy = control_size.y < natural.y ? double(control_size.y) / natural.y : 1.0;
    const double s = std::min(fx, fy);
    drawn = Point{static_cast<int32_t>(natural.x * s), static_cast<int32_t>(natural.y * s)};
    auto place = [](int32_t align, int32_t extent, int32_t used) {
        if (align == 1)
            return (extent - used) / 2;
        if (align == 2)
            return extent - used;
        return 0;
    };
    offset = Point{place(halign, control_size.x, drawn.x), place(valign, control_size.y, drawn.y)};
}

// Painted whatever the implementation: a caption or title picture stays part of the skin even
// where the platform shows the button's role elsewhere.
void ControlPicture::paint(CanvasImpl& canvas, Point, Point) {
    const platform::Size natural = picture_.size();
    if (natural.cx <= 0 || natural.cy <= 0)
        return;
    Point offset, drawn;
    fit_picture(Point{natural.cx, natural.cy}, get_size(), pic_halign_, pic_valign_, offset, drawn);
    const Point pos = get_position();
    draw_picture(picture_, canvas, Point{pos.x + offset.x, pos.y + offset.y}, drawn);
}

}  // namespace skinner
