#pragma once
// PanelPosition: a value bar 0.0 .. 1.0 ("pbPosition") between a minus and a plus button that
// step it by 0.05 and repeat while held, in a panel whose skin template holds "btnLeft",
// "btnRight", "pbPosition" and "frmFocus". The bar's on_changed is not handled here: it
// travels on to the panel's container with the bar as sender. Main thread only.
#include <memory>
#include <string>

#include "app/stepper_panel.h"
#include "ui/control_progress.h"

class PanelPosition : public StepperPanel {
public:
    PanelPosition(skinner::Container* container, const std::wstring& id,
                  skinner::ControlSource source);
    ~PanelPosition() override;

    void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
    void on_value_requested(skinner::Control* sender, double value) override;

    skinner::ControlProgress& bar() { return *pb_position_; }

private:
    std::unique_ptr<skinner::ControlProgress> pb_position_;
};
