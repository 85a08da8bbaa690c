/*
 * Shows one bar's prices and volume in a dialog and writes them back into m_Bar on OK.
 * OnInitDialog copies m_Bar into the float and volume fields, pushes them to the edits and records
 * the text each price edit shows. OnBnClickedOk reads the edits back, and any price whose text
 * still equals that record takes the bar's stored value again, so only retyped prices change.
 * PriceMember, BarPrice and kPriceIds share one index order: open, high, low, close.
 */
#include "NVXZenbar/ui/EditPriceDlg.h"

#include <algorithm>

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "winlib/DataExchange.h"

WL_BEGIN_MESSAGE_MAP(CEditPriceDlg, CDialogEx)
    WL_ON_BN_CLICKED(IDOK, OnBnClickedOk)
WL_END_MESSAGE_MAP()

const int CEditPriceDlg::kPriceIds[4] = {IDC_EDITPRICE_OPEN, IDC_EDITPRICE_HIGH, IDC_EDITPRICE_LOW,
                                         IDC_EDITPRICE_CLOSE};

CEditPriceDlg::CEditPriceDlg(CWnd* parent)
    : CDialogEx(IDD_EDIT_PRICE, parent),
      m_fOpen(0.0f), m_fLow(0.0f), m_fHigh(0.0f), m_fClose(0.0f), m_nVolume(0)
{
}

CEditPriceDlg::~CEditPriceDlg() {}

float* CEditPriceDlg::PriceMember(int index)
{
    switch (index)
    {
    case 0: return &m_fOpen;
    case 1: return &m_fHigh;
    case 2: return &m_fLow;
    default: return &m_fClose;
    }
}

float CEditPriceDlg::BarPrice(int index) const
{
    switch (index)
    {
    case 0: return m_Bar.open;
    case 1: return m_Bar.high;
    case 2: return m_Bar.low;
    default: return m_Bar.close;
    }
}

void CEditPriceDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Text(dx, IDC_EDITPRICE_OPEN, m_fOpen);
    DDX_Text(dx, IDC_EDITPRICE_LOW, m_fLow);
    DDX_Text(dx, IDC_EDITPRICE_HIGH, m_fHigh);
    DDX_Text(dx, IDC_EDITPRICE_CLOSE, m_fClose);
    DDX_Text(dx, IDC_EDITPRICE_VOLUME, m_nVolume);
    DDX_Control(dx, IDC_EDITPRICE_DATE, m_DateLabel);
}

BOOL CEditPriceDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_fOpen = m_Bar.open;
    m_fLow = m_Bar.low;
    m_fHigh = m_Bar.high;
    m_fClose = m_Bar.close;
    m_nVolume = m_Bar.volume;
    std::string date = FormatDate(m_Bar.day);
    std::replace(date.begin(), date.end(), '.', '/');
    m_DateLabel.SetWindowText(date);
    UpdateData(FALSE);
    // Taken after UpdateData(FALSE), so these are the formatted texts the edits display, not the
    // full float values.
    for (int i = 0; i < 4; ++i)
        m_Shown[i] = GetDlgItemText(kPriceIds[i]);
    return TRUE;
}

void CEditPriceDlg::OnBnClickedOk()
{
    bool untouched[4];
    for (int i = 0; i < 4; ++i)
        untouched[i] = GetDlgItemText(kPriceIds[i]) == m_Shown[i];
    // A text that is no number shows its message and keeps the dialog open.
    if (!UpdateData(TRUE))
        return;
    // Restores exact values: with six significant digits a stored 1.2345678 shows as 1.23457, and
    // when left untouched it stays 1.2345678 instead of becoming the parsed 1.23457.
    for (int i = 0; i < 4; ++i)
        if (untouched[i])
            *PriceMember(i) = BarPrice(i);
    m_Bar.open = m_fOpen;
    m_Bar.low = m_fLow;
    m_Bar.high = m_fHigh;
    m_Bar.close = m_fClose;
    m_Bar.volume = m_nVolume;
    EndDialog(IDOK);
}
