/*
 * Takes a number and a text, has the text sent in the chosen coding and reports the outcome in a
 * status line. Each coding has its own edit, and the state of m_btnGsm decides which edit is
 * shown, which one is read and which send function is called. OnSendMsg settles everything that
 * needs the user first, then takes the exchange guard, runs the SIM check, selects the character
 * set and sends. Failures after the SIM check end up in the status line.
 */
#include "MfcPPtextSms.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "LimitedTextEdit.h"
#include "PlainText.h"
#include "SimStatus.h"
#include "SmsSend.h"

CMfcPPtextSms::CMfcPPtextSms(CMfcPropSheetLS* sheet, ISession& session, QWidget* parent)
    : CSmsPage(sheet, session, parent) {
  setObjectName(QStringLiteral("CMfcPPtextSms"));

  auto* numberGroup = new QGroupBox(QStringLiteral("Destination phone number:"), this);
  m_wndNumber = new QLineEdit(numberGroup);
  m_wndNumber->setObjectName(QStringLiteral("m_wndNumber"));
  auto* numberLayout = new QVBoxLayout(numberGroup);
  numberLayout->setContentsMargins(18, 8, 18, 8);
  numberLayout->addWidget(m_wndNumber);

  auto* codingGroup = new QGroupBox(QStringLiteral("Data coding scheme"), this);
  m_btnGsm = new QRadioButton(QStringLiteral("GSM (7 Bit)"), codingGroup);
  m_btnGsm->setObjectName(QStringLiteral("m_btnGsm"));
  m_btnUcs2 = new QRadioButton(QStringLiteral("UCS2 (16 Bit)"), codingGroup);
  m_btnUcs2->setObjectName(QStringLiteral("m_btnUcs2"));
  m_btnGsm->setChecked(true);
  auto* codingLayout = new QVBoxLayout(codingGroup);
  codingLayout->setContentsMargins(10, 4, 10, 4);
  codingLayout->setSpacing(2);
  codingLayout->addWidget(m_btnGsm);
  codingLayout->addWidget(m_btnUcs2);

  auto* textGroup = new QGroupBox(QStringLiteral("Text:"), this);
  m_wndText = new CLimitedTextEdit(kGsmMaxChars, textGroup, CLimitedTextEdit::kSeptets);
  m_wndText->setObjectName(QStringLiteral("m_wndText"));
  m_wndUnicode = new CLimitedTextEdit(kUcs2MaxUnits, textGroup);
  m_wndUnicode->setObjectName(QStringLiteral("m_wndUnicode"));
  // Hidden by hand because the GSM button was checked before its toggled signal is connected, so
  // OnCodingScheme does not run during construction. The two must agree on the starting choice.
  m_wndUnicode->hide();
  auto* textLayout = new QVBoxLayout(textGroup);
  textLayout->setContentsMargins(18, 8, 18, 10);
  textLayout->addWidget(m_wndText);
  textLayout->addWidget(m_wndUnicode);

  m_wndStatus = new CPlainLabel(this);
  m_wndStatus->setObjectName(QStringLiteral("m_wndStatus"));
  m_wndStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_wndStatus->setWordWrap(true);
  // A child label does not paint its Window colour by itself; without this the background colour
  // set below would not show.
  m_wndStatus->setAutoFillBackground(true);
  QFont statusFont = font();
  statusFont.setBold(true);
  statusFont.setPointSizeF(statusFont.pointSizeF() + 2);
  m_wndStatus->setFont(statusFont);
  // Keeps room for one line of the larger bold font while the status is empty, so the layout does
  // not shift when a text appears.
  m_wndStatus->setMinimumHeight(QFontMetrics(statusFont).height() + 8);
  QPalette pal = m_wndStatus->palette();
  pal.setColor(QPalette::Window, QColor(0xD6, 0xE4, 0xF7));
  pal.setColor(QPalette::WindowText, QColor(0x14, 0x30, 0x42));
  m_wndStatus->setPalette(pal);

  m_btnSendMsg = new QPushButton(QStringLiteral("Send msg"), this);
  m_btnSendMsg->setObjectName(QStringLiteral("m_btnSendMsg"));
  m_btnClean = new QPushButton(QStringLiteral("Clean"), this);
  m_btnClean->setObjectName(QStringLiteral("m_btnClean"));
  for (QPushButton* b : {m_btnSendMsg, m_btnClean}) {
    b->setFont(ButtonFont());
    b->setMinimumWidth(80);
  }

  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(numberGroup, 3);
  top->addWidget(codingGroup, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_btnSendMsg);
  buttons->addSpacing(10);
  buttons->addWidget(m_btnClean);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 14, 10);
  layout->setSpacing(10);
  layout->addLayout(top);
  layout->addWidget(textGroup, 1);
  layout->addWidget(m_wndStatus);
  layout->addLayout(buttons);

  connect(m_btnSendMsg, &QPushButton::clicked, this, &CMfcPPtextSms::OnSendMsg);
  connect(m_btnClean, &QPushButton::clicked, this, &CMfcPPtextSms::OnClean);
  // One connection covers both choices: radio buttons with the same parent exclude each other, so
  // checking UCS2 unchecks GSM and fires this signal.
  connect(m_btnGsm, &QRadioButton::toggled, this, &CMfcPPtextSms::OnCodingScheme);
}

