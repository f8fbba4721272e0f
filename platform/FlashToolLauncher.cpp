#include "FlashToolLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QProcess>
#include <QString>
#include <QStringList>

int CProcessFlashToolLauncher::Start(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& workingFolder) {
  if (program.empty() || program.front() != '/') return EINVAL;
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) return errno == ENOTDIR ? ENOENT : errno;
  if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) return EACCES;
  QStringList list;
  for (const std::string& a : args) list << QString::fromLocal8Bit(a.c_str());
  const bool started = QProcess::startDetached(QString::fromLocal8Bit(program.c_str()), list,
                                               QString::fromLocal8Bit(workingFolder.c_str()));
  return started ? 0 : ENOEXEC;
}

std::string FlashToolProgram(const std::string& setting, const std::string& programFolder) {
  if (!setting.empty()) return setting;
  return programFolder + "/" + kFlashToolName;
}

std::string FlashToolStartError(int error) {
  return "Error in starting Vorrak,\r\r error nbr:" + std::to_string(error) +
         " \r check if Vorrak is present in the same directory of QLON\r";
}
