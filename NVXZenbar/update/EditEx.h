// CEditEx: the base of the program's own edit controls. Its text string is the field's value
// for an owning dialog's data exchange (DDX_Text with m_strText).
#pragma once

#include <string>

#include "winlib/Edit.h"

class CEditEx : public CEdit
{
public:
    CEditEx();
    ~CEditEx() override;

    std::string m_strText;
};
