#include "SecretStore.h"

#include <libsecret/secret.h>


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

namespace {
// What the probe's callback fills in. It lives on the heap: a callback that
// comes after the probe gave up never runs, since its context is not
// iterated again, and the record is then left behind rather than freed
// under it.
struct ProbeState {
  bool done = false;
  bool ok = false;
};

void OnServiceReady(GObject*, GAsyncResult* result, gpointer data) {
  auto* st = static_cast<ProbeState*>(data);
  GError* error = nullptr;
  SecretService* service = secret_service_get_finish(result, &error);
  st->ok = service != nullptr && error == nullptr;
  if (error) g_error_free(error);
  if (service) g_object_unref(service);
  st->done = true;
}

gboolean OnProbeTimeout(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

// Iterates ctx until the probe is done or ms have passed.
void RunUntil(GMainContext* ctx, const ProbeState& st, int ms) {
  bool late = false;
  GSource* timer = g_timeout_source_new(static_cast<guint>(ms));
  g_source_set_callback(timer, OnProbeTimeout, &late, nullptr);
  g_source_attach(timer, ctx);
  while (!st.done && !late) g_main_context_iteration(ctx, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
}
}  // namespace

bool LibsecretStore::Reachable(int timeoutMs) {
  // Without a session bus there is nothing to ask.
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  // The probe may have to wait for service activation: ask asynchronously on
  // a context of our own, and give up (cancelled) when the time is over.
  GMainContext* ctx = g_main_context_new();
  g_main_context_push_thread_default(ctx);
  GCancellable* cancel = g_cancellable_new();
  auto* st = new ProbeState;
  secret_service_get(SECRET_SERVICE_OPEN_SESSION, cancel, OnServiceReady, st);
  RunUntil(ctx, *st, timeoutMs);
  if (!st->done) {
    g_cancellable_cancel(cancel);
    RunUntil(ctx, *st, 100);  // a cancelled call normally reports at once
  }
  const bool done = st->done;
  const bool ok = done && st->ok;
  if (done) delete st;
  g_object_unref(cancel);
  g_main_context_pop_thread_default(ctx);
  g_main_context_unref(ctx);
  return ok;
}

std::unique_ptr<ISecretStore> MakeSecretStore(std::function<void()> notice, int timeoutMs) {
  if (LibsecretStore::Reachable(timeoutMs)) return std::make_unique<LibsecretStore>();
  return std::make_unique<RunOnlySecretStore>(std::move(notice));
}
