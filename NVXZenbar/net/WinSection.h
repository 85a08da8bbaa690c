// A Windows critical section with its lifetime tied to the object, and a scoped holder.
#pragma once

#include <windows.h>

class CWinSection
{
public:
    CWinSection() { InitializeCriticalSection(&m_Section); }
    virtual ~CWinSection() { DeleteCriticalSection(&m_Section); }

    CWinSection(const CWinSection&) = delete;
    CWinSection& operator=(const CWinSection&) = delete;

    void Enter() { EnterCriticalSection(&m_Section); }
    void Leave() { LeaveCriticalSection(&m_Section); }

private:
    CRITICAL_SECTION m_Section;
};

// Holds a CWinSection for one scope, so that every way out of the scope leaves it.
class CWinSectionLock
{
public:
    explicit CWinSectionLock(CWinSection& section) : m_Section(section) { m_Section.Enter(); }
    ~CWinSectionLock() { m_Section.Leave(); }

    CWinSectionLock(const CWinSectionLock&) = delete;
    CWinSectionLock& operator=(const CWinSectionLock&) = delete;

private:
    CWinSection& m_Section;
};
