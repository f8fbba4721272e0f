#pragma once
// A feature window's widget as the slot table sees it. The main dialog gives
// each window's own steps (prepare, after-show, idle and call checks) as
// functions; the widget stays owned by its Qt parent.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "FeatureSlots.h"
#include "WindowMoveWatcher.h"

class QtFeatureWindow : public IFeatureWindow {
 public:
  struct Steps {
    std::function<void(bool connected, bool justCreated)> prepare;
    std::function<void()> afterShow;
    std::function<bool()> isSerialIdle;
    std::function<bool()> isCallRunning;
    std::function<void()> endCallAndWait;
  };

  // Wires the window's move end and Dock/Undock action to FeatureSlots::DockFeatureDialog.
  QtFeatureWindow(QWidget* window, FeatureSlots& table, int slot, Steps steps,
                  int settleMs = kMoveSettleMs);
  ~QtFeatureWindow() override;
  QtFeatureWindow(const QtFeatureWindow&) = delete;
  QtFeatureWindow& operator=(const QtFeatureWindow&) = delete;

  DockRect WindowRect() const override;
  DockRect MinimumFrame() const override;
  void MoveTo(const DockRect& r) override;
  void HideWindow() override;
  void Prepare(bool connected, bool justCreated) override;
  void ShowAndActivate() override;
  void AfterShow() override;
  bool IsSerialIdle() override;
  bool IsCallRunning() override;
  void EndCallAndWait() override;

  QWidget* Widget() const { return m_window; }
  WindowMoveWatcher* Watcher() const { return m_watcher; }

 private:
  QPointer<QWidget> m_window;
  QPointer<WindowMoveWatcher> m_watcher;
  Steps m_steps;
};
