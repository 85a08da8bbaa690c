// CDirEdit: a folder field with one picture button inside its right edge that opens the
// shell's folder chooser on the folder the field names; the button is disabled with the field.
// Needs the picture and texts of EditControls.rc in the program's resources.
#pragma once

#include "winlib/EditEx.h"
#include "winlib/Bitmap.h"
#include "winlib/Button.h"

class CDirEdit : public CEditEx
{
public:
    enum { IDC_DIREDIT_BROWSE = 2000 };

    CDirEdit();
    ~CDirEdit() override;

    // The button's command: the chosen folder replaces the text; a cancel changes nothing.
    void OnBrowse();
    // The button is enabled and disabled with the field.
    LRESULT OnEnable(WPARAM enabled, LPARAM);

protected:
    void PreSubclassWindow() override;
    void PostNcDestroy() override;

    WL_DECLARE_MESSAGE_MAP()

    CButton m_BrowseButton;
    CBitmap m_BrowseBitmap;
};
