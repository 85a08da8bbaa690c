/*
 * Asks for the factor and date of a split for the symbol data editor. OnInitDialog fills the date
 * field from m_nSplitDate and sets the factor field to 1. OnBnClickedOk checks the factor with
 * ReadSplitFactor, then stores both results and closes with IDOK.
 */
#include "NVXZenbar/ui/SplitDataDlg.h"

#include <cmath>

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "winlib/DataExchange.h"
#include "winlib/DialogSeam.h"
#include "winlib/NumberText.h"

namespace {

const char kFactorRefused[] = "Please enter a split factor greater than 0 and other than 1.";

}  // namespace

WL_BEGIN_MESSAGE_MAP(CSplitDataDlg, CDialogEx)
    WL_ON_BN_CLICKED(IDOK, OnBnClickedOk)
WL_END_MESSAGE_MAP()

bool ReadSplitFactor(std::string text, float* factor)
{
    // Only the first comma becomes a point, so "1,5" reads as 1.5.
    const std::string::size_type comma = text.find(',');
    if (comma != std::string::npos)
        text[comma] = '.';
    double value = 0.0;
    if (!winlib::ParseDecimal(text, &value))
        return false;
    // Judged as the float the split multiplies with: 1.00000001 is 1 there, 1e-50 is 0.
    const float f = static_cast<float>(value);
    // isfinite already rules out NaN and infinities; the > test then turns away 0 and negatives.
    if (!std::isfinite(f) || !(f > 0.0f) || f == 1.0f)
        return false;
    *factor = f;
    return true;
}

CSplitDataDlg::CSplitDataDlg(CWnd* parent)
    : CDialogEx(IDD_SPLIT_DATA, parent), m_fFactor(1.0f), m_nSplitDate(0)
{
}

CSplitDataDlg::~CSplitDataDlg() {}

void CSplitDataDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_SPLIT_DATE, m_DateEdit);
    DDX_Control(dx, IDC_SPLIT_FACTOR, m_FactorEdit);
    DDX_Text(dx, IDC_SPLIT_DATE, m_DateEdit.m_strText);
    DDX_Text(dx, IDC_SPLIT_FACTOR, m_FactorEdit.m_strText);
}

BOOL CSplitDataDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_DateEdit.SetDayNumber(m_nSplitDate);
    // The field starts at 1 on every opening, a value OK refuses until the user changes it.
    m_fFactor = 1.0f;
    m_FactorEdit.m_strText = winlib::FormatGeneral(m_fFactor, 7);
    m_FactorEdit.m_fStep = 0.1f;
    UpdateData(FALSE);
    return TRUE;
}

void CSplitDataDlg::OnBnClickedOk()
{
    // A failed exchange leaves the dialog open with nothing stored.
    if (!UpdateData(TRUE))
        return;
    float factor = 1.0f;
    if (!ReadSplitFactor(m_FactorEdit.m_strText, &factor))
    {
        winlib::AppMessageBox(kFactorRefused, MB_OK | MB_ICONEXCLAMATION);
        // Focus returns to the factor field so the text can be corrected.
        GotoDlgCtrl(m_FactorEdit.m_hWnd);
        return;
    }
    // An empty or malformed date is day 0: no bar lies before it, so the split changes nothing.
    int day = 0;
    m_nSplitDate = ParseDate(m_DateEdit.m_strText.c_str(), &day) ? day : 0;
    m_fFactor = factor;
    // After IDOK the caller reads the results from m_fFactor and m_nSplitDate.
    EndDialog(IDOK);
}
