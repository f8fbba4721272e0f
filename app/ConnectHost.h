#pragma once
// Connect and Disconnect in the main dialog: the hosts their sequences report
// to, the terminal as their echo sink, the terminal's modem-line wait as the
// receive loop runs it, and the state of the connection between the two.

#include <memory>
#include <string>

#include "Connect.h"
#include "Disconnect.h"
#include "LineCycleWait.h"

class CQuillonDlg;

// The terminal's received-data routine; any thread.
class CTerminalEcho final : public IEchoSink {
 public:
  explicit CTerminalEcho(CQuillonDlg& dlg) : m_dlg(dlg) {}
  void ShowReceivedData(std::string_view bytes) override;

 private:
  CQuillonDlg& m_dlg;
};

class CConnectHost final : public IConnectHost {
 public:
  CConnectHost(CQuillonDlg& dlg, CTerminalEcho& echo, TerminalLineCycle& lineCycle,
               std::shared_ptr<IAtLink>& link)
      : m_dlg(dlg), m_echo(echo), m_lineCycle(lineCycle), m_link(link) {}

  IEchoSink* Terminal() override;
  void ShowMessage(const std::string& text) override;
  void SetLineWaitAbort(bool raised) override;
  void EnterBusy() override;
  void LeaveFailed() override;
  std::shared_ptr<IAtLink> OpenChannel(const CChnlConfig& cfg, std::string& deviceError) override;
  void DropChannel() override;
  void ShowIdentity(IdentityField field, const std::string& label,
                    const std::string& value) override;
  void EnterConnected() override;
  bool Closing() override;

 private:
  CQuillonDlg& m_dlg;
  CTerminalEcho& m_echo;
  TerminalLineCycle& m_lineCycle;
  std::shared_ptr<IAtLink>& m_link;
  bool m_busy = false;
};

class CDisconnectHost final : public IDisconnectHost {
 public:
  CDisconnectHost(CQuillonDlg& dlg, TerminalLineCycle& lineCycle, std::shared_ptr<IAtLink>& link)
      : m_dlg(dlg), m_lineCycle(lineCycle), m_link(link) {}

  void RaiseLineWaitAbort() override;
  void EnterBusy() override;
  void EndChannelUsers() override;
  void DropChannel() override;
  void EnterDisconnected() override;

 private:
  CQuillonDlg& m_dlg;
  TerminalLineCycle& m_lineCycle;
  std::shared_ptr<IAtLink>& m_link;
  bool m_busy = false;
};

// The receive loop's word that the port went away, carried to the main
// dialog's thread without waiting for it.
class CPortLossRelay final : public IPortLossSink {
 public:
  explicit CPortLossRelay(CQuillonDlg& dlg) : m_dlg(dlg) {}
  void PortLost() override;

 private:
  CQuillonDlg& m_dlg;
};

// Everything of the connection the main dialog keeps beside its members.
struct CConnection {
  explicit CConnection(CQuillonDlg& dlg);

  std::shared_ptr<IAtLink> link;  // the channel as the sequences see it
  ConnectState state;             // flags and identity as Connect leaves them
  CTerminalEcho echo;
  TerminalLineCycle lineCycle;
  CConnectHost connectHost;
  CDisconnectHost disconnectHost;
  CPortLossRelay portLoss;
};
