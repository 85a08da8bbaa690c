// CProgressCtrl: thin wrapper of a progress bar.
#pragma once
#include "winlib/Wnd.h"

// Adds no fields to CWnd, so the range, position and step these methods name are not cached in the
// object itself.
class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
};
