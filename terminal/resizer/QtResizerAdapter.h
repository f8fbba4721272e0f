#pragma once
// Hooks a CWndResizer to a Qt dialog: an event filter feeds it the dialog's size, paint and
// mouse events, and the resizer moves the dialog's child widgets through this adapter.
// Controls are found by their numeric id through a lookup (by objectName for the terminal).

#include <QObject>
#include <QString>

#include <functional>
#include <map>

#include "WndResizer.h"

class QWidget;

class QtResizerAdapter final : public QObject, public CWndResizer::IHost {
 public:
  using ControlLookup = std::function<QWidget*(int id)>;

  // Attaches `resizer` to `dialog` at once; the adapter becomes a child of the dialog.
  // Either the resizer or the adapter may be destroyed first: both let go of the dialog.
  QtResizerAdapter(CWndResizer& resizer, QWidget* dialog, ControlLookup lookup);
  ~QtResizerAdapter() override;

  bool IsAttached() const { return m_pResizer != nullptr; }
  QWidget* Dialog() const { return m_pDialog; }

  // Finds controls among the dialog's descendants by objectName.
  static ControlLookup ObjectNameLookup(QWidget* dialog, std::map<int, QString> names);

  // IHost
  CWndResizer::CRect GetTrueClientRect() override;
  bool GetControlRect(int id, CWndResizer::CRect& rc) override;
  void MoveControls(const std::vector<Move>& moves) override;
  void Invalidate(const CWndResizer::CRect& rc, bool erase) override;
  void InvalidateAll(bool erase) override;
  bool IsDialogAt(int x, int y) override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  CursorToken ShowSizingCursor(int orientation) override;
  void RestoreCursor(CursorToken previous) override;
  CWndResizer::CSize SizeGripCell() override;
  void ApplyWindowLimits(CWndResizer::CSize minClient, CWndResizer::CSize maxClient) override;
  void OnDetached() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintVisualPanels(QEvent* event);

  CWndResizer* m_pResizer;
  QWidget* m_pDialog;
  ControlLookup m_lookup;
  bool m_bInPaint = false;
};

// objectNames of the terminal's managed controls, by control id.
const std::map<int, QString>& TerminalControlNames();
QtResizerAdapter::ControlLookup TerminalControlLookup(QWidget* terminal);
