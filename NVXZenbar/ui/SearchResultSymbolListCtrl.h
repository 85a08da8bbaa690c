// The result list of the symbol search page: a report list in owner-data mode over the
// page's instrument records. It holds no rows of its own; its index maps each row to a
// record, so sorting by any of the six columns moves only the index. Typing in a list sorted
// by name or symbol jumps to the first row whose text is not before the typed prefix.
#pragma once

#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/ui/HeaderCtrlEx.h"
#include "winlib/ListCtrl.h"

#include <cstdint>
#include <functional>
#include <vector>

class CSearchResultSymbolListCtrl : public CListCtrl
{
public:
    CSearchResultSymbolListCtrl();
    // The list window goes first, so its header object is released by the header's own end.
    ~CSearchResultSymbolListCtrl() override;

    void PreSubclassWindow() override;
    // "Name", "Symbol", "Exchange", "Sec. Type", "Currency", "ISIN"; grid lines, full-row
    // selection.
    void InitColumns();
    // The owner's records (kept alive and unchanged by the owner while they are shown).
    void SetRecordSource(const std::vector<WATCH>* records) { m_records = records; }
    // Shows n rows, ordered by the current sort column, and marks that column in the header.
    // Called on the list's own thread only, with n the number of records in the source.
    virtual void SetCount(int n);
    // Rebuilds the index for the records now in the source.
    void Resort();
    // Sorts the index between two rows (inclusive).
    void Sort(int low, int high);
    // Negative, 0 or positive as a's key in the column compares with b's; 0 for other columns.
    static int CompareRecords(const WATCH& a, const WATCH& b, int column);
    // The typed text against the record's name or symbol by the sort column; negated for a
    // descending sort; 0 for other columns.
    int TypeAheadCompare(const WATCH& record) const;
    // The record shown in a row; null for a row outside the index or the records.
    const WATCH* RecordAt(int row) const;
    // The clock of the type-ahead in milliseconds (the system's tick count; tests set another).
    void SetTickSource(std::function<DWORD()> tick) { m_tick = std::move(tick); }

    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnGetDispInfo(NMHDR* header, LRESULT* result);
    LRESULT OnSetCursor(WPARAM window, LPARAM hitAndMessage);
    LRESULT OnChar(WPARAM character, LPARAM flags);

    int32_t m_sortColumn = -1;                   // -1: rows in the server's order
    int32_t m_sortDirection = 1;                 // 1 ascending, 0 descending
    const std::vector<WATCH>* m_records = nullptr;   // not owned
    std::vector<int32_t> m_index;                // row -> record
    char m_textBuffer[260];
    char m_typedText[52];
    int32_t m_typedPosition = 0;
    int32_t m_typedLength = 0;
    DWORD m_typedTime = 0;
    // Set while the search reads an answer: the list shows the wait cursor.
    int32_t m_busy = 0;
    CHeaderCtrlEx m_header;

    WL_DECLARE_MESSAGE_MAP()

private:
    int RecordCount() const { return m_records ? static_cast<int>(m_records->size()) : 0; }
    const WATCH& IndexedRecord(int row) const { return (*m_records)[static_cast<size_t>(m_index[static_cast<size_t>(row)])]; }

    std::function<DWORD()> m_tick;
};
