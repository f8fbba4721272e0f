#include "FeatureSlots.h"

namespace {

// Every exit of a button handler leaves the button enabled and the normal
// cursor.
class ButtonBusy {
 public:
  ButtonBusy(IFeatureHost& host, int slot) : m_host(host), m_slot(slot) {
    m_host.BeginWaitCursor();
    m_host.SetButtonEnabled(m_slot, false);
  }
  ~ButtonBusy() {
    m_host.SetButtonEnabled(m_slot, true);
    m_host.EndWaitCursor();
  }
  ButtonBusy(const ButtonBusy&) = delete;
  ButtonBusy& operator=(const ButtonBusy&) = delete;

 private:
  IFeatureHost& m_host;
  int m_slot;
};

}  // namespace

FeatureSlots::FeatureSlots(IFeatureHost& host) : m_host(host) {}

ScreenFit FeatureSlots::FitFor(const IFeatureWindow& w, const DockRect& at) const {
  const DockRect minimum = w.MinimumFrame();
  return ScreenFit{m_host.ScreenArea(at), minimum.Width(), minimum.Height()};
}

DockPlacement FeatureSlots::Docked(const IFeatureWindow& w, const DockRect& m,
                                   bool mayMoveMain) const {
  const DockRect r = w.WindowRect();
  return PlaceDocked(r, m, FitFor(w, DockedRect(r, m)), mayMoveMain);
}

bool FeatureSlots::MoveMainFor(const DockPlacement& p, int dockingSlot) {
  if (!m_host.MoveMainWindow(p.main)) return false;
  for (int i = 0; i < kFeatureSlotCount; ++i) {
    if (i == dockingSlot || !m_pShownDlg[i] || !m_pDockedDlg[i]) continue;
    m_windows[i]->MoveTo(Docked(*m_windows[i], p.main, false).window);
  }
  return true;
}

void FeatureSlots::ShowDockedAt(int slot) {
  IFeatureWindow& w = *m_windows[slot];
  const DockRect m = m_host.MainRect();
  DockPlacement p = Docked(w, m, true);
  if (p.main != m && !MoveMainFor(p, slot)) p = Docked(w, m, false);
  w.MoveTo(p.window);
  m_pDockedDlg[slot] = m_windows[slot].get();
}

DockRect FeatureSlots::OnScreen(const IFeatureWindow& w, const DockRect& r) const {
  return FitOnScreen(r, FitFor(w, r));
}

std::string FeatureSlots::CreationFailureText(int slot) {
  switch (slot) {
    case kSlotSms: return "Error creating Dialog [SMS]";
    case kSlotSettings: return "Error creating Dialog [ConnectionProperties]";
    case kSlotPhonebook: return "Error creating Dialog [Phonebook]";
    case kSlotCalls: return "Error creating Dialog [Call]";
    case kSlotAtTerminal: return "Error creating Dialog [Custom]";
    case kSlotConsume: return "Error creating Dialog [ConnectionProperties]";
    default: return "Error creating Dialog";
  }
}

void FeatureSlots::Adopt(int slot, std::unique_ptr<IFeatureWindow> window) {
  if (!Valid(slot)) return;
  m_windows[slot] = std::move(window);
  m_pShownDlg[slot] = nullptr;
  m_pDockedDlg[slot] = nullptr;
  m_placed[slot] = false;
}

