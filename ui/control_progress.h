#pragma once
// skinner::ControlProgress: the progress bar with a direction ("Orientation": 0 top to bottom,
// 1 right to left, 2 bottom to top, 3 left to right), a fill picture and the marker extent.
#include "ui/control_progress_base.h"

namespace skinner {

class ControlProgress : public ControlProgressBase {
public:
    ControlProgress(Container* container, const std::wstring& name, ControlSource source);
    ~ControlProgress() override;

    void paint(CanvasImpl& canvas, Point clip_pos, Point clip_size) override;
    void reload() override;
    double value_at(Point p) override;

    int32_t get_orientation() const { return orientation_; }
    int32_t get_track_size() const { return track_size_; }

    // The rectangles painting uses for value v: the part covered by the second picture drawn
    // ("on top"), and the marker. Empty sizes for an unknown orientation.
    struct Geometry {
        Point top_pos, top_size;
        Point marker_pos, marker_size;
        bool progress_below;  // the progress picture covers the whole rectangle first
    };
    Geometry geometry(double v) const;

private:
    void read_progress_properties();

    Picture progress_;
    int32_t orientation_ = 3;
    int32_t track_size_ = 0;
};

}  // namespace skinner
