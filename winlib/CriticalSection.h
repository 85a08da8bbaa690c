// CCriticalSection: a critical section object; CSectionLock holds it for one scope.
#pragma once
#include <windows.h>

// Owns one CRITICAL_SECTION for its whole life; copying is deleted because the structure must not
// be copied once initialised.
class CCriticalSection {
 public:
  CCriticalSection() { InitializeCriticalSection(&m_section); }
  ~CCriticalSection() { DeleteCriticalSection(&m_section); }
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  void Lock() { EnterCriticalSection(&m_section); }
  void Unlock() { LeaveCriticalSection(&m_section); }
  // Nonzero when the section was entered without waiting; each success needs its own Unlock.
  BOOL TryLock() { return TryEnterCriticalSection(&m_section); }

 private:
  CRITICAL_SECTION m_section;
};

class CSectionLock {
 public:
  // Locks on construction and unlocks on destruction, so every exit from the scope leaves the
  // section, exceptions included; the section must outlive the lock.
  explicit CSectionLock(CCriticalSection& section) : m_section(section) { m_section.Lock(); }
  ~CSectionLock() { m_section.Unlock(); }
  CSectionLock(const CSectionLock&) = delete;
  CSectionLock& operator=(const CSectionLock&) = delete;

 private:
  CCriticalSection& m_section;
};
