#pragma once
// The form's main-menu control: its presence gives the form a menu bar. It draws nothing, is
// never hit or focused, and registers itself as its form's main menu for its whole life (a
// second one on the same form is fatal).
//
// Main thread only.
#include <string>

#include "ui/control.h"

namespace skinner {

class ControlMenuMain : public Control {
public:
    ControlMenuMain(Container* container, const std::wstring& name, ControlSource source);
    ~ControlMenuMain() override;

    bool wants_focus() override { return false; }
    void paint(CanvasImpl&, Point, Point) override {}
    bool hit_test(Point) override { return false; }
};

}  // namespace skinner
