// A hash map that carries its own lock, for tables shared between the user-interface thread
// and worker threads. Callers take the lock themselves around each use (see CatalogStructure.h
// for who takes which lock and in which order).
#pragma once

#include "NVXZenbar/net/WinSection.h"

#include <unordered_map>

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CSynchMap : public std::unordered_map<KEY, VALUE>
{
public:
    CSynchMap() = default;
    virtual ~CSynchMap() = default;

    CSynchMap(const CSynchMap&) = delete;
    CSynchMap& operator=(const CSynchMap&) = delete;

    // The map's lock; callers enter it before any access.
    CWinSection& Section() { return m_Lock; }
    void Lock() { m_Lock.Enter(); }
    void Unlock() { m_Lock.Leave(); }

    // Copies the value stored under key into value and returns true, or returns false and
    // leaves value alone.
    bool Lookup(ARG_KEY key, VALUE& value) const
    {
        auto it = this->find(key);
        if (it == this->end())
            return false;
        value = it->second;
        return true;
    }

    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
    void RemoveAll() { this->clear(); }
    int GetCount() const { return static_cast<int>(this->size()); }
    bool IsEmpty() const { return this->empty(); }

private:
    // A member ends before the base, so the lock is deleted first and the contents after it.
    CWinSection m_Lock;
};
