// CSplitDataDlg: "Split Data" (template 153) asks for the date and the factor of a split in the
// symbol data editor; the editor applies it to the bars before that date. OK accepts only a
// factor whose whole text is a number above 0 and other than 1 (a decimal comma is read as a
// point): any other factor would zero the prices or divide the volumes by zero or by a sign,
// so it is refused with a message and the dialog stays open.
#pragma once

#include <cstdint>
#include <string>

#include "NVXZenbar/ui/FloatEdit.h"
#include "NVXZenbar/update/DatumEdit.h"
#include "winlib/Dialog.h"

// The factor of a split as the user typed it: the whole text (blanks around it allowed, the
// first ',' read as '.') must be a number, and as a float finite, above 0 and not 1.
bool ReadSplitFactor(std::string text, float* factor);

class CSplitDataDlg : public CDialogEx
{
public:
    explicit CSplitDataDlg(CWnd* parent = nullptr);
    ~CSplitDataDlg() override;

    float m_fFactor;          // 1.0 until OK accepts a factor
    int32_t m_nSplitDate;     // the proposed day number; after OK the day read (0: no date)
    CDatumEdit m_DateEdit;    // 1038
    CFloatEdit m_FactorEdit;  // 1041

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnBnClickedOk();

    WL_DECLARE_MESSAGE_MAP()
};
