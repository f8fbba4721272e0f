#include "SecretStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <future>
#include <thread>

SecretStatus RunOnlySecretStore::Lookup(const std::string& name, std::string& out) {
  auto it = m_secrets.find(name);
  if (it == m_secrets.end()) return SecretStatus::NotFound;
  out = it->second;
  return SecretStatus::Ok;
}

bool RunOnlySecretStore::Store(const std::string& name, const std::string& secret) {
  if (secret.empty()) {
    m_secrets.erase(name);
    return true;
  }
  m_secrets[name] = secret;
  if (!m_told) {
    m_told = true;
    if (m_notice) m_notice();
  }
  return true;
}

namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.zarel.Vantorel",
      SECRET_SCHEMA_NONE,
      {{"setting", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

}  // namespace

SecretStatus LibsecretStore::Lookup(const std::string& name, std::string& out) {
  GError* error = nullptr;
  gchar* pw = secret_password_lookup_sync(Schema(), nullptr, &error, "setting", name.c_str(),
                                          nullptr);
  if (error) {
    g_error_free(error);
    return SecretStatus::Failed;
  }
  if (!pw) return SecretStatus::NotFound;
  out = pw;
  secret_password_free(pw);
  return SecretStatus::Ok;
}

bool LibsecretStore::Store(const std::string& name, const std::string& secret) {
  GError* error = nullptr;
  if (secret.empty()) {
    secret_password_clear_sync(Schema(), nullptr, &error, "setting", name.c_str(), nullptr);
  } else {
    const std::string label = "Quillon " + name;
    secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                               nullptr, &error, "setting", name.c_str(), nullptr);
  }
  if (error) {
    g_error_free(error);
    return false;
  }
  return true;
}

bool LibsecretStore::Reachable(int timeoutMs) {
  // Without a session bus there is nothing to ask.
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  // The probe may have to wait for service activation; bound it and cancel.
  GCancellable* cancel = g_cancellable_new();
  g_object_ref(cancel);  // the probe's own reference
  auto probe = std::async(std::launch::async, [cancel] {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancel, &error);
    bool ok = service != nullptr && error == nullptr;
    if (error) g_error_free(error);
    if (service) g_object_unref(service);
    g_object_unref(cancel);
    return ok;
  });
  bool ok = false;
  if (probe.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready) {
    ok = probe.get();
  } else {
    g_cancellable_cancel(cancel);
    // Cancellation ends the call promptly; still bound the wait.
    if (probe.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready)
      probe.get();
  }
  g_object_unref(cancel);
  return ok;
}

std::unique_ptr<ISecretStore> MakeSecretStore(std::function<void()> notice, int timeoutMs) {
  if (LibsecretStore::Reachable(timeoutMs)) return std::make_unique<LibsecretStore>();
  return std::make_unique<RunOnlySecretStore>(std::move(notice));
}
