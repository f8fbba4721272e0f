#include "Folders.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WithSlash(QString p) {
  if (!p.endsWith('/')) p += '/';
  return p;
}

QString FromEnv(const char* name) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? QString() : WithSlash(QString::fromLocal8Bit(v));
}

}  // namespace

QString DataFolder() {
  QString env = FromEnv(kDataFolderEnv);
  if (!env.isEmpty()) return env;
  return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
         "Zarel/QLON/DATA/";
}

bool MakePrivateFolder(const QString& path, QString* error) {
  const QByteArray full = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
  // Each prefix ending before a '/', then the whole path.
  for (qsizetype i = 1; i <= full.size(); ++i) {
    if (i < full.size() && full[i] != '/') continue;
    const QByteArray prefix = full.left(i);
    if (::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST) break;  // said below
  }
  struct stat st{};
  if (::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (error) *error = QString("cannot create the folder %1").arg(path);
  return false;
}

bool EnsureDataFolder(QString* error) {
  const QString dir = DataFolder();
  if (MakePrivateFolder(dir)) return true;
  if (error) *error = QString("cannot create the data folder %1").arg(dir);
  return false;
}

QString TempFolder() {
  QString env = FromEnv(kTempFolderEnv);
  if (!env.isEmpty()) return env;
  return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) +
         "Zarel/QLONtemp/";
}

void CleanFlashLeftovers(const QString& folder) {
  QString path = folder;
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  const QByteArray dir = QFile::encodeName(path);
  struct stat st{};
  if (lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // Open the folder itself without following a link, then work relative to it.
  int fd = open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  for (const char* name : {kFlashLeftoverExe, kFlashLeftoverJs}) {
    struct stat est{};
    if (fstatat(fd, name, &est, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(est.st_mode))
      unlinkat(fd, name, 0);  // removes a link itself, never what it points to
  }
  close(fd);
  rmdir(dir.constData());  // fails, as wanted, when other files remain
}
