#include "SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Lines of an INI file that QSettings does not keep when it writes the file:
// comments always, and, when its read reported a format error, the lines it
// could not read (neither a key with "=" nor a closed "[section]").
std::vector<std::string> DroppedLines(const QByteArray& bytes, bool formatError) {
  std::vector<std::string> out;
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    line.replace('\r', "");
    const QByteArray t = line.trimmed();
    if (t.isEmpty()) continue;
    const char* what = nullptr;
    if (t.startsWith(';'))
      what = "a comment, not kept";
    else if (formatError && (t.startsWith('[') ? !t.contains(']') : !t.contains('=')))
      what = "could not be read";
    if (!what) continue;
    QString shown = QString::fromUtf8(t);
    if (shown.size() > 60) shown = shown.left(60) + QChar(0x2026);
    out.push_back("line " + std::to_string(i + 1) + ": \"" + shown.toStdString() + "\" (" + what + ")");
  }
  if (formatError && std::none_of(out.begin(), out.end(), [](const std::string& e) {
        return e.find("could not be read") != std::string::npos;
      }))
    out.push_back("a line that could not be read");
  return out;
}

// The whole file, when what the name opens (without waiting: a FIFO put there
// since the caller looked) is a regular file.
bool ReadRegularFile(const std::string& path, QByteArray& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    QFile file;
    ok = file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    if (ok) bytes = file.readAll();
    ok = ok && file.error() == QFileDevice::NoError;
  }
  ::close(fd);
  return ok;
}

// Whether the contents a new QSettings holds came from a read that met a
// line it could not read. QSettings keeps what it read of a file for the
// whole process and reads it again only when its size or time changed; a
// QSettings that takes the kept contents reports no error, so a second Open
// of the same unchanged file would miss the line and let the next write drop
// it. The same rule is kept here for the errors seen.
bool FormatErrorOfRead(const std::string& path, QSettings::Status status) {
  struct Seen {
    qint64 size;
    QDateTime time;
  };
  static std::map<QString, Seen> withError;
  const QFileInfo fi(QString::fromStdString(path));
  const QString key = fi.absoluteFilePath();
  const Seen now{fi.size(), fi.lastModified().toUTC()};
  if (status == QSettings::FormatError) {
    withError[key] = now;
    return true;
  }
  const auto it = withError.find(key);
  if (it == withError.end()) return false;
  if (it->second.size == now.size && it->second.time == now.time) return true;
  withError.erase(it);
  return false;
}

}  // namespace

QSettingsStore::QSettingsStore(std::string fileName) : m_fileName(std::move(fileName)) {
  // The place QSettings gives the user's INI file, found without a QSettings:
  // its constructor reads the file, and a FIFO there would wait in open() for
  // ever before Open could look at what the path is.
  if (m_fileName.empty())
    m_fileName = (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  "/Zarel/Vantorel.ini")
                     .toStdString();
}

QSettingsStore::~QSettingsStore() = default;

std::string QSettingsStore::FileName() const { return m_fileName; }

bool QSettingsStore::Open() {
  m_settings.reset();
  m_passedOver.clear();
  m_copy.clear();
  m_dropsLines = false;
  // Only a regular file is opened: a FIFO would wait in open() for a writer,
  // and opening a device can act on it (a tty raises its lines).
  QFileInfo fi(Q(m_fileName));
  if (!fi.exists() || !fi.isFile() || !fi.isReadable()) return false;
  QByteArray bytes;
  if (!ReadRegularFile(m_fileName, bytes)) return false;
  auto s = std::make_unique<QSettings>(Q(m_fileName), QSettings::IniFormat);
  (void)s->allKeys();  // the file is read on first use
  if (s->status() == QSettings::AccessError) return false;
  // A line it cannot read costs none of the keys that it can.
  const bool formatError = FormatErrorOfRead(m_fileName, s->status());
  m_passedOver = DroppedLines(bytes, formatError);
  m_dropsLines = !m_passedOver.empty();
  if (m_dropsLines) KeepCopy(bytes);
  m_settings = std::move(s);
  return true;
}

bool QSettingsStore::KeepCopy(const QByteArray& bytes) {
  for (int n = 0; n < 10; ++n) {
    const QString name = Q(m_fileName) + ".bak" + (n ? "." + QString::number(n) : QString());
    QFile copy(name);
    const QFileInfo there(name);
    if (there.exists() || there.isSymLink()) {
      // The same contents kept at an earlier start: that copy will do. Only
      // a plain file of that size is read (a FIFO would wait in open()).
      if (there.isFile() && there.size() == bytes.size() && copy.open(QIODevice::ReadOnly) &&
          copy.readAll() == bytes) {
        m_copy = name.toStdString();
        return true;
      }
      continue;
    }
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) continue;
    const bool ok = copy.write(bytes) == bytes.size() && copy.flush() && ::fsync(copy.handle()) == 0;
    copy.close();
    if (ok) {
      m_copy = name.toStdString();
      return true;
    }
    copy.remove();
    return false;
  }
  return false;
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

bool QSettingsStore::Writable() const {
  // Lines the write would drop are written only once they are kept in a copy.
  return m_settings && m_settings->isWritable() && (!m_dropsLines || !m_copy.empty());
}

bool QSettingsStore::Sync() {
  m_settings->sync();
  if (!m_dropsLines) return m_settings->status() == QSettings::NoError;
  // The read's FormatError stays in this object and would hide the write's
  // result: a fresh read tells whether the file was written.
  auto fresh = std::make_unique<QSettings>(Q(m_fileName), QSettings::IniFormat);
  (void)fresh->allKeys();
  if (fresh->status() != QSettings::NoError) return false;
  m_settings = std::move(fresh);
  m_dropsLines = false;
  return true;
}

bool QSettingsStore::WriteText(const std::string& name, const std::string& value) {
  if (!Writable()) return false;
  m_settings->setValue(Q(name), Q(value));
  return Sync() && m_settings->contains(Q(name));
}

bool QSettingsStore::WriteNumber(const std::string& name, int32_t value) {
  if (!Writable()) return false;
  m_settings->setValue(Q(name), static_cast<int>(value));
  return Sync() && m_settings->contains(Q(name));
}

bool QSettingsStore::Remove(const std::string& name) {
  if (!Writable()) return false;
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
