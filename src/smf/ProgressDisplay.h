#pragma once
// Anything that shows the progress of a file read as a position 0..100 (the player window
// passes its gauge).

class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual int position() const = 0;
    virtual void setPosition(int position) = 0;
};
