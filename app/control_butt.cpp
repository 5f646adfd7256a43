/*
 * Raises a click through on_click on each press; while the button is held, each timer expiry arms
 * the next and raises another, until a release stops the timer or the button is found disabled.
 */
#include "app/control_butt.h"

#include <algorithm>

ControlButt::ControlButt(skinner::Container* container, const std::wstring& id,
                         skinner::ControlSource source)
    : skinner::ControlButton(container, id, source), repeat_timer(this) {}

ControlButt::~ControlButt() {
    repeat_timer.stop();
}

void ControlButt::click(const skinner::ClickInfo&) {}

void ControlButt::fire() {
    skinner::ClickInfo info = programmatic_click_info();
    info.double_click = 0;
    on_click(this, info);
}

void ControlButt::on_down_changed(bool down, bool) {
    if (!down) {
        repeat_count = 0;
        repeat_timer.stop();
        return;
    }
    if (!is_enabled())
        return;
    fire();
    if (auto_repeat)
        repeat_timer.start(0.75);
}

void ControlButt::on_timer_expired(liba::Timer*) {
    // A button disabled while held (the end of a list) ends the series.
    if (!is_enabled())
        return;
    const int32_t n = std::min(repeat_count, int32_t{19});
    ++repeat_count;
    // Armed before fire, so that a release caused by the click's handler still stops this timer.
    // With n at 19 the delay is 0.15 - 0.095 = 0.055 s.
    repeat_timer.start(0.15 - n * 0.005);
    fire();
}
