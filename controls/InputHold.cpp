#include "InputHold.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace {

bool g_programEnding = false;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// Installed on the application while a hold is in force.
class InputDropper final : public QObject {
 public:
  int depth = 0;
  int dropped = 0;
  QPointer<QWidget> modalAtStart;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Only what comes from the window system; what the program sends itself
    // goes through.
    if (depth == 0 || !event->spontaneous() || !IsUserInput(event->type())) return false;
    // A box that asks the user something meanwhile (or an open menu) takes
    // its input: without it the box could never be answered.
    if (QApplication::activePopupWidget()) return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != modalAtStart) return false;
    ++dropped;
    return true;
  }
};

InputDropper* Dropper() {
  static InputDropper* dropper = nullptr;
  if (!dropper) dropper = new InputDropper;
  return dropper;
}

bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}

// Hands over what the window system has queued (a busy thread leaves it
// waiting): window-system and posted events. Timers and socket notifiers
// wait for the event loop, so no new exchange starts from here.
void HandleWaitingEvents() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return;
  const QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
  // A pass may leave events that it made itself; a few passes, bounded.
  for (int pass = 0; pass < 4 && dispatcher->processEvents(flags); ++pass) {
  }
}

// Drops the user's input for its scope, also the input to the modal window
// shown as it starts (the one whose handler is about to open a box). A hold
// in force is as it was once the scope ends.
class DropInputScope {
 public:
  DropInputScope() : m_d(Dropper()), m_modalBefore(m_d->modalAtStart) {
    if (m_d->depth++ == 0) qApp->installEventFilter(m_d);
    m_d->modalAtStart = QApplication::activeModalWidget();
  }
  ~DropInputScope() {
    m_d->modalAtStart = m_modalBefore;
    if (--m_d->depth == 0) qApp->removeEventFilter(m_d);
  }
  DropInputScope(const DropInputScope&) = delete;
  DropInputScope& operator=(const DropInputScope&) = delete;

 private:
  InputDropper* m_d;
  QPointer<QWidget> m_modalBefore;
};

}  // namespace

UserInputHold::UserInputHold() {
  if (!OnUiThread()) return;
  InputDropper* d = Dropper();
  if (d->depth++ == 0) {
    d->modalAtStart = QApplication::activeModalWidget();
    qApp->installEventFilter(d);
  }
}

UserInputHold::~UserInputHold() {
  if (!OnUiThread()) return;
  InputDropper* d = Dropper();
  if (d->depth == 1) {
    // Still in force: what the user did during the hold is dropped here.
    HandleWaitingEvents();
    qApp->removeEventFilter(d);
  }
  --d->depth;
}

bool UserInputHold::Active() { return OnUiThread() && Dropper()->depth > 0; }

int UserInputHold::Dropped() { return Dropper()->dropped; }

void SetProgramEnding(bool ending) { g_programEnding = ending; }

bool BoxMayOpen() {
  if (!OnUiThread()) return !g_programEnding;
  // The user's input among what waits is dropped, in a hold or not: handled
  // here it would run inside the handler that opens the box (the second
  // click of a double-click on Delete asked again and deleted inside the
  // first delete).
  DropInputScope drop;
  HandleWaitingEvents();
  return !g_programEnding;
}

bool ExchangeMayStart() {
  if (!OnUiThread()) return true;
  if (Dropper()->depth > 0) HandleWaitingEvents();
  return !g_programEnding;
}

void PumpEventsDroppingInput() {
  if (!OnUiThread()) return;
  UserInputHold hold;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}
