#include "QtResizerAdapter.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSizeGrip>
#include <QWidget>

#include <algorithm>

#include "TerminalResizerSetup.h"

namespace {

QRect ToQRect(const CWndResizer::CRect& rc) {
  return QRect(rc.left, rc.top, std::max(0, rc.Width()), std::max(0, rc.Height()));
}

unsigned KeyFlags(const QMouseEvent* e) {
  unsigned f = 0;
  if (e->buttons() & Qt::LeftButton) f |= CWndResizer::MK_LBUTTON;
  if (e->buttons() & Qt::RightButton) f |= CWndResizer::MK_RBUTTON;
  if (e->buttons() & Qt::MiddleButton) f |= CWndResizer::MK_MBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) f |= CWndResizer::MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) f |= CWndResizer::MK_CONTROL;
  return f;
}

class PainterCanvas final : public CWndResizer::ICanvas {
 public:
  PainterCanvas(QPainter& painter, QWidget* widget) : m_painter(painter), m_widget(widget) {}

  void DrawSizeGrip(const CWndResizer::CRect& rc) override {
    QStyleOptionSizeGrip opt;
    opt.initFrom(m_widget);
    opt.rect = ToQRect(rc);
    opt.corner = Qt::BottomRightCorner;
    m_widget->style()->drawControl(QStyle::CE_SizeGrip, &opt, &m_painter, m_widget);
  }

  void DrawDot(const CWndResizer::CRect& rc, CWndResizer::DotColour colour) override {
    const QColor c = colour == CWndResizer::DotColour::White
                         ? QColor(255, 255, 255)
                         : m_widget->palette().color(QPalette::Dark);
    m_painter.fillRect(ToQRect(rc), c);
  }

 private:
  QPainter& m_painter;
  QWidget* m_widget;
};

}  // namespace

QtResizerAdapter::QtResizerAdapter(CWndResizer& resizer, QWidget* dialog, ControlLookup lookup)
    : QObject(dialog), m_pResizer(&resizer), m_pDialog(dialog), m_lookup(std::move(lookup)) {
  // Plain moves over the dialog are needed to find a splitter bar under the pointer.
  m_pDialog->setMouseTracking(true);
  m_pDialog->installEventFilter(this);
  if (!resizer.AttachToDialog(this)) {
    m_pDialog->removeEventFilter(this);
    m_pResizer = nullptr;
  }
}

QtResizerAdapter::~QtResizerAdapter() {
  if (m_pResizer) m_pResizer->Detach();  // calls OnDetached
}

void QtResizerAdapter::OnDetached() {
  if (m_pDialog) m_pDialog->removeEventFilter(this);
  m_pResizer = nullptr;
}

QtResizerAdapter::ControlLookup QtResizerAdapter::ObjectNameLookup(QWidget* dialog,
                                                                   std::map<int, QString> names) {
  return [dialog, names = std::move(names)](int id) -> QWidget* {
    auto it = names.find(id);
    if (it == names.end()) return nullptr;
    return dialog->findChild<QWidget*>(it->second);
  };
}

