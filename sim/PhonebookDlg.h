#pragma once
// The SIM phonebook window: the entries of the SIM phonebook ("SM"), added,
// changed and deleted with the entry editor, and calls to the picked or a
// typed number. On its first list read of the run it records the phonebook
// and message storages the module had, which Disconnect gives back.

#include <functional>

#include "CallWindow.h"

class CAddPbEntryDlg;

class CPhonebookDlg : public CCallWindow {
  Q_OBJECT
 public:
  explicit CPhonebookDlg(ISession& session, QWidget* parent = nullptr);

  // After Disconnect the edits wait for the next list read too.
  void SetConnectionState(bool connected) override;

  void OnGetList();
  void OnAddEntry();
  void OnModifySel();
  void OnDeleteSel();
  // Reads "SM" with g_serialLock held by the caller: 1, or the failed
  // step's negative code (its box shown).
  int ReadSimPhonebook(IAtLink* link);
  // Writes m_strNewName and m_strNewNumber at the index ("0": the first
  // free place) and reads the list again. 0 done, -1 no channel, -2 not
  // open, -3 no "OK", -4 an entry the command cannot carry.
  int WriteEntry(const std::string& index);

  // The row picked by a double-click.
  bool EntrySelected() const { return m_bEntrySelected; }
  std::string m_strSelIndex, m_strSelName;
  // What the entry editor handed back.
  std::string m_strNewName, m_strNewNumber;
  // The storages were recorded (or tried) once in this run.

  QPushButton* m_btnAddEntry = nullptr;
  QPushButton* m_btnDeleteSel = nullptr;
  QPushButton* m_btnModifySel = nullptr;

  // Runs the entry editor modally; tests fill and end it instead.
  std::function<int(CAddPbEntryDlg&)> runEditor;

 protected:
  void ReadList() override { OnGetList(); }
  SimCheckVariant CheckVariant() const override { return SimCheckVariant::kWindowNoPause; }

 private:
  void OnDblClkList(int row);
  // The report line cleared; false when the edit cannot start: no row
  // picked (onSelection), or a call runs (said in a box).
  bool EditMayStart(bool onSelection);
  // The editor in add (empty) or modify mode; true after a valid OK.
  bool RunEditor(bool modify, const std::string& name, const std::string& number);
  std::string m_strWriteError;  // the module's refusal of the last write
};
