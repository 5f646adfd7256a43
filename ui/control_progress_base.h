#pragma once
// skinner::ControlProgressBase: a value 0..1, the background and marker pictures and the
// stylus protocol of a progress bar. The bar never changes its value by itself: the stylus
// makes it raise on_value_requested, and the listener answers with set_value, after which
// the bar raises on_changed.
#include "ui/control.h"

namespace skinner {

class ControlProgressBase : public Control {
public:
    ControlProgressBase(Container* container, const std::wstring& name, ControlSource source);
    ~ControlProgressBase() override;

    // A double-tap press is ignored; otherwise dragging starts and a value is requested.
    void on_stylus_down(Point p, uint8_t flag) override;
    void on_stylus_move(Point p) override;
    void on_stylus_up(Point p, uint8_t flag) override;
    void reload() override;

    virtual void request_value(double v);
    virtual void notify_changed();
    virtual double value_at(Point p) = 0;

    // Clamped to 0..1; a change raises on_changed and invalidates.
    void set_value(double v);
    double get_value() const { return value_; }
    bool is_dragging() const { return dragging_; }

protected:
    void read_base_pictures();
    const Picture& background() const { return background_; }
    const Picture& track() const { return track_; }
    const Picture& track_disabled() const { return track_disabled_; }

private:
    Picture background_;
    Picture track_;
    Picture track_disabled_;
    double value_ = 0.0;
    bool dragging_ = false;
};

}  // namespace skinner
