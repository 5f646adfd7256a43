#pragma once
// skinner::ControlFrame: text on a background picture (labels, the tempo name, message texts).
// Breaks text into lines (at spaces with "Wrap", at line feeds and at the two characters
// backslash-n), reports the size its text needs ("AutoSize"), aligns within borders and can
// shorten what does not fit with an ellipsis. Takes no input and no focus.
//
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace skinner {

// The line breaking of a frame, apart from fonts: width(first, last) measures t[first, last).
// Appends the lines of t for the available width; every appended line fits whenever it has a
// break candidate, and a word wider than the line stands on a line of its own.
std::vector<std::wstring> break_lines(const std::wstring& t, int32_t available, bool wrap,
                                      const std::function<int32_t(const std::wstring&)>& width);

class ControlFrame : public Control {
public:
    ControlFrame(Container* container, const std::wstring& name, ControlSource source);
    ~ControlFrame() override;

    void paint(CanvasImpl& canvas, Point clip_pos, Point clip_size) override;
    // The lines depend on the width, so the text is laid out again.
    void set_rect(Point position, Point size) override;
    Point get_preferred_size() override;
    void reload() override;
    virtual void layout_text(const std::wstring& text);

    // Unchanged text does nothing (no invalidation).
    void set_text(const std::wstring& text);
    const std::wstring& get_text() const { return text_; }
    const std::vector<std::wstring>& get_lines() const { return lines_; }
    Point get_text_size() const { return text_size_; }
    const Font& get_frame_font() const { return font_; }

private:
    void read_frame_properties();

    Point border_min_{};
    Point border_max_{};
    Picture background_;
    Font font_;
    Color color_{};
    std::wstring text_;
    int32_t halign_ = 1;
    int32_t valign_ = 1;
    Point text_size_{};
    std::vector<std::wstring> lines_;
    std::wstring separator_ = L"\\n";
    bool wrap_ = false;
    bool auto_size_ = false;
    bool ellipsis_ = false;
};

}  // namespace skinner
