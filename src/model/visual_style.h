// How an atom or a bond is drawn in one view: a small value of one of five kinds. The model
// gives new bonds the Ball and Stick style; the 3-D view reads the kind to draw them.
#pragma once

namespace CX
{

class Visual_style
{
public:
    enum Kind : int { cpk = 0, stick = 1, ball_and_stick = 2, wire_frame = 3, cpk_wire_frame = 4 };

    explicit Visual_style(int kind) : kind_(kind) {}
    int kind() const { return kind_; }

private:
    int kind_;
};

} // namespace CX
