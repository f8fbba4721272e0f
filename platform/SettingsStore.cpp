#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <limits>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QSettingsStore::QSettingsStore(std::string fileName) : m_fileName(std::move(fileName)) {
  if (m_fileName.empty()) {
    QSettings probe(QSettings::IniFormat, QSettings::UserScope, "Zarel", "Vantorel");
    m_fileName = probe.fileName().toStdString();
  }
}

QSettingsStore::~QSettingsStore() = default;

std::string QSettingsStore::FileName() const { return m_fileName; }

bool QSettingsStore::Open() {
  m_settings.reset();
  QFileInfo fi(Q(m_fileName));
  if (!fi.exists() || !fi.isFile() || !fi.isReadable()) return false;
  auto s = std::make_unique<QSettings>(Q(m_fileName), QSettings::IniFormat);
  if (s->status() != QSettings::NoError) return false;
  m_settings = std::move(s);
  return true;
}

bool QSettingsStore::Create() {
  QFileInfo fi(Q(m_fileName));
  if (!QDir().mkpath(fi.absolutePath())) return false;
  if (!fi.exists()) {
    QSaveFile f(Q(m_fileName));
    if (!f.open(QIODevice::WriteOnly) || !f.commit()) return false;
  }
  return Open();
}

ReadStatus QSettingsStore::ReadText(const std::string& name, std::string& out) {
  if (!m_settings) return ReadStatus::Failed;
  const QString key = Q(name);
  if (!m_settings->contains(key)) return ReadStatus::Missing;
  const QVariant v = m_settings->value(key);
  if (v.typeId() != QMetaType::QString) return ReadStatus::BadType;
  std::string text = v.toString().toStdString();
  if (text.size() > kMaxSettingsText) return ReadStatus::BadType;
  out = std::move(text);
  return ReadStatus::Ok;
}

ReadStatus QSettingsStore::ReadNumber(const std::string& name, int32_t& out) {
  if (!m_settings) return ReadStatus::Failed;
  const QString key = Q(name);
  if (!m_settings->contains(key)) return ReadStatus::Missing;
  const QVariant v = m_settings->value(key);
  qlonglong n = 0;
  bool ok = false;
  switch (v.typeId()) {
    case QMetaType::QString:
      n = v.toString().trimmed().toLongLong(&ok, 10);
      break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      n = v.toLongLong(&ok);
      break;
    default:
      return ReadStatus::BadType;
  }
  // A stored number is a 32-bit word; both signed and unsigned spellings fit.
  if (!ok || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<uint32_t>::max())
    return ReadStatus::BadType;
  out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(n)));
  return ReadStatus::Ok;
}

bool QSettingsStore::Sync() {
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
}

bool QSettingsStore::WriteText(const std::string& name, const std::string& value) {
  if (!m_settings || !m_settings->isWritable()) return false;
  m_settings->setValue(Q(name), Q(value));
  return Sync();
}

bool QSettingsStore::WriteNumber(const std::string& name, int32_t value) {
  if (!m_settings || !m_settings->isWritable()) return false;
  m_settings->setValue(Q(name), static_cast<int>(value));
  return Sync();
}

bool QSettingsStore::Remove(const std::string& name) {
  if (!m_settings || !m_settings->isWritable()) return false;
  m_settings->remove(Q(name));
  return Sync() && !m_settings->contains(Q(name));
}

void QSettingsStore::Close() {
  if (m_settings) m_settings->sync();
  m_settings.reset();
}

// ---- fake ----

bool FakeSettingsStore::Open() {
  ++opens;
  m_open = exists && !failOpen;
  return m_open;
}

bool FakeSettingsStore::Create() {
  if (failCreate) return false;
  exists = true;
  m_open = true;
  return true;
}

ReadStatus FakeSettingsStore::ReadText(const std::string& name, std::string& out) {
  if (!m_open || failRead.count(name)) return ReadStatus::Failed;
  auto it = values.find(name);
  if (it == values.end()) return ReadStatus::Missing;
  const auto* s = std::get_if<std::string>(&it->second);
  if (!s || s->size() > kMaxSettingsText) return ReadStatus::BadType;
  out = *s;
  return ReadStatus::Ok;
}

ReadStatus FakeSettingsStore::ReadNumber(const std::string& name, int32_t& out) {
  if (!m_open || failRead.count(name)) return ReadStatus::Failed;
  auto it = values.find(name);
  if (it == values.end()) return ReadStatus::Missing;
  const auto* n = std::get_if<int32_t>(&it->second);
  if (!n) return ReadStatus::BadType;
  out = *n;
  return ReadStatus::Ok;
}

bool FakeSettingsStore::WriteText(const std::string& name, const std::string& value) {
  if (!m_open || failWrite.count(name)) return false;
  writes.push_back(name);
  values[name] = value;
  return true;
}

bool FakeSettingsStore::WriteNumber(const std::string& name, int32_t value) {
  if (!m_open || failWrite.count(name)) return false;
  writes.push_back(name);
  values[name] = value;
  return true;
}

bool FakeSettingsStore::Remove(const std::string& name) {
  if (!m_open || failWrite.count(name)) return false;
  values.erase(name);
  return true;
}
