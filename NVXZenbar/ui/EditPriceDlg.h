// CEditPriceDlg: "Edit Price" (template 151) changes the open, high, low, close and volume of
// one bar of the symbol data editor. It works on its own copy of the bar; the editor takes the
// bar back when the dialog ends with OK. Prices are shown with six significant digits; a price
// whose text the user left as shown keeps its stored value exactly, so that editing one field
// never rounds the others.
#pragma once

#include <cstdint>
#include <string>

#include "NVXZenbar/store/Periode.h"
#include "winlib/Dialog.h"
#include "winlib/Static.h"

class CEditPriceDlg : public CDialogEx
{
public:
    explicit CEditPriceDlg(CWnd* parent = nullptr);
    ~CEditPriceDlg() override;

    PERIODE m_Bar;        // set by the caller; after OK the edited bar (time, day, line offset
                          // and changed mark as they were)
    float m_fOpen;
    float m_fLow;
    float m_fHigh;
    float m_fClose;
    int32_t m_nVolume;
    CStatic m_DateLabel;  // 1049

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnBnClickedOk();

    WL_DECLARE_MESSAGE_MAP()

private:
    // The price edits in the order of m_Shown.
    static const int kPriceIds[4];
    float* PriceMember(int index);
    float BarPrice(int index) const;

    std::string m_Shown[4];   // the price texts as the dialog showed them
};
