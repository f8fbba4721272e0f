#pragma once
// The per-user settings key: named text and number values. Mirrors what the
// program needs of a registry key, so the loader's table can run against the
// QSettings file or against an in-memory fake.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

class QByteArray;
class QSettings;

enum class ReadStatus {
  Ok,
  Missing,  // the value does not exist
  BadType,  // exists but is not of the asked type, does not parse or is too long
  Failed,   // the store could not be read
};

class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  // Opens the key when it exists. False: it does not exist or cannot be opened.
  virtual bool Open() = 0;
  // Creates the key (and opens it). False on failure.
  virtual bool Create() = 0;
  virtual ReadStatus ReadText(const std::string& name, std::string& out) = 0;
  virtual ReadStatus ReadNumber(const std::string& name, int32_t& out) = 0;
  // Each write is durable when it returns true.
  virtual bool WriteText(const std::string& name, const std::string& value) = 0;
  virtual bool WriteNumber(const std::string& name, int32_t value) = 0;
  // Removes the value; true when it is gone afterwards.
  virtual bool Remove(const std::string& name) = 0;
  virtual void Close() = 0;
  // What the last Open passed over: lines of the store that it could not
  // read or that it does not keep when it writes, one per entry, and where a
  // copy of the store as it was is kept. Empty when there was nothing.
  virtual std::vector<std::string> PassedOver() const { return {}; }
  virtual std::string CopyKept() const { return {}; }
  // True when the store writes nothing because what it passed over could
  // not be kept in a copy.
  virtual bool NoCopyKept() const { return false; }
};

// Longest text value that is taken as it stands; longer ones are refused.
inline constexpr size_t kMaxSettingsText = 255;

// The settings file: INI format in the user's config folder,
// organisation "Zarel", application "Vantorel", one group per key.
// QSettings reads every key of a file that also holds a line it cannot read
// (no "=", an unclosed section), but rewrites the file without such lines and
// without comments at its next write. A line whose quote is not closed, or
// that ends in a backslash, runs on into the lines after it: QSettings takes
// them into that line's entry and loses the keys they hold. So Open names
// every such line, reads the others each as it stands, and when the file
// holds any, first keeps the file as it is in a copy beside it ("<file>.bak",
// or ".bak.1" .. ".bak.9" when that name is taken by other contents); without
// a copy nothing is written. A key on a line that runs on reads as BadType.
class QSettingsStore final : public ISettingsStore {
 public:
  // fileName empty: the standard per-user location.
  explicit QSettingsStore(std::string fileName = {});
  ~QSettingsStore() override;

  bool Open() override;
  bool Create() override;
  ReadStatus ReadText(const std::string& name, std::string& out) override;
  ReadStatus ReadNumber(const std::string& name, int32_t& out) override;
  bool WriteText(const std::string& name, const std::string& value) override;
  bool WriteNumber(const std::string& name, int32_t value) override;
  bool Remove(const std::string& name) override;
  void Close() override;

  std::vector<std::string> PassedOver() const override { return m_passedOver; }
  std::string CopyKept() const override { return m_copy; }
  bool NoCopyKept() const override { return m_settings && m_dropsLines && m_copy.empty(); }

  std::string FileName() const;

 private:
  bool Writable();
  bool PutReadableInPlace();
  bool Sync();
  bool KeepCopy(const QByteArray& bytes);
  std::string m_fileName;
  std::unique_ptr<QSettings> m_settings;
  std::vector<std::string> m_passedOver;
  std::string m_copy;
  // The file holds lines the next write drops; QSettings also keeps
  // reporting the read's FormatError until the file is read again.
  bool m_dropsLines = false;
  // The file without the lines that run on into others, as it was read,
  // until the first write puts it in place of the file.
  std::unique_ptr<QByteArray> m_readable;
  // Keys the file holds on lines that could not be read as they stand.
  std::set<std::string> m_unreadable;
};

// In-memory key for tests. Records every write in order and fails the
// operations it is told to fail.
class FakeSettingsStore final : public ISettingsStore {
 public:
  using Value = std::variant<std::string, int32_t>;

  bool Open() override;
  bool Create() override;
  ReadStatus ReadText(const std::string& name, std::string& out) override;
  ReadStatus ReadNumber(const std::string& name, int32_t& out) override;
  bool WriteText(const std::string& name, const std::string& value) override;
  bool WriteNumber(const std::string& name, int32_t value) override;
  bool Remove(const std::string& name) override;
  void Close() override { m_open = false; }

  // State of the key.
  bool exists = false;
  std::map<std::string, Value> values;
  // Injected failures.
  bool failOpen = false;
  bool failCreate = false;
  std::set<std::string> failWrite;   // writes of these names fail
  std::set<std::string> failRead;    // reads of these names fail (not "missing")
  // What happened.
  std::vector<std::string> writes;   // names in write order
  int opens = 0;

 private:
  bool m_open = false;
};
