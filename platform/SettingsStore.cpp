#include "SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// How QSettings' INI reader cuts its input into entries: an entry ends at a
// line end, except inside double quotes, and a backslash takes the next
// character with it, a line end too. An unquoted ';' ends the entry; a ';'
// that starts one makes the rest of its line a comment. Kept in step with the
// reader so that the lines it would read otherwise than they stand are found
// before anything is read from them or written over them.
struct IniEntry {
  qsizetype begin = 0;
  qsizetype end = 0;
  qsizetype equals = -1;  // the first unquoted '=', -1 when there is none
  bool quoteOpen = false;  // the input ended inside quotes
  bool dangling = false;   // the input ended in a backslash that takes what follows
};

struct IniScan {
  std::vector<IniEntry> entries;
  std::vector<qsizetype> comments;  // where each comment starts
};

bool IniSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

IniScan ScanIni(QByteArrayView d) {
  IniScan out;
  const qsizetype n = d.size();
  qsizetype pos = d.startsWith("\xef\xbb\xbf") ? 3 : 0;
  for (;;) {
    qsizetype start = pos;
    while (start < n && IniSpace(d[start])) ++start;
    qsizetype i = start;
    qsizetype equals = -1;
    bool quoted = false;
    bool dangling = false;
    while (i < n) {
      const char c = d[i++];
      if (c == '=') {
        if (!quoted && equals < 0) equals = i - 1;
      } else if (c == '\n' || c == '\r') {
        if (i == start + 1) {
          ++start;
        } else if (!quoted) {
          --i;
          break;
        }
      } else if (c == '\\') {
        if (i == n) {
          dangling = true;
        } else {
          const char e = d[i++];
          // CR LF and LF CR are taken as one line end.
          if (i < n && ((e == '\n' && d[i] == '\r') || (e == '\r' && d[i] == '\n'))) ++i;
        }
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ';') {
        if (i == start + 1) {
          out.comments.push_back(i - 1);
          while (i < n && d[i] != '\n' && d[i] != '\r') ++i;
          while (i < n && IniSpace(d[i])) ++i;
          start = i;
        } else if (!quoted) {
          --i;
          break;
        }
      }
    }
    pos = i;
    if (i <= start) break;
    out.entries.push_back({start, i, equals, i == n && quoted, dangling});
  }
  return out;
}

// A line of the file as an editor shows it: its text, and where the next
// one starts (CR LF, LF or CR end a line).
struct FileLine {
  qsizetype begin;
  qsizetype end;
  qsizetype next;
};

std::vector<FileLine> SplitLines(QByteArrayView d) {
  std::vector<FileLine> lines;
  qsizetype begin = d.startsWith("\xef\xbb\xbf") ? 3 : 0;
  for (qsizetype i = begin; i < d.size();) {
    if (d[i] != '\n' && d[i] != '\r') {
      ++i;
      continue;
    }
    const qsizetype end = i;
    i += d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n' ? 2 : 1;
    lines.push_back({begin, end, i});
    begin = i;
  }
  if (begin < d.size()) lines.push_back({begin, d.size(), d.size()});
  return lines;
}

// What the store makes of a file before QSettings reads it.
struct IniReview {
  // The lines named, one entry each: those QSettings cannot read, those it
  // would join to others, and comments, which its next write drops.
  std::vector<std::string> passedOver;
  // True when a line would take the lines after it into its entry; readable
  // is then the file without such lines, each kept line read as it stands.
  bool joins = false;
  QByteArray readable;
  // Keys (outside any section) of the lines left out of readable: the file
  // holds a value for them that cannot be read.
  std::set<QString> unreadable;
  // Keys of lines that QSettings, reading the whole file, takes into an
  // earlier line's entry.
  std::set<QString> swallowed;
};

