#include "fakeserver/handlers/HeldDailyAnswer.h"

#include <mutex>
#include <utility>

namespace synth {

struct HeldDailyAnswer::Gate
{
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE answered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Gate()
    {
        CloseHandle(started);
        CloseHandle(answered);
    }
};

HeldDailyAnswer::HeldDailyAnswer(std::shared_ptr<HistoryScript> script, int section)
    : m_script(std::move(script)), m_gate(std::make_shared<Gate>())
{
    std::shared_ptr<Gate> gate = m_gate;
    std::lock_guard<std::mutex> lock(m_script->mutex);
    m_script->dailyHook = [gate, section](int at) {
        if (at != section)
            return;
        SetEvent(gate->started);
        // Bounded, so that a test that never releases still lets the server end.
        WaitForSingleObject(gate->answered, 10000);
    };
}

HeldDailyAnswer::~HeldDailyAnswer()
{
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        m_script->dailyHook = nullptr;
    }
    // A session that took the hook before it was removed may still be waiting in it.
    SetEvent(m_gate->answered);
}

void HeldDailyAnswer::WaitUntilHeld()
{
    WaitForSingleObject(m_gate->started, 10000);
}

bool HeldDailyAnswer::Held() const
{
    return WaitForSingleObject(m_gate->started, 0) == WAIT_OBJECT_0;
}

void HeldDailyAnswer::Release()
{
    SetEvent(m_gate->answered);
}

}  // namespace synth
