#pragma once
// Per-user protected storage for secrets such as the SIM PIN. The Secret
// Service (libsecret) when one answers; otherwise secrets live in memory for
// this run only, and the user is told once, when a secret is first stored.

#include <functional>
#include <map>
#include <memory>
#include <string>

enum class SecretStatus { Ok, NotFound, Failed };

class ISecretStore {
 public:
  virtual ~ISecretStore() = default;
  // True when stored secrets outlive the run.
  virtual bool IsPersistent() const = 0;
  virtual SecretStatus Lookup(const std::string& name, std::string& out) = 0;
  // An empty secret removes the entry.
  virtual bool Store(const std::string& name, const std::string& secret) = 0;
};

// Secrets for this run only.
class RunOnlySecretStore final : public ISecretStore {
 public:
  // notice: called once, the first time a non-empty secret is stored.
  explicit RunOnlySecretStore(std::function<void()> notice = {}) : m_notice(std::move(notice)) {}
  bool IsPersistent() const override { return false; }
  SecretStatus Lookup(const std::string& name, std::string& out) override;
  bool Store(const std::string& name, const std::string& secret) override;

 private:
  std::function<void()> m_notice;
  bool m_told = false;
  std::map<std::string, std::string> m_secrets;
};

// The Secret Service through libsecret, under the schema "org.zarel.Vantorel".
class LibsecretStore final : public ISecretStore {
 public:
  bool IsPersistent() const override { return true; }
  SecretStatus Lookup(const std::string& name, std::string& out) override;
  bool Store(const std::string& name, const std::string& secret) override;
  // True when a Secret Service answers within timeoutMs.
  static bool Reachable(int timeoutMs);
};

// What the user is told once when no Secret Service is reachable.
inline constexpr const char* kRunOnlySecretNotice =
    "No keyring (Secret Service) is reachable: the SIM PIN is kept for this run only "
    "and will not be saved.";

// libsecret when reachable, else the per-run store that calls notice once.
std::unique_ptr<ISecretStore> MakeSecretStore(std::function<void()> notice, int timeoutMs = 3000);
