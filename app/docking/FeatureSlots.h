#pragma once
// The main dialog's six feature-window slots: opening a window from its
// button (hide the others, create once, re-dock, prepare, show) and the
// docking of the windows beside the main window. Plain C++: the main dialog
// supplies an IFeatureHost and wraps each window in an IFeatureWindow.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DockGeometry.h"

enum FeatureSlot : int {
  kSlotSms = 0,
  kSlotSettings = 1,
  kSlotPhonebook = 2,
  kSlotCalls = 3,
  kSlotAtTerminal = 4,
  kSlotConsume = 5,
  kFeatureSlotCount = 6,
};

// One feature window as the slot table sees it. Moves made through MoveTo
// are programmatic: the window must not answer them with a docking request.
class IFeatureWindow {
 public:
  virtual ~IFeatureWindow() = default;

  virtual DockRect WindowRect() const = 0;
  // Moves and resizes the window to r, keeps its z-order and shows it.
  virtual void MoveTo(const DockRect& r) = 0;
  virtual void HideWindow() = 0;
  // Before each showing: enable the window's action buttons by the
  // connection state and refresh its controls. justCreated is true on the
  // showing that follows the window's creation.
  virtual void Prepare(bool connected, bool justCreated) = 0;
  // Show normally and make it the active window.
  virtual void ShowAndActivate() = 0;
  // After it is shown (hands the channel to the SMS and consumption windows).
  virtual void AfterShow() {}
  // The smallest frame the window can be given; a window that cannot be
  // resized answers its present size.
  virtual DockRect MinimumFrame() const {
    const DockRect r = WindowRect();
    return DockRect{0, 0, r.Width(), r.Height()};
  }

  // The AT terminal answers whether no exchange is under way.
  virtual bool IsSerialIdle() { return true; }
  // Calls and Phonebook: a call placed from the window is running.
  virtual bool IsCallRunning() { return false; }
  // Signals the dial worker to hang up and waits until it has ended.
  virtual void EndCallAndWait() {}
};

// What the slot table needs from the main dialog.
class IFeatureHost {
 public:
  virtual ~IFeatureHost() = default;

  virtual DockRect MainRect() const = 0;
  // Moves the main window (a program's move: no docking follows from it).
  // False when the host cannot.
  virtual bool MoveMainWindow(const DockRect& r) {
    (void)r;
    return false;
  }
  // The visible area (without the desktop's panels) of the screen that holds
  // r's top-left corner, else of the main window's screen; empty: no limit.
  virtual DockRect ScreenArea(const DockRect& r) const {
    (void)r;
    return {};
  }
  virtual bool IsConnected() const = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  virtual void SetButtonEnabled(int slot, bool enabled) = 0;
  // A plain message box.
  virtual void ShowMessage(const std::string& text) = 0;
  // Builds the slot's window with the main dialog as owner; null when its
  // window cannot be created.
  virtual std::unique_ptr<IFeatureWindow> CreateFeatureWindow(int slot) = 0;
};

class FeatureSlots {
 public:
  explicit FeatureSlots(IFeatureHost& host);

  // The message shown when the slot's window cannot be created.
  static std::string CreationFailureText(int slot);

  // A window made elsewhere (the AT terminal, made hidden at start-up).
  void Adopt(int slot, std::unique_ptr<IFeatureWindow> window);

  // The slot's button was pressed. Returns true when the window is shown.
  // A window's first showing puts it docked beside the main window.
  bool Open(int slot);

  // The window's own close box: it hid itself.
  void OnWindowClosed(int slot);

  // From a feature window: the end of its move (mode 0) or its Dock/Undock
  // action (mode 1).
  void DockFeatureDialog(int slot, int mode);

  // The main window moved: shown and docked windows follow it.
  void OnMainMoved();
  // The user finished moving the main window: shown windows near it dock.
  void OnMainMoveEnded();

  IFeatureWindow* Window(int slot) const;
  IFeatureWindow* Shown(int slot) const;
  bool IsDocked(int slot) const;
  std::optional<DockRect> UndockedRect(int slot) const;

 private:
  static bool Valid(int slot) { return slot >= 0 && slot < kFeatureSlotCount; }
  // Where w goes when docked beside the main window m (mayMoveMain: the
  // main window may make room), and r kept on the screen, for that window.
  DockPlacement Docked(const IFeatureWindow& w, const DockRect& m, bool mayMoveMain) const;
  // Moves the main window for a placement, with the docked windows shown
  // beside it; false when it could not be moved.
  bool MoveMainFor(const DockPlacement& p, int dockingSlot);
  // Moves the slot's window to its docked position (the main window making
  // room when it can) and counts it docked.
  void ShowDockedAt(int slot);
  DockRect OnScreen(const IFeatureWindow& w, const DockRect& r) const;
  ScreenFit FitFor(const IFeatureWindow& w, const DockRect& at) const;

  IFeatureHost& m_host;
  std::array<std::unique_ptr<IFeatureWindow>, kFeatureSlotCount> m_windows;
  // The window now shown and the one now docked, by slot.
  std::array<IFeatureWindow*, kFeatureSlotCount> m_pShownDlg{};
  std::array<IFeatureWindow*, kFeatureSlotCount> m_pDockedDlg{};
  std::array<std::optional<DockRect>, kFeatureSlotCount> m_undocked{};
  // The window has been shown (and so placed) once.
  std::array<bool, kFeatureSlotCount> m_placed{};
};