// A key line's key as QSettings takes it, when the entry is one.
QString KeyOf(QByteArrayView line, const IniEntry& e) {
  if (e.equals < 0 || line[e.begin] == '[') return {};
  return QString::fromUtf8(line.sliced(e.begin, e.equals - e.begin).trimmed());
}

IniReview ReviewIni(const QByteArray& bytes) {
  IniReview r;
  const std::vector<FileLine> lines = SplitLines(bytes);
  // Lines that the whole file's read puts into an entry begun on an earlier line.
  std::vector<bool> swallowed(lines.size(), false);
  auto lineOf = [&](qsizetype at) {
    const auto it = std::upper_bound(lines.begin(), lines.end(), at,
                                     [](qsizetype v, const FileLine& l) { return v < l.next; });
    return static_cast<size_t>(it - lines.begin());
  };
  for (const IniEntry& e : ScanIni(bytes).entries)
    for (size_t l = lineOf(e.begin) + 1; l <= lineOf(e.end - 1) && l < lines.size(); ++l) swallowed[l] = true;

  bool topLevel = true;    // the keys read are those outside any section
  bool lostSection = false;  // under a section line that cannot be read
  for (size_t l = 0; l < lines.size(); ++l) {
    const QByteArrayView text = QByteArrayView(bytes).sliced(lines[l].begin, lines[l].end - lines[l].begin);
    const IniScan own = ScanIni(text);
    const IniEntry* e = own.entries.empty() ? nullptr : &own.entries.front();
    const bool section = e && text[e->begin] == '[';
    const QString key = e ? KeyOf(text, *e) : QString();
    const char* what = nullptr;
    bool keep = true;
    if (e && (e->quoteOpen || e->dangling)) {
      // Read alone it runs on into the next line.
      what = e->dangling ? "could not be read: it ends in a backslash"
                         : "could not be read: a quote is not closed";
      keep = false;
      if (section) lostSection = true;
      // Under a section line that runs on, which section it is in is not known.
      if (!key.isEmpty() && (topLevel || lostSection)) r.unreadable.insert(key);
    } else if (lostSection && !section && e) {
      what = "could not be read: its section line could not be read";
      keep = false;
      if (!key.isEmpty()) r.unreadable.insert(key);
    } else if (section) {
      const QByteArrayView entry = text.sliced(e->begin, e->end - e->begin);
      const qsizetype close = entry.indexOf(']');
      if (close < 0) what = "could not be read";
      topLevel = entry.sliced(1, (close < 0 ? entry.size() : close) - 1).trimmed().compare("general", Qt::CaseInsensitive) == 0;
      lostSection = false;
    } else if (e && e->equals < 0) {
      what = "could not be read";
    } else if (!key.isEmpty() && topLevel) {
      r.unreadable.erase(key);
      if (swallowed[l])
        r.swallowed.insert(key);
      else
        r.swallowed.erase(key);
    }
    if (!what && !own.comments.empty()) what = e ? "the comment from \";\" on is not kept" : "a comment, not kept";
    if (keep)
      r.readable += QByteArrayView(bytes).sliced(lines[l].begin, lines[l].next - lines[l].begin);
    else
      r.joins = true;
    if (!what) continue;
    QString shown = QString::fromUtf8(text.trimmed());
    if (shown.size() > 60) shown = shown.left(60) + QChar(0x2026);
    r.passedOver.push_back("line " + std::to_string(l + 1) + ": \"" + shown.toStdString() + "\" (" + what + ")");
  }
  return r;
}

