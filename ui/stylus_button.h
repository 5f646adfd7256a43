#pragma once
// The three ways the stylus presses a form: the plain tap, the auxiliary button, and the tap
// held until the hold gesture was recognised. A form window and every container keep one
// pressed flag per button, and a press or release goes to the handler of its button.
//
// Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/geometry.h"

namespace skinner {

enum class StylusButton : uint8_t { Tap, Aux, Hold };

inline constexpr std::array<StylusButton, 3> kStylusButtons{StylusButton::Tap, StylusButton::Aux,
                                                            StylusButton::Hold};

// One flag (or other value) per button.
template <class T>
class PerStylusButton {
public:
    T& operator[](StylusButton b) { return values_[static_cast<size_t>(b)]; }
    const T& operator[](StylusButton b) const { return values_[static_cast<size_t>(b)]; }
    void clear() { values_ = {}; }

private:
    std::array<T, kStylusButtons.size()> values_{};
};

// True when any button is down.
inline bool any_pressed(const PerStylusButton<bool>& pressed) {
    return pressed[StylusButton::Tap] || pressed[StylusButton::Aux] || pressed[StylusButton::Hold];
}

// Calls target's on_stylus_down/up, on_aux_down/up or on_hold_down/up (a container or a
// control: both have the six handlers).
template <class Target>
void deliver_stylus(Target& target, StylusButton button, bool down, platform::Point p,
                    uint8_t flag) {
    switch (button) {
        case StylusButton::Tap:
            if (down)
                target.on_stylus_down(p, flag);
            else
                target.on_stylus_up(p, flag);
            return;
        case StylusButton::Aux:
            if (down)
                target.on_aux_down(p, flag);
            else
                target.on_aux_up(p, flag);
            return;
        case StylusButton::Hold:
            if (down)
                target.on_hold_down(p, flag);
            else
                target.on_hold_up(p, flag);
            return;
    }
}

}  // namespace skinner
