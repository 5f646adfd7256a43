/*
 * Turns a kind string into a newly allocated control by testing it against one literal after
 * another, and hands sole ownership to the caller.
 */
#include "ui/control_factory.h"

#include "ui/control_beat.h"
#include "ui/control_button.h"
#include "ui/control_frame.h"
#include "ui/control_panel.h"
#include "ui/control_picture.h"

namespace skinner {

std::unique_ptr<Control> create_control(const std::wstring& kind, Container* container,
                                        const std::wstring& control_name) {
    if (kind == L"Auto.Button")
        return std::make_unique<ControlButton>(container, control_name, FromForm);
    if (kind == L"Auto.Frame")
        return std::make_unique<ControlFrame>(container, control_name, FromForm);
    if (kind == L"Auto.Picture") {
        return std::make_unique<ControlPicture>(container, control_name, FromForm);
    }
    if (kind == L"Auto.Panel")
        return std::make_unique<ControlPanel>(container, control_name, FromForm);
    if (kind == L"Auto.Beat")
        return std::make_unique<ControlBeat>(container, control_name, FromForm);
    // Null is a regular answer here, not an error, so a caller has to test the result before using
    // it.
    return nullptr;
}

}  // namespace skinner
