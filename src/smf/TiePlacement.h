#pragma once
// Where an inserted event goes among the events of the same time.

enum class TiePlacement {
    AfterEqual,  // after the events already at that time
    BeforeEqual, // before them
};
