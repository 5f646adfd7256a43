#pragma once
// The phone's tap-and-hold recognition. A window that got WM_LBUTTONDOWN at a client point asks
// whether the stylus stays there: the call runs a message loop (other messages are handled
// meanwhile) until the stylus is released or moves more than kHoldSlop pixels away (false: an
// ordinary press; the release or move stays queued for the window), or stays down for
// kHoldMs of the platform clock (true: a hold). A quit message ends it with false and is
// passed on to the loop outside. On the window's thread only.
#include <cstdint>

#include "platform/geometry.h"
#include "platform/messages.h"

namespace platform {

inline constexpr uint32_t kHoldMs = 500;
inline constexpr int32_t kHoldSlop = 5;

bool recognize_hold_gesture(WindowId window, Point client_point);

}  // namespace platform
