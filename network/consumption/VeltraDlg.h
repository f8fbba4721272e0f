#pragma once
// The consumption monitor window "IoT Connectivity - Consume" (feature slot
// 5): the General, Rules and Actions pages in a tab widget. It reaches the
// module only through the session (ConsumeModule), asks at every showing
// whether the module has the feature (Attach), and reads every setting
// again at each press on the tab strip. Docking comes from the slot table's
// window adapter, as for every feature window.

#include <QDialog>
#include <functional>
#include <memory>

#include "Clock.h"
#include "ConsumeModule.h"

class QTabWidget;
class CVeltraGeneralDlg;
class CVeltraTabRuleDlg;
class CVeltraTabAction;

class CVeltraDlg : public QDialog, public IConsumeView {
 public:
  // The pauses between steps are taken on clock (null: real time).
  explicit CVeltraDlg(ISession& session, QWidget* parent = nullptr, IClock* clock = nullptr);
  ~CVeltraDlg() override;

  // After every showing: without a connection "module not connected" over
  // disabled tabs; otherwise the probe, then the tabs enabled unless the
  // feature is absent (its notice instead), then the settings read.
  void Attach();
  // 1 present, 0 absent, -1 no channel, -2 a closed one.
  int ProbeConsume();

  // The Rules and Actions pages' tables, each page then on its first record.
  void SetRules(const ConsumeRules& rules);
  void SetActions(const ConsumeActions& actions);

  // IConsumeView, for the settings read.
  void ShowEnaConsume(const EnaConsumeValues& v) override;
  void ShowRules(const ConsumeRules& rules) override;
  void ShowActions(const ConsumeActions& actions) override;
  void SetTcpAllowed(bool allowed) override;

  ConsumeModule& Module() { return *m_module; }
  // The tab strip and every page's controls but the General page's notice.
  void EnableTabs(bool enabled);
  bool TabsEnabled() const;

  // The close box or Esc hid the window.
  std::function<void()> onClosed;

  QTabWidget* m_tabs = nullptr;
  CVeltraGeneralDlg* m_generalPage = nullptr;
  CVeltraTabRuleDlg* m_rulesPage = nullptr;
  CVeltraTabAction* m_actionsPage = nullptr;

  static constexpr int kMinWidth = 590;
  static constexpr int kMinHeight = 400;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // A left press on the tab strip, before the strip sees it.
  void TabStripPressed(int index);

  std::unique_ptr<ConsumeModule> m_module;
};
