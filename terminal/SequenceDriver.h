#pragma once
// Runs the terminal's sequences and loops on the user-interface thread: a
// single-shot precise QTimer fires each step of the CSequenceRunner, the
// tree's menu starts and stops runs, and the run state goes to the tree's
// flags, the terminal's busy state and the two run pictures.

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "SequenceRunner.h"

class CCustomDlg;
class ICustomDlgHost;
class QSvgRenderer;

// A run picture: a small icon and its caption, shown while a run of its
// kind goes on.
class CRunPicture final : public QWidget {
  Q_OBJECT
 public:
  CRunPicture(const QString& svg, const QString& caption, QWidget* parent);
  QSize sizeHint() const override;
  QString Caption() const { return m_caption; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QSvgRenderer* m_icon;
  QString m_caption;
};

class CSequenceDriver final : public QObject,
                              private ISequenceTree,
                              private ISequenceTimer,
                              private ISequenceTarget {
  Q_OBJECT
 public:
  CSequenceDriver(CCustomDlg& dlg, ICustomDlgHost& host);

  CSequenceRunner& Runner() { return m_runner; }
  // The pictures: 1365 while a sequence runs, 1366 while a loop runs.
  CRunPicture* SequencePicture() const { return m_picSequencing; }
  CRunPicture* LoopPicture() const { return m_picLooping; }
  // The interval the step timer is armed with now, -1 when it is not.
  int ArmedInterval() const { return m_timer.isActive() ? m_timer.interval() : -1; }

 private:
  // ISequenceTree
  const CommandNode* SelectedItem() override;
  const CommandNode* NextTopLevel(const CommandNode& root) override;
  // ISequenceTimer
  void Arm(int delayMs, uint64_t generation) override;
  void Cancel() override;
  int64_t NowUs() override;
  // ISequenceTarget
  bool IsConnected() override;
  int TimerSeq() override;
  void SetCommandLine(const std::string& bytes) override;
  void Execute() override;
  void RunStateChanged(bool running, bool sequencing, bool looping) override;

  void PlacePictures();

  CCustomDlg& m_dlg;
  ICustomDlgHost& m_host;
  QTimer m_timer;
  uint64_t m_armed = 0;
  CRunPicture* m_picSequencing = nullptr;
  CRunPicture* m_picLooping = nullptr;
  // What the user had in the command line when a step put its command
  // there; it is put back once the step has sent.
  QString m_userLine;
  int m_userCursor = 0, m_userAnchor = 0;
  CSequenceRunner m_runner;
};