CWndResizer::CRect QtResizerAdapter::GetTrueClientRect() {
  // A Qt dialog has no window scroll bars: the client area is the whole scrollable area.
  const QRect r = m_pDialog->rect();
  return CWndResizer::CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

bool QtResizerAdapter::GetControlRect(int id, CWndResizer::CRect& rc) {
  QWidget* w = m_lookup ? m_lookup(id) : nullptr;
  if (!w || !m_pDialog->isAncestorOf(w)) return false;
  const QPoint p = w->mapTo(m_pDialog, QPoint(0, 0));
  rc = CWndResizer::CRect(p.x(), p.y(), p.x() + w->width(), p.y() + w->height());
  return true;
}

void QtResizerAdapter::MoveControls(const std::vector<Move>& moves) {
  // Geometry changes only post paint requests; the repaint manager paints them together.
  for (const Move& m : moves) {
    QWidget* w = m_lookup ? m_lookup(m.id) : nullptr;
    if (!w || !m_pDialog->isAncestorOf(w)) continue;
    QRect r = ToQRect(m.rc);
    if (w->parentWidget() != m_pDialog) r.moveTopLeft(w->parentWidget()->mapFrom(m_pDialog, r.topLeft()));
    if (w->geometry() != r) w->setGeometry(r);
  }
}

void QtResizerAdapter::Invalidate(const CWndResizer::CRect& rc, bool) {
  m_pDialog->update(ToQRect(rc));
}

void QtResizerAdapter::InvalidateAll(bool) { m_pDialog->update(); }

bool QtResizerAdapter::IsDialogAt(int x, int y) {
  const QPoint p(x, y);
  if (!m_pDialog->rect().contains(p) || m_pDialog->childAt(p)) return false;
  if (QWidget* top = QApplication::topLevelAt(m_pDialog->mapToGlobal(p)))
    return top == m_pDialog->window();
  return true;
}

void QtResizerAdapter::CaptureMouse() {
  if (m_pDialog->isVisible()) m_pDialog->grabMouse();
}

void QtResizerAdapter::ReleaseMouse() {
  if (QWidget::mouseGrabber() == m_pDialog) m_pDialog->releaseMouse();
}

CWndResizer::IHost::CursorToken QtResizerAdapter::ShowSizingCursor(int orientation) {
  QGuiApplication::setOverrideCursor(orientation == 1 ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  return 1;
}

void QtResizerAdapter::RestoreCursor(CursorToken previous) {
  if (previous) QGuiApplication::restoreOverrideCursor();
}

CWndResizer::CSize QtResizerAdapter::SizeGripCell() {
  const int extent = m_pDialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pDialog);
  return CWndResizer::CSize{extent, extent};
}

void QtResizerAdapter::ApplyWindowLimits(CWndResizer::CSize minClient, CWndResizer::CSize maxClient) {
  // The window manager keeps the user from sizing the window outside these.
  const QSize mn(std::clamp(minClient.cx, 0, QWIDGETSIZE_MAX), std::clamp(minClient.cy, 0, QWIDGETSIZE_MAX));
  const QSize mx(std::clamp(maxClient.cx, 0, QWIDGETSIZE_MAX), std::clamp(maxClient.cy, 0, QWIDGETSIZE_MAX));
  if (m_pDialog->maximumSize() != mx) m_pDialog->setMaximumSize(mx);
  if (m_pDialog->minimumSize() != mn) m_pDialog->setMinimumSize(mn);
}

void QtResizerAdapter::PaintVisualPanels(QEvent* event) {
  // Let the dialog paint its background first, then draw the grips over it.
  m_bInPaint = true;
  QCoreApplication::sendEvent(m_pDialog, event);
  m_bInPaint = false;
  if (!m_pResizer) return;
  QPainter painter(m_pDialog);
  PainterCanvas canvas(painter, m_pDialog);
  m_pResizer->OnPaint(canvas);
}

bool QtResizerAdapter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_pDialog || !m_pResizer) return false;
  switch (event->type()) {
    case QEvent::Resize:
      m_pResizer->OnSize();
      break;
    case QEvent::Paint:
      if (m_bInPaint) break;
      PaintVisualPanels(event);
      return true;
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      const QPoint p = me->position().toPoint();
      m_pResizer->OnMouseMove(KeyFlags(me), p.x(), p.y());
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::LeftButton) break;
      const QPoint p = me->position().toPoint();
      m_pResizer->OnLButtonDown(KeyFlags(me), p.x(), p.y());
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::LeftButton) break;
      const QPoint p = me->position().toPoint();
      m_pResizer->OnLButtonUp(KeyFlags(me), p.x(), p.y());
      break;
    }
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
      // A grab or an override cursor left behind would freeze the rest of the program.
      m_pResizer->ReleaseSplitter();
      break;
    default:
      break;
  }
  return false;
}

const std::map<int, QString>& TerminalControlNames() {
  using namespace TerminalCtrl;
  static const std::map<int, QString> names = {
      {CommandTree, QStringLiteral("m_wndCommandTree")},
      {LogTabs, QStringLiteral("m_wndTabs")},
      {CommandEdit, QStringLiteral("m_editCommand")},
      {Execute, QStringLiteral("m_btnExecute")},
      {HexView, QStringLiteral("m_chkHexView")},
      {TimeStamp, QStringLiteral("m_chkTimeStamp")},
      {LocEchoTs, QStringLiteral("m_chkLocEchoTs")},
      {LocalEcho, QStringLiteral("m_chkLocalEcho")},
      {InsCtrlZ, QStringLiteral("m_btnInsCtrlZ")},
      {InsEsc, QStringLiteral("m_btnInsEsc")},
      {InsCrLf, QStringLiteral("m_btnInsCrLf")},
      {InsCtrlC, QStringLiteral("m_btnInsCtrlC")},
      {StatusBar, QStringLiteral("m_wndStatusBar")},
      {CustomOnly, QStringLiteral("m_chkCustomOnly")},
      {AddNew, QStringLiteral("m_btnAddNew")},
      {Delete, QStringLiteral("m_btnDelete")},
  };
  return names;
}

QtResizerAdapter::ControlLookup TerminalControlLookup(QWidget* terminal) {
  return QtResizerAdapter::ObjectNameLookup(terminal, TerminalControlNames());
}
