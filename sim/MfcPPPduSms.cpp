/*
 * Turns a number and a text into PDU hex and back, and sends the hex to the module. The encoded
 * pane is both output and input: OnEncode fills it, OnDecode and OnSendPdu read it, so hex pasted
 * by hand takes the same path as hex built here. Encoding and decoding share one codec object and
 * need no channel. Sending works from the pane's text, not from the codec, and goes through the
 * press, the exchange guard and the SIM check in that order.
 */
#include "MfcPPPduSms.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "PhoneNumber.h"
#include "SimStatus.h"
#include "SmsSend.h"

namespace {

// The wait cursor of a handler that does not talk to the module.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // Qt stacks override cursors, so each set needs exactly one restore; a copy would restore twice.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString FromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

CMfcPPPduSms::CMfcPPPduSms(CMfcPropSheetLS* sheet, ISession& session, QWidget* parent)
    : CSmsPage(sheet, session, parent) {
  setObjectName(QStringLiteral("CMfcPPPduSms"));
  // The page is only the first parent: the group boxes' layouts take the buttons over when the
  // rows are added to them.
  auto makeButton = [this](const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setFont(ButtonFont());
    b->setMinimumWidth(80);
    return b;
  };

  auto* encodedGroup = new QGroupBox(QStringLiteral("Encoded data"), this);
  m_wndEncoded = new QPlainTextEdit(encodedGroup);
  m_wndEncoded->setObjectName(QStringLiteral("m_wndEncoded"));
  m_btnDecode = makeButton("Decode", "m_btnDecode");
  m_btnSendPdu = makeButton("Send PDU", "m_btnSendPdu");
  // Both radio buttons have encodedGroup as parent, which makes them exclusive in Qt: checking one
  // unchecks the other.
  m_btnOutgoing = new QRadioButton(QStringLiteral("Outgoing"), encodedGroup);
  m_btnOutgoing->setObjectName(QStringLiteral("m_btnOutgoing"));
  m_btnIncoming = new QRadioButton(QStringLiteral("Incoming"), encodedGroup);
  m_btnIncoming->setObjectName(QStringLiteral("m_btnIncoming"));
  m_btnOutgoing->setChecked(true);
  auto* encodedButtons = new QHBoxLayout;
  encodedButtons->addStretch(1);
  encodedButtons->addWidget(m_btnDecode);
  encodedButtons->addSpacing(10);
  encodedButtons->addWidget(m_btnSendPdu);
  auto* direction = new QHBoxLayout;
  direction->addStretch(1);
  direction->addWidget(m_btnOutgoing);
  direction->addSpacing(10);
  direction->addWidget(m_btnIncoming);
  auto* encodedLayout = new QVBoxLayout(encodedGroup);
  encodedLayout->setContentsMargins(10, 8, 10, 8);
  encodedLayout->addWidget(m_wndEncoded, 1);
  encodedLayout->addLayout(encodedButtons);
  encodedLayout->addLayout(direction);

  auto* decodedGroup = new QGroupBox(QStringLiteral("Decoded data"), this);
  auto* numberLabel = new QLabel(QStringLiteral("Phone nbr"), decodedGroup);
  QFont bold = numberLabel->font();
  bold.setBold(true);
  numberLabel->setFont(bold);
  m_wndNumber = new QLineEdit(decodedGroup);
  m_wndNumber->setObjectName(QStringLiteral("m_wndNumber"));
  m_wndNumber->setMinimumWidth(105);
  m_btnEncode = makeButton("Encode", "m_btnEncode");
  m_btnCleanText = makeButton("Clean text", "m_btnCleanText");
  m_wndDecoded = new QPlainTextEdit(decodedGroup);
  m_wndDecoded->setObjectName(QStringLiteral("m_wndDecoded"));
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(numberLabel);
  numberRow->addWidget(m_wndNumber, 1);
  numberRow->addSpacing(10);
  numberRow->addWidget(m_btnEncode);
  numberRow->addSpacing(10);
  numberRow->addWidget(m_btnCleanText);
  auto* decodedLayout = new QVBoxLayout(decodedGroup);
  decodedLayout->setContentsMargins(10, 8, 10, 8);
  decodedLayout->addLayout(numberRow);
  decodedLayout->addWidget(m_wndDecoded, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 14, 10);
  layout->setSpacing(10);
  layout->addWidget(encodedGroup, 1);
  layout->addWidget(decodedGroup, 1);

  connect(m_btnEncode, &QPushButton::clicked, this, &CMfcPPPduSms::OnEncode);
  connect(m_btnDecode, &QPushButton::clicked, this, &CMfcPPPduSms::OnDecode);
  connect(m_btnSendPdu, &QPushButton::clicked, this, &CMfcPPPduSms::OnSendPdu);
  connect(m_btnCleanText, &QPushButton::clicked, this, &CMfcPPPduSms::OnCleanText);
}

// The direction and the codec keep their state; OnDecode resets the codec itself and OnEncode sets
// the alphabet it needs.
void CMfcPPPduSms::OnCleanText() {
  m_wndEncoded->clear();
  m_wndDecoded->clear();
  m_wndNumber->clear();
  repaint();
}

void CMfcPPPduSms::OnEncode() {
  WaitCursor cursor;
  const std::u16string text = m_wndDecoded->toPlainText().toStdU16String();
  m_wndEncoded->clear();
  if (text.empty()) {
    m_wndEncoded->setPlainText(QStringLiteral("pdu must not be an empty string."));
    return;
  }
  // Decoding an incoming PDU checks Incoming, so the user has to pick Outgoing again before that
  // text can be encoded.
  if (!m_btnOutgoing->isChecked()) {
    m_wndEncoded->setPlainText(QStringLiteral("Sms pdu must be an outgoing message!"));
    return;
  }
  // The codec would write '*' for what the 7-bit alphabet lacks and cut the
  // text at 160 septets: said instead.
  if (const std::string refusal = GsmTextRefusal(text, true); !refusal.empty()) {
    // Only the first line of the refusal fits the pane's use as a result; without a line break
    // find gives npos and substr keeps the whole text.
    m_wndEncoded->setPlainText(QString::fromStdString(refusal.substr(0, refusal.find('\n'))));
    return;
  }
  const std::string number = m_wndNumber->text().toStdString();
  // The codec is shared with OnDecode, which may have left the alphabet of the last decoded PDU in
  // it.
  m_pdu.m_nAlphabet = CSmsPdu::kGsm7;
  std::string pdu;
  if (number.empty()) {
    pdu = m_pdu.Encode(number, text, 1);
  } else if (IsPhoneNumberValid(number)) {
    pdu = m_pdu.Encode(number, text, 0);
  } else {
    m_session.Notify("The telephone number must not have letters");
  }
  // After a rejected number pdu is still empty, so the pane ends up empty.
  m_wndEncoded->setPlainText(FromLatin1(pdu).toUpper());
}

void CMfcPPPduSms::OnDecode() {
  WaitCursor cursor;
  const std::string hex = CleanPduText(m_wndEncoded->toPlainText().toStdString());
  m_wndDecoded->clear();
  if (hex.empty()) m_wndDecoded->setPlainText(QStringLiteral("pdu must not be an empty string."));
  // Each decode starts from a clean codec, so nothing of an earlier PDU shows.
  m_pdu.Reset();
  const int r = m_pdu.Decode(hex);
  // Number and direction still show their earlier values after an error, as ShowDecodedPdu is not
  // reached.
  if (r < 0) {
    m_session.Notify("Parsing PDU\nError: " + std::to_string(r));
    return;
  }
  ShowDecodedPdu();
}

void CMfcPPPduSms::ShowDecodedPdu() {
  const bool incoming = m_pdu.m_bDeliver == 1;
  // Qt ignores unchecking the checked button of an exclusive pair, so the second call matters: for
  // an outgoing PDU it is checking Outgoing that clears Incoming.
  m_btnIncoming->setChecked(incoming);
  m_btnOutgoing->setChecked(!incoming);
  m_wndNumber->setText(FromLatin1(m_pdu.m_strAddress));
  // Every character of the text, also those ISO 8859-1 lacks; 8-bit data as hex.
  m_wndDecoded->setPlainText(m_pdu.m_nAlphabet == CSmsPdu::kData8
                                 ? FromLatin1(m_pdu.m_strText)
                                 : QString::fromStdU16String(m_pdu.m_strWideText));
}

void CMfcPPPduSms::OnSendPdu() {
  // Declared before the guard and so destroyed after it: the exchange is given back before the
  // press ends.
  Press press(*this);
  if (press.Refused()) return;
  ExchangeGuard guard(m_session);
  std::unique_ptr<AtChannelLink> link = Link();
  const bool numeric = NumericResults();
  // The link stays owned here and is lent to the check and to SendPdu. The flush below
  // dereferences it, so nothing past this check may run without a link.
  if (!SimCheckPasses(link.get(), m_session.Terminal(), Boxes(), SimCheckVariant::kWindow, numeric)) return;
  // Only hex goes to the module; white space typed or pasted is left out.
  const std::string hex = CleanPduText(m_wndEncoded->toPlainText().toStdString());
  // One octet takes two hex digits, so an empty pane or a single digit is refused before anything
  // is sent.
  if (hex.size() < 2 || !IsHexText(hex)) {
    Boxes()("PDU not valid");
    return;
  }
  const SendOutcome r = SendPdu(link.get(), hex, numeric);
  // Done after success and failure alike, while the guard still holds the channel.
  FlushBoth(*link);
  // The line break belongs to the answer, so a box without one does not end in an empty line.
  const std::string answer = r.moduleAnswer.empty() ? "" : "\n" + r.moduleAnswer;
  if (r.code >= 0)
    Boxes()("SMS message sent");
  else if (r.code == -5)
    Boxes()("PDU Error while\nsending SMS message" + answer);
  else
    Boxes()("Error (" + std::to_string(r.code) + ") while\nsending SMS message\n(PDU mode)" + answer);
}
