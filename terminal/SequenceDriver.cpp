#include "SequenceDriver.h"

#include <QCheckBox>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextCursor>
#include <algorithm>
#include <chrono>

#include "CustomDlg.h"
#include "CustomDlgHost.h"
#include "ScrollEdit.h"
#include "TreeCtrlX.h"

static void InitSequenceResources() { Q_INIT_RESOURCE(sequence); }

namespace {
constexpr int kIconSize = 16;
constexpr int kIconGap = 4;
}  // namespace

CRunPicture::CRunPicture(const QString& svg, const QString& caption, QWidget* parent)
    : QWidget(parent), m_icon(new QSvgRenderer(svg, this)), m_caption(caption) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize CRunPicture::sizeHint() const {
  const QFontMetrics fm(font());
  return {kIconSize + kIconGap + fm.horizontalAdvance(m_caption) + 2, std::max(kIconSize, fm.height())};
}

void CRunPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  m_icon->render(&p, QRectF(0, (height() - kIconSize) / 2.0, kIconSize, kIconSize));
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(QRect(kIconSize + kIconGap, 0, width() - kIconSize - kIconGap, height()),
             Qt::AlignVCenter | Qt::AlignLeft, m_caption);
}

CSequenceDriver::CSequenceDriver(CCustomDlg& dlg, ICustomDlgHost& host)
    : QObject(&dlg), m_dlg(dlg), m_host(host), m_runner(*this, *this, *this) {
  InitSequenceResources();
  setObjectName(QStringLiteral("m_sequencer"));
  m_timer.setObjectName(QStringLiteral("m_hSequenceTimer"));
  m_timer.setSingleShot(true);
  // The default coarse timer may fire up to 5 % of its interval late.
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, [this] { m_runner.OnTimer(m_armed); });

  m_picSequencing = new CRunPicture(QStringLiteral(":/terminal/seq_running.svg"),
                                    QStringLiteral("Sequence running"), &m_dlg);
  m_picSequencing->setObjectName(QStringLiteral("m_picSequencing"));
  m_picSequencing->setToolTip(QStringLiteral("Commands of the tree are sent one after the other. "
                                             "Stop: \"stop current sequencing\" in the tree's menu."));
  m_picLooping = new CRunPicture(QStringLiteral(":/terminal/loop_running.svg"),
                                 QStringLiteral("Loop running"), &m_dlg);
  m_picLooping->setObjectName(QStringLiteral("m_picLooping"));
  m_picLooping->setToolTip(QStringLiteral("Commands of the tree are sent over and over. "
                                          "Stop: \"stop current looping\" in the tree's menu."));
  PlacePictures();
  m_picSequencing->hide();
  m_picLooping->hide();

  CTreeCtrlX* tree = m_dlg.CommandTree();
  connect(tree, &CTreeCtrlX::StartSequencingRequested, this,
          [this](int n, const CommandNode* first) { m_runner.StartSequence(n, first); });
  connect(tree, &CTreeCtrlX::StartLoopingRequested, this,
          [this](int n, const CommandNode* first) { m_runner.StartLooping(n, first); });
  connect(tree, &CTreeCtrlX::StopSequencingRequested, this, [this] { m_runner.StopSequence(); });
  connect(tree, &CTreeCtrlX::StopLoopingRequested, this, [this] { m_runner.StopLooping(); });
}

void CSequenceDriver::PlacePictures() {
  // In the free left part of the check-box row, above the tree. Nothing
  // moves them: the row's left end stays where it is at every size.
  const CTreeCtrlX* tree = m_dlg.CommandTree();
  const QCheckBox* row = m_dlg.findChild<QCheckBox*>(QStringLiteral("m_chkHexView"));
  const int top = row ? row->y() : tree->y() - 24;
  const int height = row ? row->height() : 20;
  for (CRunPicture* p : {m_picSequencing, m_picLooping}) {
    const QSize want = p->sizeHint();
    p->setGeometry(tree->x(), top + (height - want.height()) / 2, want.width(), want.height());
  }
}

const CommandNode* CSequenceDriver::SelectedItem() {
  const CTreeCtrlX* tree = m_dlg.CommandTree();
  return CTreeCtrlX::NodeOf(tree->Selected());
}

const CommandNode* CSequenceDriver::NextTopLevel(const CommandNode& root) {
  CTreeCtrlX* tree = m_dlg.CommandTree();
  QTreeWidgetItem* item = tree->ItemOf(&root);
  const int at = item ? tree->indexOfTopLevelItem(item) : -1;
  return at < 0 ? nullptr : CTreeCtrlX::NodeOf(tree->topLevelItem(at + 1));
}

void CSequenceDriver::Arm(int delayMs, uint64_t generation) {
  m_armed = generation;
  m_timer.start(std::max(0, delayMs));
}

void CSequenceDriver::Cancel() { m_timer.stop(); }

int64_t CSequenceDriver::NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool CSequenceDriver::IsConnected() { return m_host.IsConnected(); }

int CSequenceDriver::TimerSeq() { return m_host.TimerSeq(); }

void CSequenceDriver::SetCommandLine(const std::string& bytes) {
  // The user may be typing a command of their own while a loop runs: what
  // they typed so far is kept and comes back after the step's send, else it
  // went out with the step's command and the rest of it went out alone
  // ("1" after "ATI" had gone), glued to the next command.
  CEnterEdit* edit = m_dlg.CommandEdit();
  m_userLine = edit->toPlainText();
  const QTextCursor c = edit->textCursor();
  m_userCursor = c.position();
  m_userAnchor = c.anchor();
  edit->SetBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void CSequenceDriver::Execute() {
  // Execute puts the focus into the command line, which is right for a
  // click; a step must not take it from where the user is working (it
  // would also end a label edit in progress, saving what is typed so far).
  m_dlg.OnExecute(false);
  CEnterEdit* edit = m_dlg.CommandEdit();
  edit->setPlainText(m_userLine);
  QTextCursor c = edit->textCursor();
  c.setPosition(std::min(m_userAnchor, static_cast<int>(m_userLine.size())));
  c.setPosition(std::min(m_userCursor, static_cast<int>(m_userLine.size())), QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
}

void CSequenceDriver::RunStateChanged(bool running, bool sequencing, bool looping) {
  m_dlg.CommandTree()->SetRunState(running, sequencing, looping);
  m_dlg.SetSequenceBusy(running);
  m_picSequencing->setVisible(running && !looping);
  m_picLooping->setVisible(running && looping);
}

void CCustomDlg::StartSequence(int n) { m_sequencer->Runner().StartSequence(n); }
void CCustomDlg::StartLooping(int n) { m_sequencer->Runner().StartLooping(n); }
void CCustomDlg::StopSequence() { m_sequencer->Runner().StopSequence(); }
void CCustomDlg::StopLooping() { m_sequencer->Runner().StopLooping(); }
