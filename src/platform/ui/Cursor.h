#pragma once
// The screen cursor: the hourglass during long work, the arrow otherwise.

namespace platform::ui {

enum class ScreenCursor { Normal, Hourglass };

// Sets the cursor of the whole application.
void setScreenCursor(ScreenCursor cursor);
ScreenCursor screenCursor();

// The hourglass for the lifetime of the object; the cursor before it comes back afterwards,
// also when the work fails.
class HourglassCursor {
public:
    HourglassCursor() : m_before(screenCursor()) { setScreenCursor(ScreenCursor::Hourglass); }
    ~HourglassCursor() { setScreenCursor(m_before); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

private:
    ScreenCursor m_before;
};

} // namespace platform::ui
