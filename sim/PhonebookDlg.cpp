/*
 * Reads the SIM phonebook into a table and adds, changes or deletes its entries over the AT
 * channel. A successful list read enables Add; a double-click on a row stores its index and name,
 * fills the number field and enables Modify and Delete. Add and Modify pass through EditMayStart,
 * RunEditor and WriteEntry, and the editor's result travels between the last two in m_strNewName
 * and m_strNewNumber. After a successful write or delete the list is read again under the same
 * ExchangeGuard, because ReadSimPhonebook expects its caller to hold the lock.
 */
#include "PhonebookDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AddPbEntryDlg.h"
#include "Disconnect.h"
#include "MyListCtrl.h"

namespace {

// The dial worker has the channel while a call runs: an edit would mix its
// exchange with the call's answers.
const char* kBusyWithCall = "A call is running: press Disconnect before changing the phonebook";

// The second line appears only when there is an answer to show: "ERROR" gives the text, a line
// break and "The module answered: ERROR", while an empty answer gives the text alone.
std::string WithAnswer(const char* text, const std::string& answer) {
  return answer.empty() ? std::string(text) : std::string(text) + "\nThe module answered: " + answer;
}

}  // namespace

CPhonebookDlg::CPhonebookDlg(ISession& session, QWidget* parent) : CCallWindow(session, parent) {
  setObjectName(QStringLiteral("CPhonebookDlg"));
  setWindowTitle(QStringLiteral("SIM Phonebook"));
  m_wndCaption->setText(QStringLiteral("SIM phonebook content:"));
  m_list->SetColumns({QStringLiteral("#"), QStringLiteral("Phone Number"), QStringLiteral("Name")}, {50, 130, 130});
  m_wndNumberCaption->setText(QStringLiteral("Phone nbr\nto call:"));

  m_btnAddEntry = NewButton(QStringLiteral("Add entry"), "m_btnAddEntry");
  m_btnDeleteSel = NewButton(QStringLiteral("Delete Sel."), "m_btnDeleteSel");
  m_btnModifySel = NewButton(QStringLiteral("Modify Sel."), "m_btnModifySel");
  // The edits start disabled: ReadSimPhonebook enables Add, and OnDblClkList enables the other two
  // once a row is picked.
  for (QPushButton* b : {m_btnAddEntry, m_btnDeleteSel, m_btnModifySel}) b->setEnabled(false);

  // The original's arrangement: three columns of buttons under the report
  // line, the number above the third with its caption before it. The number
  // reaches to the right edge, so a whole international number shows.
  m_wndNumberCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_wndNumber->setMinimumWidth(m_wndNumber->fontMetrics().horizontalAdvance(QStringLiteral("+3933312345678901")) + 12);
  auto* bottom = new QGridLayout;
  bottom->addWidget(m_wndNumberCaption, 0, 0, 1, 2);
  bottom->addWidget(m_wndNumber, 0, 2, 1, 2);
  bottom->addWidget(m_btnDoCall, 1, 0);
  bottom->addWidget(m_btnDisconnect, 1, 1);
  bottom->addWidget(m_btnModifySel, 1, 2);
  bottom->addWidget(m_btnGetList, 2, 0);
  bottom->addWidget(m_btnAddEntry, 2, 1);
  bottom->addWidget(m_btnDeleteSel, 2, 2);
  // Only column 3 stretches. The number field spans columns 2 and 3 and so takes the extra width,
  // while the buttons in columns 0 to 2 do not grow with the window.
  bottom->setColumnStretch(3, 1);
  LayOut(bottom, 0);

  connect(m_btnGetList, &QPushButton::clicked, this, [this] { OnGetList(); });
  connect(m_btnAddEntry, &QPushButton::clicked, this, [this] { OnAddEntry(); });
  connect(m_btnModifySel, &QPushButton::clicked, this, [this] { OnModifySel(); });
  connect(m_btnDeleteSel, &QPushButton::clicked, this, [this] { OnDeleteSel(); });
  connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnDblClkList(row); });
}

void CPhonebookDlg::SetConnectionState(bool connected) {
  CCallWindow::SetConnectionState(connected);
  if (connected) return;
  for (QPushButton* b : {m_btnAddEntry, m_btnDeleteSel, m_btnModifySel}) b->setEnabled(false);
}

void CPhonebookDlg::OnGetList() {
  Press press(*this);
  SetReport("");
  if (IsCallRunning()) {
    ReadListDuringCall();
    return;
  }
  {
    ExchangeGuard guard(m_session);
    std::unique_ptr<AtChannelLink> link = Link();
    m_list->DeleteAllItems();
    // The link may be null here. With this window's check variant SimCheckPasses reports that and
    // returns false, so the calls inside the block get a real link.
    if (SimCheckPasses(link.get(), m_session.Terminal(), Boxes(), CheckVariant(), NumericResults())) {
      // Before the read below changes the storage.
      if (RecordStoragesOnce(m_session, link.get()) < 0) Boxes()(kStoragesNotSaved);
      ReadSimPhonebook(link.get());
    }
  }
  // An earlier pick no longer counts, even when the read failed and left Modify and Delete
  // enabled: EditMayStart(true) then refuses.
  m_bEntrySelected = false;
}