bool FeatureSlots::Open(int slot) {
  if (!Valid(slot)) return false;
  ButtonBusy busy(m_host, slot);

  // A busy terminal refuses before anything changes.
  if (slot != kSlotAtTerminal && m_pShownDlg[kSlotAtTerminal] &&
      !m_windows[kSlotAtTerminal]->IsSerialIdle())
    return false;

  // A call placed from the Calls or phonebook window ends before another
  // window shows, whether its window is shown or was hidden by its close box.
  for (int i : {kSlotPhonebook, kSlotCalls}) {
    if (i != slot && m_windows[i] && m_windows[i]->IsCallRunning()) m_windows[i]->EndCallAndWait();
  }
  for (int i = 0; i < kFeatureSlotCount; ++i) {
    if (i == slot || !m_pShownDlg[i]) continue;
    m_windows[i]->HideWindow();
    m_pShownDlg[i] = nullptr;
  }

  const bool created = !m_windows[slot];
  if (created) {
    m_windows[slot] = m_host.CreateFeatureWindow(slot);
    if (!m_windows[slot]) {
      // Nothing is kept: the next press tries again.
      m_host.ShowMessage(CreationFailureText(slot));
      return false;
    }
  } else if (m_pDockedDlg[slot]) {
    ShowDockedAt(slot);
  }

  IFeatureWindow& w = *m_windows[slot];
  w.Prepare(m_host.IsConnected(), created);
  if (!m_placed[slot]) {
    // Its first showing: docked beside the main window, not where the window
    // system would put it (over the main window and its buttons).
    ShowDockedAt(slot);
    m_placed[slot] = true;
  }
  w.ShowAndActivate();
  m_pShownDlg[slot] = m_windows[slot].get();
  w.AfterShow();
  return true;
}

void FeatureSlots::OnWindowClosed(int slot) {
  if (Valid(slot)) m_pShownDlg[slot] = nullptr;
}

void FeatureSlots::DockFeatureDialog(int slot, int mode) {
  if (!Valid(slot) || !m_windows[slot]) return;
  IFeatureWindow& w = *m_windows[slot];
  const DockRect m = m_host.MainRect();
  // A restored rectangle goes back on the screen with its title bar.
  std::optional<DockRect> undocked = m_undocked[slot];
  if (undocked) undocked = OnScreen(w, *undocked);
  // Docked by the user's own hand, the main window may make room for it; a
  // window docked where the main window left it counts as docked there.
  const DockRect r = w.WindowRect();
  const DockPlacement stay = Docked(w, m, false);
  const bool atStay = r.left == stay.window.left && r.top == stay.window.top;
  const DockPlacement p = atStay ? stay : Docked(w, m, true);
  DockOutcome out = DecideDock(r, m, p.window, slot, mode, undocked);
  if (out.docked && p.main != m && !MoveMainFor(p, slot))
    out.moveTo = stay.window;
  if (out.saveUndocked) m_undocked[slot] = out.saveUndocked;
  if (out.moveTo) w.MoveTo(*out.moveTo);
  m_pDockedDlg[slot] = out.docked ? m_windows[slot].get() : nullptr;
}

void FeatureSlots::OnMainMoved() {
  const DockRect m = m_host.MainRect();
  for (int i = 0; i < kFeatureSlotCount; ++i) {
    if (!m_pShownDlg[i] || !m_pDockedDlg[i]) continue;
    IFeatureWindow& w = *m_windows[i];
    w.MoveTo(Docked(w, m, false).window);  // the user is moving the main window
  }
}

void FeatureSlots::OnMainMoveEnded() {
  const DockRect m = m_host.MainRect();
  for (int i = 0; i < kFeatureSlotCount; ++i) {
    if (!m_pShownDlg[i] || m_pDockedDlg[i]) continue;
    IFeatureWindow& w = *m_windows[i];
    const DockRect r = w.WindowRect();
    if (!IsNearMain(r, m)) continue;
    // Its undocked rectangle stays the one saved at its last own docking.
    w.MoveTo(Docked(w, m, false).window);
    m_pDockedDlg[i] = m_windows[i].get();
  }
}

IFeatureWindow* FeatureSlots::Window(int slot) const {
  return Valid(slot) ? m_windows[slot].get() : nullptr;
}

IFeatureWindow* FeatureSlots::Shown(int slot) const {
  return Valid(slot) ? m_pShownDlg[slot] : nullptr;
}

bool FeatureSlots::IsDocked(int slot) const { return Valid(slot) && m_pDockedDlg[slot] != nullptr; }

std::optional<DockRect> FeatureSlots::UndockedRect(int slot) const {
  return Valid(slot) ? m_undocked[slot] : std::nullopt;
}
