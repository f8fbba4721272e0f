#pragma once
// The consumption monitor's dealings with the module through the session:
// the feature probe, the whole settings read and the three saves, each
// under the exchange guard and with its messages, and the settings as last
// read. The link is taken from the session's channel at each use, so
// nothing outlives Disconnect. The window's pages show what a read brings
// through IConsumeView.

#include <functional>
#include <memory>
#include <string>

#include "AtLink.h"
#include "Clock.h"
#include "ConsumeCommands.h"
#include "ConsumeRecords.h"
#include "Session.h"

class IConsumeView {
 public:
  virtual ~IConsumeView() = default;
  // The General page's counting controls.
  virtual void ShowEnaConsume(const EnaConsumeValues& v) = 0;
  // The Rules page's table and the General page's grid.
  virtual void ShowRules(const ConsumeRules& rules) = 0;
  // The Actions page's table, each record with the alert's address and port.
  virtual void ShowActions(const ConsumeActions& actions) = 0;
  // The TCP alert's controls of the Actions page.
  virtual void SetTcpAllowed(bool allowed) = 0;
};

class ConsumeModule {
 public:
  // A link over the session's current channel; null without one.
  using LinkSource = std::function<std::shared_ptr<IAtLink>()>;
  // The pauses between steps are taken on pauses.
  ConsumeModule(ISession& session, LinkSource links, IClock& pauses);

  // A connection is open (the link source gives a link).
  bool HasChannel() { return m_links && m_links() != nullptr; }

  // Whether the module has the feature: 1 present, 0 absent, -1 no channel
  // ("Error serial active"), -2 a closed one ("Error serial not inited").
  // Keeps the result and whether the TCP alert is there.
  int Probe();
  int Present() const { return m_present; }
  bool IpConsume() const { return m_ipConsume; }

  // Only while the feature is present: #ENACONSUME, the rules, the
  // actions and, with the TCP alert, its address and port; stops at the
  // first step that fails, with its message. The lock is let go between the
  // steps.
  void ReadAllSettings(IConsumeView& view);

  // The General page's OK: true when the module took the command, else
  // "ENACONSUME command error ".
  bool WriteEnaConsume(const std::string& command);
  // The rule editor's Save (an empty command: not sendable); else
  // "Error ConsumeCFG".
  bool WriteRule(const std::string& command);
  // The action editor's Save: the form is checked first, and a refused form
  // sends nothing and gets its reason only (through the refusal notifier).
  // Without a channel the channel's message; "Error EVMONI" only when a
  // command went out and failed. kind gets the kind written.
  bool WriteAction(const ActionForm& form, int* kind = nullptr);
  // Where a refused form's reason goes: the window that refused shows it
  // over itself. Unset: the session's box.
  void SetRefusalNotifier(std::function<void(const std::string&)> notify) { m_refuse = std::move(notify); }

  // The last successful reads.
  const EnaConsumeValues& EnaConsume() const { return m_ena; }
  const ConsumeRules& Rules() const { return m_rules; }
  // Without address and port; ActionsWithAddress() has them.
  const ConsumeActions& Actions() const { return m_actions; }
  ConsumeActions ActionsWithAddress() const;
  const std::string& Address() const { return m_address; }
  const std::string& Port() const { return m_port; }

  static constexpr const char* kNoChannel = "Error serial active";
  static constexpr const char* kNotOpen = "Error serial not inited";

 private:
  // The link for one use; null after saying why (when say is true).
  std::shared_ptr<IAtLink> Link(bool say);

  ISession& m_session;
  LinkSource m_links;
  IClock& m_pauses;
  std::function<void(const std::string&)> m_refuse;
  int m_present = 0;
  bool m_ipConsume = false;
  EnaConsumeValues m_ena;
  ConsumeRules m_rules{};
  ConsumeActions m_actions{};
  std::string m_address;
  std::string m_port;
};
