// The sort arrow of the report lists' header: which items become owner-drawn, and what an
// owner-drawn item looks like (title margins, alignment, pressed state, the triangle).
#include "ListTestHost.h"

#include "NVXZenbar/ui/HeaderCtrlEx.h"
#include "winlib/ListCtrl.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

int ItemFormat(HWND header, int item)
{
    HDITEMA hd = {};
    hd.mask = HDI_FORMAT;
    SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&hd));
    return hd.fmt;
}

// A plain report list with five columns whose header is a CHeaderCtrlEx.
struct FiveColumns
{
    FiveColumns() : host(ListTestHost::Fresh())
    {
        list.Create(WS_VISIBLE | LVS_REPORT, RECT{10, 10, 600, 200}, &host, 2000);
        const int formats[] = {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER, LVCFMT_LEFT};
        for (int i = 0; i < 5; ++i)
            list.InsertColumn(i, ("Column " + std::to_string(i)).c_str(), formats[i], 110);
        header.SubclassWindow(list.GetHeaderCtrl());
        Pump();
    }
    ~FiveColumns() { list.DestroyWindow(); }
    ListTestHost& host = ListTestHost::Fresh();
    CListCtrl list;
    CHeaderCtrlEx header;
};

// Renders one header item into a bitmap of its own with the header's font.
class ItemPicture
{
public:
    ItemPicture(CHeaderCtrlEx& header, int item, UINT state, int width = 120, int height = 24)
        : m_width(width), m_height(height)
    {
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(header.m_hWnd, WM_GETFONT, 0, 0));
        if (font)
            SelectObject(m_dc, font);
        RECT all = {0, 0, width, height};
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(m_dc, &all, magenta);
        DeleteObject(magenta);
        SIZE blank;
        GetTextExtentPoint32A(m_dc, " ", 1, &blank);
        o = 2 * blank.cx;
        DRAWITEMSTRUCT dis = {};
        dis.CtlType = ODT_HEADER;
        dis.itemID = static_cast<UINT>(item);
        dis.itemState = state;
        dis.hwndItem = header.m_hWnd;
        dis.hDC = m_dc;
        dis.rcItem = all;
        header.DrawItem(&dis);
    }
    ~ItemPicture()
    {
        SelectObject(m_dc, m_oldBitmap);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    // The box of the pixels in the text colour (black).
    RECT TextBox() const
    {
        RECT box = {m_width, m_height, -1, -1};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) == RGB(0, 0, 0)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x);
                    box.bottom = std::max<LONG>(box.bottom, y);
                }
        return box;
    }
    int o = 0;

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_oldBitmap;
};

COLORREF Face() { return GetSysColor(COLOR_BTNFACE); }
COLORREF Light() { return GetSysColor(COLOR_BTNHIGHLIGHT); }
COLORREF Shadow() { return GetSysColor(COLOR_BTNSHADOW); }

} // namespace

TEST(HeaderSortColumn, MarksItemsOwnerDrawnAndReturnsThePrevious)
{
    FiveColumns f;
    EXPECT_EQ(-1, f.header.SetSortColumn(-1, 1));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, ItemFormat(f.header.m_hWnd, i) & HDF_OWNERDRAW) << i;
    EXPECT_EQ(-1, f.header.SetSortColumn(2, 1));
    EXPECT_EQ(2, f.header.SetSortColumn(4, 0));
    EXPECT_NE(0, ItemFormat(f.header.m_hWnd, 2) & HDF_OWNERDRAW);
    EXPECT_NE(0, ItemFormat(f.header.m_hWnd, 4) & HDF_OWNERDRAW);
    EXPECT_EQ(0, ItemFormat(f.header.m_hWnd, 3) & HDF_OWNERDRAW);
    EXPECT_EQ(HDF_RIGHT, ItemFormat(f.header.m_hWnd, 2) & HDF_JUSTIFYMASK);
    EXPECT_EQ(4, f.header.SetSortColumn(-1, 0));
    EXPECT_NE(0, ItemFormat(f.header.m_hWnd, 4) & HDF_OWNERDRAW);
    EXPECT_EQ(-1, f.header.GetSortColumn());
    EXPECT_EQ(-1, f.header.SetSortColumn(9, 1));   // no such item: nothing changes
}

struct TriangleCase
{
    const char* name;
    int direction;
    // Start points of the light and the shadow line, in O units from the right edge X and
    // the bottom Y: x = X - xo2 * O / 2 + dx, y = (top ? O : Y - O) + dy.
    int lightX2, lightDx, lightDy;
    bool lightFromTop;
    int shadowX2, shadowDx, shadowDy;
    bool shadowFromTop;
};

class HeaderTriangle : public ::testing::TestWithParam<TriangleCase> {};