QString CMfcPPtextSms::Status() const { return m_wndStatus->text(); }

// Repaints at once because OnSendMsg sets the status and then stays in the exchange; a queued
// update would not be drawn until the handler returns.
void CMfcPPtextSms::SetStatus(const QString& text) {
  m_wndStatus->setText(text);
  m_wndStatus->repaint();
}

// Only visibility changes, so each edit keeps its own text and switching back brings it up again.
// Nothing is converted or copied between them.
void CMfcPPtextSms::OnCodingScheme() {
  const bool ucs2 = !m_btnGsm->isChecked();
  m_wndText->setVisible(!ucs2);
  m_wndUnicode->setVisible(ucs2);
  // What is typed next belongs in the edit that is shown.
  (ucs2 ? m_wndUnicode : m_wndText)->setFocus();
}

// Empties the hidden edit too, so no old text turns up after a change of coding. The number and
// the coding stay as they are.
void CMfcPPtextSms::OnClean() {
  m_wndText->clear();
  m_wndUnicode->clear();
  SetStatus(QString());
}

void CMfcPPtextSms::OnSendMsg() {
  if (m_bBusy) return;
  const bool gsm = m_btnGsm->isChecked();
  // Taken once, before any box opens: the text that was checked is the text that is sent, even if
  // the edit changes in between.
  const std::u16string body = (gsm ? m_wndText : m_wndUnicode)->toPlainText().toStdU16String();
  // Refused before anything goes to the module: a character the chosen
  // alphabet lacks, and an empty message the user did not mean to send. A
  // press that comes while the box is up is ignored.
  const bool tarvex = TarvexModule();
  // Only the 7-bit alphabet can refuse a text; for UCS2 the refusal is always empty. Control
  // characters that StripSmsControls removes do not count against the message here.
  std::string refusal = gsm ? GsmTextRefusal(StripSmsControls(body), tarvex) : std::string();
  // A refusal leaves this false after its box, while an empty message sets it from the user's
  // answer. Both ways of stopping therefore share the "not sent" exit below.
  bool go = refusal.empty();
  m_bBusy = true;
  if (!go)
    m_session.NotifyUtf8(refusal);  // names the character itself
  else if (StripSmsControls(body).empty())
    go = m_session.AskYesNo("The message is empty.\nSend an empty SMS message?");
  m_bBusy = false;
  if (!go) {
    SetStatus(QStringLiteral("SMS message not sent"));
    return;
  }
  Press press(*this);
  if (press.Refused()) return;
  ExchangeGuard guard(m_session);
  std::unique_ptr<AtChannelLink> link = Link();
  const bool numeric = NumericResults();
  if (!SimCheckPasses(link.get(), m_session.Terminal(), Boxes(), SimCheckVariant::kWindow, numeric)) return;
  // Cleared only once the SIM check has passed, so a press that stops earlier leaves the previous
  // status standing.
  SetStatus(QString());
  if (!SelectSmsCharset(*link, tarvex, numeric)) {
    SetStatus(QStringLiteral("Error setting for sms"));
    return;
  }
  SmsTextSend send;
  send.number = m_wndNumber->text().toStdString();
  send.text = body;
  send.tarvexModule = tarvex;
  send.numericResults = numeric;
  const SendOutcome r = gsm ? SendGsmText(link.get(), Boxes(), send, m_pdu)
                            : SendUcs2Text(link.get(), Boxes(), send, m_pdu);
  // Runs for success and failure alike, before the result is looked at, so leftovers of this
  // exchange cannot be taken for the answer to the next command.
  FlushBoth(*link);
  // The two send functions report success differently: 1 for GSM text, 0 for UCS2. A code of 0
  // from the GSM path is thus a failure and shows as "Error (0) sending SMS message".
  if (r.code == (gsm ? 1 : 0)) {
    SetStatus(QStringLiteral("SMS message sent"));
    return;
  }
  // The code is filled in before the module's answer is appended, so a percent sign in that answer
  // is never treated as a placeholder. Code -3 with "+CMS ERROR: 321" reads "Error (-3) sending
  // SMS message: +CMS ERROR: 321".
  QString text = QStringLiteral("Error (%1) sending SMS message").arg(r.code);
  if (!r.moduleAnswer.empty()) text += QStringLiteral(": ") + QString::fromLatin1(r.moduleAnswer.c_str());
  SetStatus(text);
}
