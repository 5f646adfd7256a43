#pragma once
// skinner::ControlPicture: one picture inside the rectangle, shrunk to fit (never enlarged,
// aspect kept) and aligned. Keeps the button's stylus behaviour, so a tap raises on_click, but
// paints only its picture. Does not take the focus.
#include "ui/control_button.h"

namespace skinner {

class ControlPicture : public ControlButton {
public:
    ControlPicture(Container* container, const std::wstring& name, ControlSource source);
    ~ControlPicture() override;

    void paint(CanvasImpl& canvas, Point clip_pos, Point clip_size) override;
    void reload() override;

    void set_picture(const Picture& picture);
    const Picture& get_picture_value() const { return picture_; }

    // Where the picture goes in a control of size (w, h): offset and drawn size.
    static void fit_picture(Point natural, Point control_size, int32_t halign, int32_t valign,
                            Point& offset, Point& drawn);

private:
    void read_picture_properties();

    Picture picture_;
    int32_t pic_halign_ = 1;
    int32_t pic_valign_ = 1;
};

}  // namespace skinner
