// A splitter dragged with the real mouse, as the user drags it: right quickly, with the pointer
// ahead of the window's drawing, and back left slowly, drawn after every pixel.
#pragma once

#include "support/RealMouse.h"
#include "winlib/DialogDriver.h"

#include <windows.h>

namespace splitterdrag {

struct Drag
{
    const char* name;
    int by, step;
    bool drawnBetweenSteps;
};

const Drag kRightQuicklyBackSlowly[] = {{"right, quickly", 201, 3, false}, {"back left, slowly", -201, 1, true}};

// Dispatches messages until the mouse input sent so far has been taken from the queue.
inline void PumpInput(winlib::DialogDriver& d)
{
    d.PumpUntil([] { return GetQueueStatus(QS_INPUT) == 0; });
    d.Pump();
}

// Drags from the screen point `from` by the drag's pixels, then has the dialog draw what waits
// to be drawn: what the screen shows then stays until the next change.
inline void DragFrom(winlib::DialogDriver& d, POINT from, const Drag& drag)
{
    realmouse::MoveTo(from);
    PumpInput(d);
    realmouse::Button(true);
    PumpInput(d);
    const int step = drag.by > 0 ? drag.step : -drag.step;
    for (int moved = step; moved * step <= drag.by * step; moved += step)
    {
        realmouse::MoveTo(POINT{from.x + moved, from.y});
        if (drag.drawnBetweenSteps)
            PumpInput(d);
    }
    realmouse::Button(false);
    PumpInput(d);
    RedrawWindow(d.Window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace splitterdrag
