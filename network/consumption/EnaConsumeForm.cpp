/*
 * Keeps the shown values beside the module's, so that an edit can be sent as a difference or
 * undone. Read and Applied make the two equal again.
 */
#include "EnaConsumeForm.h"

#include "ConsumeParse.h"

void EnaConsumeForm::SelectState(int state) {
  if (m_shown.state == state) return;
  m_shown.state = state;
  m_okCancel = true;
}

void EnaConsumeForm::SelectMode(int mode) {
  if (m_shown.mode == mode) return;
  m_shown.mode = mode;
  m_okCancel = true;
}

// With "12" accepted, "30" returns "12" and changes nothing. Empty text counts as period 0.
// Passing the held text again does not turn OK and Cancel on.
std::string EnaConsumeForm::PeriodTextChanged(const std::string& text) {
  if (LeadingNumber(text) > kMaxPeriod) return m_shown.periodText;
  if (text != m_shown.periodText) {
    m_shown.period = LeadingNumber(text);
    m_shown.periodText = text;
    m_okCancel = true;
  }
  return text;
}

void EnaConsumeForm::Cancel() {
  m_shown.state = m_module.state;
  m_shown.mode = m_module.mode;
  if (m_shown.period != m_module.period) {
    m_shown.period = m_module.period;
    m_shown.periodText =
        m_module.periodText.empty() ? std::to_string(m_module.period) : m_module.periodText;
  }
  m_okCancel = false;
}

// With the module at 2,1,12, a shown period of 6 gives "AT#ENACONSUME=2,1,6"; a change of state to
// 0 alone gives "AT#ENACONSUME=0".
std::string EnaConsumeForm::SetCommand() const {
  std::string cmd = "AT#ENACONSUME=" + std::to_string(m_shown.state);
  const bool periodChanged = m_shown.period != m_module.period;
  // The period never goes without the mode before it.
  if (m_shown.mode != m_module.mode || periodChanged) cmd += "," + std::to_string(m_shown.mode);
  if (periodChanged) cmd += "," + std::to_string(m_shown.period);
  return cmd + "\r";
}

void EnaConsumeForm::Applied() {
  m_module = m_shown;
  m_okCancel = false;
}

void EnaConsumeForm::Read(const EnaConsumeValues& v) {
  m_shown = m_module = v;
  m_okCancel = false;
}