// A QSettings that has read these contents: they go to a private file beside
// the settings file, removed as soon as it is read (what a QSettings has read
// stays with it). Null when that file cannot be made.
std::unique_ptr<QSettings> ReadContents(const QString& beside, const QByteArray& contents) {
  QTemporaryFile file(beside + ".read-XXXXXX");
  if (!file.open() || file.write(contents) != contents.size() || !file.flush()) return nullptr;
  auto s = std::make_unique<QSettings>(file.fileName(), QSettings::IniFormat);
  (void)s->allKeys();
  if (s->status() == QSettings::AccessError) return nullptr;
  return s;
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
  m_readable.reset();
  m_unreadable.clear();
  // Only a regular file is opened: a FIFO would wait in open() for a writer,
  // and opening a device can act on it (a tty raises its lines).
  QFileInfo fi(Q(m_fileName));
  if (!fi.exists() || !fi.isFile() || !fi.isReadable()) return false;
  QByteArray bytes;
  if (!ReadRegularFile(m_fileName, bytes)) return false;
  IniReview review = ReviewIni(bytes);
  std::unique_ptr<QSettings> s;
  bool formatError = false;
  if (review.joins) {
    // Read as the user wrote it: each line on its own, without the lines
    // that would run on into the next ones.
    m_readable = std::make_unique<QByteArray>(review.readable);
    s = ReadContents(Q(m_fileName), review.readable);
    if (s) formatError = s->status() == QSettings::FormatError;
  }
  if (!s) {
    s = std::make_unique<QSettings>(Q(m_fileName), QSettings::IniFormat);
    (void)s->allKeys();  // the file is read on first use
    if (s->status() == QSettings::AccessError) return false;
    formatError = FormatErrorOfRead(m_fileName, s->status());
    // What the whole file's read put into another line's entry was not read
    // as it stands.
    review.unreadable.insert(review.swallowed.begin(), review.swallowed.end());
  }
  for (const QString& key : review.unreadable) m_unreadable.insert(key.toStdString());
  // A line it cannot read costs none of the keys that it can.
  m_passedOver = std::move(review.passedOver);
  if (formatError && std::none_of(m_passedOver.begin(), m_passedOver.end(), [](const std::string& e) {
        return e.find("could not be read") != std::string::npos;
      }))
    m_passedOver.push_back("a line that could not be read");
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
  if (m_unreadable.count(name)) return ReadStatus::BadType;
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
  if (m_unreadable.count(name)) return ReadStatus::BadType;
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

bool QSettingsStore::Writable() {
  // Lines the write would drop are written only once they are kept in a copy.
  if (!m_settings || (m_dropsLines && m_copy.empty())) return false;
  if (m_readable && !PutReadableInPlace()) return false;
  return m_settings->isWritable();
}

bool QSettingsStore::PutReadableInPlace() {
  // The file loses the lines that run on into others (its copy keeps them),
  // so that QSettings writes what was read instead of what it made of them.
  const QFileInfo fi(Q(m_fileName));
  if (!fi.isFile() || !fi.isWritable()) return false;
  QSaveFile file(Q(m_fileName));
  if (!file.open(QIODevice::WriteOnly) || file.write(*m_readable) != m_readable->size() || !file.commit())
    return false;
  auto s = std::make_unique<QSettings>(Q(m_fileName), QSettings::IniFormat);
  (void)s->allKeys();
  if (s->status() == QSettings::AccessError) return false;
  (void)FormatErrorOfRead(m_fileName, s->status());
  m_settings = std::move(s);
  m_readable.reset();
  return true;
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
  m_unreadable.erase(name);
  m_settings->setValue(Q(name), Q(value));
  return Sync() && m_settings->contains(Q(name));
}

bool QSettingsStore::WriteNumber(const std::string& name, int32_t value) {
  if (!Writable()) return false;
  m_unreadable.erase(name);
  m_settings->setValue(Q(name), static_cast<int>(value));
  return Sync() && m_settings->contains(Q(name));
}

bool QSettingsStore::Remove(const std::string& name) {
  if (!Writable()) return false;
  m_unreadable.erase(name);
  m_settings->remove(Q(name));
  return Sync() && !m_settings->contains(Q(name));
}

void QSettingsStore::Close() {
  // A QSettings that read the lines on their own has nothing to write.
  if (m_settings && !m_readable) m_settings->sync();
  m_settings.reset();
  m_readable.reset();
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
