#pragma once
// The General page's counting controls as values: the state, storing mode
// and period shown, the values the module holds (as last read or applied),
// and whether OK and Cancel have something to do. OK sends the state and
// whatever else differs from the module; Cancel shows the module's values
// again.

#include <string>

#include "ConsumeRecords.h"

class EnaConsumeForm {
 public:
  static constexpr int kMaxPeriod = 24;

  const EnaConsumeValues& Shown() const { return m_shown; }
  const EnaConsumeValues& Module() const { return m_module; }
  bool OkCancelEnabled() const { return m_okCancel; }
  // The period counts only when the counters are also stored periodically.
  bool PeriodEditEnabled() const { return m_shown.mode == 1; }

  // A state or mode radio was clicked.
  void SelectState(int state);
  void SelectMode(int mode);
  // The period edit's text changed, by the user or the program. Returns the
  // text the edit must hold: a value above 24 puts the last accepted text
  // back. 1 to 7 pass: the module's answer decides on them.
  std::string PeriodTextChanged(const std::string& text);
  // Cancel: the module's values again; OK and Cancel off.
  void Cancel();
  // OK: "AT#ENACONSUME=" with the state, then the mode when it or the
  // period differs from the module's, then the period when it differs,
  // and CR.
  std::string SetCommand() const;
  // The module answered OK to SetCommand.
  void Applied();
  // A read: the module's values, shown.
  void Read(const EnaConsumeValues& v);

 private:
  EnaConsumeValues m_shown;
  EnaConsumeValues m_module;
  bool m_okCancel = false;
};
