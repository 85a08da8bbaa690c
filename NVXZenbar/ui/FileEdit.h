// CFileEdit: a file-name field with two picture buttons inside its right edge: one opens the
// system's file dialog, the other shows the named file in Notepad. The owning dialog binds it
// to a template edit and sets the extension before the user can press a button. Needs the
// pictures and texts of EditControls.rc in the program's resources.
#pragma once

#include "winlib/EditEx.h"
#include "winlib/Bitmap.h"
#include "winlib/Button.h"

#include <string>

class CFileEdit : public CEditEx
{
public:
    // Ids of the child buttons inside the edit.
    enum { IDC_FILEEDIT_OPEN = 1000, IDC_FILEEDIT_BROWSE = 2000 };

    CFileEdit();
    ~CFileEdit() override;

    // The file extension without its point, at most 7 characters; empty at construction.
    char m_szExtension[8];
    void SetExtension(const char* extension);

    // The file dialog's filter in the form with '|' separators, built from the extension.
    std::string BuildFilter() const;

    // Commands of the two buttons.
    void OnOpenFile();
    void OnBrowse();

protected:
    void PreSubclassWindow() override;
    void PostNcDestroy() override;

    WL_DECLARE_MESSAGE_MAP()

    CButton m_BrowseButton;
    CBitmap m_BrowseBitmap;
    CButton m_OpenButton;
    CBitmap m_OpenBitmap;
};
