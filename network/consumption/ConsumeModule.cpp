/*
 * Runs the consumption commands over the session's link and keeps what the last reads brought.
 * Probe has to find the feature first, since ReadAllSettings does nothing until m_present is 1. A
 * read then goes step by step, storing each result and handing it to the view. The writes leave
 * the stored settings alone, so these change only with a later read.
 */
#include "ConsumeModule.h"

#include "ConsumeExchange.h"

ConsumeModule::ConsumeModule(ISession& session, LinkSource links, IClock& pauses)
    : m_session(session), m_links(std::move(links)), m_pauses(pauses) {}

std::shared_ptr<IAtLink> ConsumeModule::Link(bool say) {
  std::shared_ptr<IAtLink> link = m_links ? m_links() : nullptr;
  if (!link) {
    if (say) m_session.Notify(kNoChannel);
    return nullptr;
  }
  if (!link->IsOpen()) {
    if (say) m_session.Notify(kNotOpen);
    return nullptr;
  }
  return link;
}

// The early returns leave m_ipConsume as it was; ReadAllSettings cannot act on that old value,
// because it returns unless m_present is 1.
int ConsumeModule::Probe() {
  std::shared_ptr<IAtLink> link = m_links ? m_links() : nullptr;
  if (!link) {
    m_session.Notify(kNoChannel);
    return m_present = -1;
  }
  ExchangeGuard guard(m_session);
  if (!link->IsOpen()) {
    m_session.Notify(kNotOpen);
    return m_present = -2;
  }
  const ProbeOutcome p = ProbeConsume(*link, m_session.Terminal());
  m_ipConsume = p.ipConsume;
  return m_present = p.present;
}

void ConsumeModule::ReadAllSettings(IConsumeView& view) {
  if (m_present != 1) return;
  IEchoSink* echo = m_session.Terminal();
  {
    ExchangeGuard guard(m_session);
    auto link = Link(true);
    // Failures come back as negative numbers, which would count as true, so the result is compared
    // with 1.
    if (!link || ReadEnaConsume(*link, echo, m_ena) != 1) {
      m_session.Notify("Error getting ENACONSUME");
      return;
    }
  }
  view.ShowEnaConsume(m_ena);

  // The guard's block has ended, so the pause does not hold the exchange lock. The next step
  // fetches the link again, as it may have closed meanwhile.
  m_pauses.SleepMs(50);
  {
    ExchangeGuard guard(m_session);
    auto link = Link(true);
    if (!link || !ReadConsumeCfg(*link, echo, m_rules)) {
      m_session.Notify("Error getting CONSUMECFG");
      return;
    }
  }
  view.ShowRules(m_rules);

  m_pauses.SleepMs(50);
  {
    ExchangeGuard guard(m_session);
    auto link = Link(true);
    if (!link || !ReadEvMoni(*link, echo, m_actions)) {
      m_session.Notify("Error getting EVMONI");
      return;
    }
  }

  // The address is read before the actions are handed over, so that they
  // show the address and port of this read.
  view.SetTcpAllowed(m_ipConsume);
  if (m_ipConsume) {
    m_pauses.SleepMs(30);
    ExchangeGuard guard(m_session);
    auto link = Link(true);
    // A failure here does not end the read: address and port keep their earlier values, and the
    // actions are still shown with them.
    if (!link || !ReadIpConsumeCfg(*link, echo, m_address, m_port))
      m_session.Notify("Error getting IPCONSUMECFG");
  }
  view.ShowActions(ActionsWithAddress());
}

ConsumeActions ConsumeModule::ActionsWithAddress() const {
  ConsumeActions out = m_actions;
  for (ConsumeAction& a : out) {
    a.address = m_address;
    a.port = m_port;
  }
  return out;
}

bool ConsumeModule::WriteEnaConsume(const std::string& command) {
  bool ok = false;
  if (auto link = Link(true)) {
    ExchangeGuard guard(m_session);
    ok = WriteCommand(*link, m_session.Terminal(), command, kWriteMs);
    if (!ok) m_session.Notify("ENACONSUME command error ");
  }
  return ok;
}

bool ConsumeModule::WriteRule(const std::string& command) {
  bool ok = false;
  if (auto link = Link(true)) {
    ExchangeGuard guard(m_session);
    // An empty command stops here, before anything is sent, and gets the same message as a failed
    // one.
    ok = !command.empty() && WriteCommand(*link, m_session.Terminal(), command, kWriteMs);
  }
  if (!ok) m_session.Notify("Error ConsumeCFG");
  return ok;
}

bool ConsumeModule::WriteAction(const ActionForm& form, int* kind) {
  const ActionCommands commands = BuildActionCommands(form);
  // Nothing went out for a refused form or without a channel: one message
  // saying why, and no module error on top of it.
  if (!commands.refusal.empty()) {
    if (m_refuse)
      m_refuse(commands.refusal);
    else
      m_session.NotifyUtf8(commands.refusal);  // may name a character beyond Latin-1
    return false;
  }
  auto link = Link(true);
  if (!link) return false;
  bool ok;
  {
    ExchangeGuard guard(m_session);
    // The :: is needed, since the member of the same name hides the free function.
    ok = ::WriteAction(*link, m_session.Terminal(), commands);
  }
  if (!ok) {
    m_session.Notify("Error EVMONI");
    return false;
  }
  // The caller's kind stays untouched on every failure.
  if (kind) *kind = commands.kind;
  return true;
}
