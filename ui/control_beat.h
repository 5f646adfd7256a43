#pragma once
// skinner::ControlBeat: one mark per beat of a bar, the accented beats in their own look and
// one beat lit, or dimmed while the beat stands still. Its owner says what to show; the
// control only draws it and raises on_changed whenever what it shows changes. It takes no
// focus and lets the stylus through to whatever lies under it.
//
// Pictures: "Mark", "MarkOn", "MarkDimmed" and "Accent", "AccentOn", "AccentDimmed" (an
// accent without its own picture takes the mark's, a dimmed mark without one the lit one).
// "MarkSize" (default: the size of "Mark") is the size of each mark, "Spacing" the gap
// between two; a row too large for the control shrinks marks and gaps together to fit, never
// drawing outside it, and the row is centred.
#include "ui/control.h"

namespace skinner {

class ControlBeat : public Control {
public:
    static constexpr int32_t max_beats = 16;

    ControlBeat(Container* container, const std::wstring& name, ControlSource source);
    ~ControlBeat() override;

    void paint(CanvasImpl& canvas, Point clip_pos, Point clip_size) override;
    void reload() override;
    bool hit_test(Point p) override;

    // count is brought into 0..max_beats; bit b of accent_mask makes beat b an accent.
    void set_beats(int32_t count, uint32_t accent_mask);
    // index -1 (or one past the bar): no beat lit.
    void set_lit(int32_t index, bool dimmed);

    int32_t get_count() const { return count_; }
    uint32_t get_accent_mask() const { return accent_mask_; }
    int32_t get_lit() const { return lit_ < count_ ? lit_ : -1; }
    bool is_dimmed() const { return dimmed_; }

    // Where mark i of the current bar is drawn.
    void mark_rect(int32_t i, Point& position, Point& size) const;

private:
    void read_beat_properties();
    void changed();

    Picture mark_, mark_on_, mark_dimmed_;
    Picture accent_, accent_on_, accent_dimmed_;
    Point mark_size_{};
    int32_t spacing_ = 0;
    int32_t count_ = 0;
    uint32_t accent_mask_ = 0;
    int32_t lit_ = -1;
    bool dimmed_ = false;
};

}  // namespace skinner