int CPhonebookDlg::ReadSimPhonebook(IAtLink* link) {
  // The read works on a copy, so a failed one leaves m_entries as it was.
  std::vector<PbEntry> entries = m_entries;
  const int r = ReadPhonebook(link, PbStorage::kSim, Boxes(), NumericResults(), entries);
  if (r < 0) return r;
  m_entries = std::move(entries);
  FillEntryList();
  // The rows are new, so one must be picked again before Modify or Delete; Add needs no row.
  m_btnDeleteSel->setEnabled(false);
  m_btnModifySel->setEnabled(false);
  m_btnAddEntry->setEnabled(true);
  m_wndNumber->clear();
  return 1;
}

// RunEditor must have filled m_strNewName and m_strNewNumber first. A nonzero code returns before
// the table is touched, so a refused write leaves the shown list standing.
int CPhonebookDlg::WriteEntry(const std::string& index) {
  ExchangeGuard guard(m_session);
  std::unique_ptr<AtChannelLink> link = Link();
  if (!link) return -1;
  m_strWriteError.clear();
  const int r = WritePbEntry(link.get(), index, m_strNewNumber, m_strNewName, NumericResults(), &m_strWriteError);
  if (r) return r;
  m_list->DeleteAllItems();
  // The module has already accepted the entry, so a failed read only shows its box; the result
  // stays 0 and the caller still reports success.
  if (ReadSimPhonebook(link.get()) < 0) Boxes()("error in listing the phonebook");
  return 0;
}

bool CPhonebookDlg::RunEditor(bool modify, const std::string& name, const std::string& number) {
  CAddPbEntryDlg editor(this, [this](const std::string& text) { m_session.Notify(text); });
  editor.m_bModify = modify;
  editor.m_strName = name;
  editor.m_strNumber = number;
  const int result = runEditor ? runEditor(editor) : editor.exec();
  // On any other result the earlier m_strNewName and m_strNewNumber stay, and false keeps the
  // caller from reaching WriteEntry.
  if (result != QDialog::Accepted) return false;
  m_strNewName = editor.m_strNewName;
  m_strNewNumber = editor.m_strNewNumber;
  return true;
}

bool CPhonebookDlg::EditMayStart(bool onSelection) {
  SetReport("");
  // A missing pick is refused without a box and before the call test, so the busy message appears
  // only for an edit that could otherwise start.
  if (onSelection && (!m_bEntrySelected || m_strSelIndex.empty())) return false;
  if (!IsCallRunning()) return true;
  m_session.Notify(kBusyWithCall);
  return false;
}

void CPhonebookDlg::OnAddEntry() {
  if (!EditMayStart(false)) return;
  if (!RunEditor(false, {}, {})) return;
  Press press(*this);
  // The editor has closed before WriteEntry takes its ExchangeGuard, so the guard is not held
  // while the user types. Index "0" lets the module choose the first free place.
  if (WriteEntry("0") != 0)
    Boxes()(WithAnswer("error in adding an entry", m_strWriteError));
  else
    SetReport("entry added");
}

void CPhonebookDlg::OnModifySel() {
  if (!EditMayStart(true)) return;
  // The entry shown in the editor is the one written, whatever is picked by
  // the time the user answers.
  const std::string index = m_strSelIndex;
  // The number comes from the field and not from the row, so what the user typed there after the
  // double-click is what the editor starts with.
  const std::string number = m_wndNumber->text().toLatin1().toStdString();
  if (!RunEditor(true, m_strSelName, number)) return;
  Press press(*this);
  if (WriteEntry(index) != 0)
    Boxes()(WithAnswer("error in modify an entry", m_strWriteError));
  else
    SetReport("entry modified");
}

void CPhonebookDlg::OnDeleteSel() {
  if (!EditMayStart(true)) return;
  // The entry the question names is the one deleted, whatever is picked by
  // the time the user answers.
  const std::string index = m_strSelIndex;
  const std::string number = m_wndNumber->text().toLatin1().toStdString();
  // The number only serves the question; DeletePbEntry gets the index alone.
  if (!m_session.AskYesNo("Are you Sure to delete\r\nthe entry #" + index + ": " + number)) return;
  Press press(*this);
  ExchangeGuard guard(m_session);
  std::unique_ptr<AtChannelLink> link = Link();
  std::string answer;
  const int r = DeletePbEntry(link.get(), index, NumericResults(), &answer);
  // A null link is passed on to DeletePbEntry and comes back as -1. Other failures share the next
  // box, which gains a second line only if the module's answer was filled in.
  if (r == -1) {
    Boxes()("error opening serial port");
    return;
  }
  if (r != 0) {
    Boxes()(WithAnswer("error initiating serial port", answer));
    return;
  }
  m_list->DeleteAllItems();
  if (ReadSimPhonebook(link.get()) < 0) Boxes()("error in listing the phonebook");
}

void CPhonebookDlg::OnDblClkList(int row) {
  if (row < 0 || row >= m_list->rowCount()) return;
  // The columns follow the order set in the constructor: 0 index, 1 number, 2 name. A cell without
  // an item reads as empty, and an empty index makes EditMayStart(true) refuse.
  auto cell = [&](int column) {
    const QTableWidgetItem* item = m_list->item(row, column);
    return item ? item->text().toLatin1().toStdString() : std::string();
  };
  m_strSelIndex = cell(0);
  m_strSelName = cell(2);
  m_wndNumber->setText(QString::fromLatin1(cell(1).c_str()));
  m_btnDeleteSel->setEnabled(true);
  m_btnModifySel->setEnabled(true);
  m_bEntrySelected = true;
}
