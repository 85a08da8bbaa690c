// The search page's combo-box fillers of the reference tables.
#include "NVXZenbar/net/ReferenceData.h"
#include "NVXZenbar/ui/SearchCombos.h"
#include "winlib/ComboBox.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Empties the three reference tables that the fillers read. SetUp and TearDown both call it, so
// rows from one test never reach another.
void ClearReferenceTables()
{
    g_SecurityTypeMap.clear();
    g_ExchangeMap.clear();
    g_SearchTypes.m_Array.clear();
}

// A combo box without a visible window; its window procedure is wrapped so that a test can
// clear the running flag while the filler adds items.
class ComboFillerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearReferenceTables();
        // Without WS_VISIBLE and without a parent, the combo box gets messages but is never shown.
        // It lives until TearDown destroys it.
        combo = CreateWindowA("COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
        // Wine creates a combo box only with a display; the test run provides a virtual one.
        ASSERT_NE(combo, nullptr) << "a combo box needs a display";
        // Attaching lets the fillers, which take a CComboBox, drive this handle. TearDown detaches
        // before calling DestroyWindow.
        box.Attach(combo);
        // Subclasses the combo box. Every message now passes through CountingProc, which calls the
        // saved procedure first and only then counts CB_ADDSTRING.
        s_Original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc)));
        // The statics are shared by all tests, so they are reset here. s_ClearAfter of -1 never
        // equals the count, which starts at 1 on the first added item.
        s_Added = 0;
        s_ClearAfter = -1;
        s_Flag = &running;
        // Five security types get ids 1 to 5 and five exchanges get ids 11 to 15, each keyed by
        // its id. The offset of 10 lets the exchange check get back the number in the name from
        // the item data.
        for (int16_t id = 1; id <= 5; ++id)
        {
            WPART type = {};
            type.id = id;
            snprintf(type.name, sizeof type.name, "Type %d", id);
            g_SecurityTypeMap[id] = type;
            BOERSE exchange = {};
            exchange.id = int16_t(id + 10);
            snprintf(exchange.name, sizeof exchange.name, "Exchange %d", id);
            g_ExchangeMap[exchange.id] = exchange;
        }
    }

    void TearDown() override
    {
        box.Detach();
        if (combo)
            DestroyWindow(combo);
        ClearReferenceTables();
    }

    int Count() const { return int(SendMessageA(combo, CB_GETCOUNT, 0, 0)); }
    std::string Text(int index) const
    {
        char text[64] = "";
        SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
        return text;
    }
    LRESULT Data(int index) const { return SendMessageA(combo, CB_GETITEMDATA, index, 0); }

    static LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        LRESULT result = CallWindowProcA(s_Original, window, message, wParam, lParam);
        // The count rises only after the original procedure has added the item. With s_ClearAfter
        // 2, the flag drops once the second item is already in the list.
        if (message == CB_ADDSTRING && ++s_Added == s_ClearAfter)
            *s_Flag = 0;
        return result;
    }

    static WNDPROC s_Original;
    static int s_Added;
    static int s_ClearAfter;
    static RunningFlag* s_Flag;

    HWND combo = nullptr;
    CComboBox box;
    // Starts at 1 so that a fill runs unless a test clears the flag.
    RunningFlag running{1};
};

WNDPROC ComboFillerTest::s_Original = nullptr;
int ComboFillerTest::s_Added = 0;
int ComboFillerTest::s_ClearAfter = -1;
RunningFlag* ComboFillerTest::s_Flag = nullptr;

}  // namespace

TEST_F(ComboFillerTest, SearchTypesInListOrderWithTheirIds)
{
    const char* names[] = {"Symbol", "Name", "ISIN"};
    for (int i = 0; i < 3; ++i)
    {
        NVXSUCHART type = {};
        strcpy(type.name, names[i]);
        // Ids 7, 14 and 21 differ from the positions 0, 1 and 2. This shows the item data come
        // from the records, not from the index.
        type.id = 7 * (i + 1);
        AddSearchType(type);
    }
    FillSearchTypeCombo(box);
    ASSERT_EQ(Count(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Text(i), names[i]);
        EXPECT_EQ(Data(i), 7 * (i + 1));
    }
}

TEST_F(ComboFillerTest, SecurityTypesAndExchangesWithTheirIds)
{
    FillSecurityTypeCombo(box, &running);
    ASSERT_EQ(Count(), 5);
    for (int i = 0; i < 5; ++i)
    {
        // The test assumes no order for the map-filled rows. Each row is checked against its own
        // item data, so data 3 must read "Type 3".
        int id = int(Data(i));
        EXPECT_EQ(Text(i), "Type " + std::to_string(id));
    }
    // Empties the box so that the exchange fill is counted from zero.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    FillExchangeCombo(box, &running);
    ASSERT_EQ(Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Text(i), "Exchange " + std::to_string(Data(i) - 10));
}

TEST_F(ComboFillerTest, RunningFlagStopsTheFill)
{
    // With the flag cleared before the call, neither filler adds an item.
    running = 0;
    FillSecurityTypeCombo(box, &running);
    FillExchangeCombo(box, &running);
    EXPECT_EQ(Count(), 0);

    // Cleared while the second item is added: the fill stops after that item.
    running = 1;
    // CountingProc clears the flag as the second item goes in. The expected count of 2 requires
    // the filler to check the flag before it adds a third.
    s_ClearAfter = 2;
    FillSecurityTypeCombo(box, &running);
    EXPECT_EQ(Count(), 2);
}
