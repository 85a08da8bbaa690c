// Holds the fake server's daily answer at one section until the test lets it go on, so that
// what the user does (a stop request, its answer) meets the client in the middle of the answer,
// after the sections before it were sent.
#pragma once

#include <windows.h>

#include <memory>

#include "fakeserver/handlers/HistoryHandlers.h"

namespace synth {

class HeldDailyAnswer
{
public:
    // Arms the script's daily hook for `section`; the hook is removed when the hold ends.
    HeldDailyAnswer(std::shared_ptr<HistoryScript> script, int section);
    ~HeldDailyAnswer();
    HeldDailyAnswer(const HeldDailyAnswer&) = delete;
    HeldDailyAnswer& operator=(const HeldDailyAnswer&) = delete;

    // The user's side: waits until the answer is held (10 s at most).
    void WaitUntilHeld();
    // Whether the answer is held now or was.
    bool Held() const;
    // Lets the answer go on.
    void Release();

private:
    struct Gate;
    std::shared_ptr<HistoryScript> m_script;
    // Shared with the hook: a session that copied the hook before the hold ended still finds
    // the events.
    std::shared_ptr<Gate> m_gate;
};

}  // namespace synth