TEST_P(HeaderTriangle, DrawnAtTheRightOfTheSortColumnOnly)
{
    FiveColumns f;
    const TriangleCase& c = GetParam();
    f.header.SetSortColumn(1, c.direction);
    ItemPicture sorted(f.header, 1, 0);
    ItemPicture plain(f.header, 0, 0);
    const int o = sorted.o;
    ASSERT_GT(o, 0);
    const int x = 120, y = 24;
    auto point = [&](int x2, int dx, int dy, bool fromTop) {
        return POINT{x - x2 * o / 2 + dx, (fromTop ? o : y - o) + dy};
    };
    POINT light = point(c.lightX2, c.lightDx, c.lightDy, c.lightFromTop);
    POINT shadow = point(c.shadowX2, c.shadowDx, c.shadowDy, c.shadowFromTop);
    EXPECT_EQ(Light(), sorted.At(light.x, light.y));
    EXPECT_EQ(Shadow(), sorted.At(shadow.x, shadow.y));
    EXPECT_EQ(Face(), plain.At(light.x, light.y));
    EXPECT_EQ(Face(), plain.At(shadow.x, shadow.y));
    EXPECT_EQ(Face(), sorted.At(1, 1));   // the item is filled with the face colour
}

INSTANTIATE_TEST_SUITE_P(Directions, HeaderTriangle, ::testing::Values(
    // Up: light from (X - 2O, O - 1); shadow from (X - 5O/2 - 1, Y - O - 1).
    TriangleCase{"Up", 1, 4, 0, -1, true, 5, -1, -1, false},
    // Down: light from (X - 3O/2, O - 1); shadow from (X - 2O - 1, Y - O).
    TriangleCase{"Down", 0, 3, 0, -1, true, 4, -1, 0, false}),
    [](const ::testing::TestParamInfo<TriangleCase>& info) { return std::string(info.param.name); });

TEST(HeaderDrawItem, PressedTitleMovesButTheTriangleStays)
{
    FiveColumns f;
    f.header.SetSortColumn(0, 1);
    ItemPicture normal(f.header, 0, 0);
    ItemPicture pressed(f.header, 0, ODS_SELECTED);
    RECT a = normal.TextBox(), b = pressed.TextBox();
    ASSERT_GE(a.right, 0);
    EXPECT_EQ(a.left + 1, b.left);
    EXPECT_GT(b.top, a.top);
    const int o = normal.o;
    EXPECT_EQ(normal.At(120 - 2 * o, o - 1), pressed.At(120 - 2 * o, o - 1));
    EXPECT_EQ(Light(), pressed.At(120 - 2 * o, o - 1));
}

TEST(HeaderDrawItem, TitleKeepsItsMarginsAndAlignment)
{
    FiveColumns f;
    f.header.SetSortColumn(2, 1);
    f.header.SetSortColumn(3, 1);
    f.header.SetSortColumn(0, 1);
    ItemPicture left(f.header, 0, 0, 200);
    ItemPicture right(f.header, 2, 0, 200);
    ItemPicture centre(f.header, 3, 0, 200);
    const int o = left.o;
    RECT l = left.TextBox(), r = right.TextBox(), c = centre.TextBox();
    EXPECT_GE(l.left, o);
    EXPECT_LE(l.left, o + 3);
    EXPECT_LE(r.right, 200 - o);
    EXPECT_GE(r.right, 200 - o - 4);
    EXPECT_NEAR((c.left + c.right) / 2, 100, 4);
}

TEST(HeaderDrawItem, LongTitleEndsBeforeTheTriangle)
{
    FiveColumns f;
    HDITEMA hd = {};
    hd.mask = HDI_TEXT;
    char text[] = "A column title far too long to be shown whole";
    hd.pszText = text;
    SendMessageA(f.header.m_hWnd, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&hd));
    f.header.SetSortColumn(1, 0);
    ItemPicture picture(f.header, 1, 0);
    RECT box = picture.TextBox();
    ASSERT_GE(box.right, 0);
    EXPECT_LT(box.right, 120 - 4 * picture.o);
}

TEST(HeaderDrawItem, ClickOnAColumnDrawsTheArrowInTheRealHeader)
{
    ListTestHost& host = ListTestHost::Fresh();
    HWND header = host.dirList.GetHeaderCtrl();
    // Column 0 is the list's sort column from the start: the click inverts its direction.
    ClickHeaderItem(host.dirList, 0);
    EXPECT_EQ(0, host.dirList.m_header.GetSortColumn());
    EXPECT_NE(0, ItemFormat(header, 0) & HDF_OWNERDRAW);
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    Pump();
    RECT item;
    SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    HDC dc = GetDC(header);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(header, WM_GETFONT, 0, 0)));
    SIZE blank;
    GetTextExtentPoint32A(dc, " ", 1, &blank);
    const int o = 2 * blank.cx;
    // A copy of what the header shows, read back from a bitmap of our own.
    HDC copy = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, item.right, item.bottom);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, item.right, item.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(header, dc);
    // Direction 1: the triangle points up, its light side starting at (X - 2O, O - 1).
    ASSERT_EQ(1, host.dirList.m_sortDirection);
    EXPECT_EQ(Light(), GetPixel(copy, item.right - 2 * o, o - 1));
    EXPECT_EQ(Face(), GetPixel(copy, item.left + 1, 1));
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
}
