// CDialog: a dialog built from its template in the resources. DoModal runs the dialog's own
// message loop, so every message passes PreTranslateMessage (tool tips, keyboard handling)
// before it is dispatched; EndDialog leaves that loop.
#pragma once
#include "winlib/Wnd.h"

#include <initializer_list>

class CDataExchange;

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally; returns the value given to EndDialog, or -1 when the template
  // could not be loaded or the window not created.
  virtual INT_PTR DoModal();
  // Creates the dialog modeless, as a child or popup of the parent.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  void EndDialog(INT_PTR result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx);
  // save TRUE: controls to members; FALSE: members to controls. FALSE when a value failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void GotoDlgCtrl(HWND control);
  // For a WM_PAINT handler: a minimised dialog draws its icon centred; false when the dialog is
  // not minimised and paints as usual.
  bool PaintIconWhenMinimized(HICON icon);
  void SetDefID(UINT id);

  // The smallest client area the user may size the dialog to, asked each time the window's
  // size is tracked, so that it may follow the dialog's layout; {0, 0} (the default) sets none.
  virtual SIZE MinimumClientSize() const;
  // The smallest client rectangle around the visible child windows except the given ones: the
  // controls that stay where the template puts them.
  RECT ChildrenExtent(std::initializer_list<HWND> except) const;
  // Moves a child window (client coordinates) and, when its rectangle changed, has it drawn
  // anew with its own children: a list moved by a splitter otherwise keeps pieces of what it
  // showed at its former place and width. True when it moved.
  bool MoveChildRedrawn(CWnd& child, int x, int y, int width, int height);

  UINT GetTemplateId() const { return m_nIDTemplate; }
  bool IsModal() const { return m_bModal; }
  // EndDialog was called for the current modal run.
  bool IsModalEnded() const { return m_bModalEnded; }

  // The innermost modal dialog of the calling thread, or null.
  static CDialog* CurrentModal();
  // Offers a message to the PreTranslateMessage of the windows it is addressed to, from the
  // window itself up through its parents and owners; TRUE when one of them took it.
  static BOOL RunPreTranslate(MSG* msg);

 protected:
  WL_DECLARE_MESSAGE_MAP()

 protected:
  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND CreateFromTemplate(HWND owner);

  INT_PTR m_nModalResult;
  bool m_bModal;
  bool m_bModalEnded;
  CDialog* m_pOuterModal;
};

// The dialog base the program's dialogs derive from.
using CDialogEx = CDialog;

namespace winlib {
// The program's icon as the shell shows it: the first icon resource of the resource instance,
// in the size of a caption's small icon (small) or of a window's big one; null without one.
// Every popup dialog opens with it unless it sets an icon of its own.
HICON ProgramIcon(bool small);

// Called on the dialog's thread each time a modal dialog has been shown, before its loop runs.
// Only a test driver sets it; the program itself runs without one.
using ModalShownHook = void (*)(CDialog* dialog);
void SetModalShownHook(ModalShownHook hook);
}  // namespace winlib
