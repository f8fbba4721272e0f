#pragma once
// The Calls window: the SIM's list of last dialled numbers ("LD") and calls
// to a number from it or a typed one. The main dialog creates it once, on the
// first press of its Calls button, and afterwards shows and hides it.

#include "CallWindow.h"

class CCallDlg : public CCallWindow {
  Q_OBJECT
 public:
  explicit CCallDlg(ISession& session, QWidget* parent = nullptr);

  // Get list: during a call the worker hangs up first.
  void OnGetList();
  // Reads "LD" into the entries and the list, with g_serialLock held by the
  // caller. 1 done, or the failed step's negative code (its box shown).
  int ReadLastDialled(IAtLink* link);

 protected:
  void ReadList() override { OnGetList(); }
  SimCheckVariant CheckVariant() const override { return SimCheckVariant::kWindow; }

 private:
  void OnDblClkList(int row);
};
