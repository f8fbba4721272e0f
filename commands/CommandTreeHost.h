#pragma once
// What the command tree needs of the terminal window around it. The terminal
// implements this; tests use a fake. User-interface thread only.

#include <string>

class ICommandTreeHost {
 public:
  virtual ~ICommandTreeHost() = default;

  // The folder of the command files; empty: no files are read or written.
  virtual std::string DataFolder() = 0;
  // The module is connected: a command taken from the tree is also sent.
  virtual bool IsConnected() = 0;
  // Puts bytes into the command line, and sends the command line.
  virtual void SetCommandLine(const std::string& bytes) = 0;
  virtual void Execute() = 0;

  // The hidden custom files (kept by the main dialog) and Custom Only.
  virtual bool IsFileHidden(int file) = 0;
  virtual void SetFileHidden(int file, bool hidden) = 0;
  virtual bool CustomOnly() = 0;

  virtual void Message(const std::string& text) = 0;
  virtual void Warning(const std::string& text) = 0;
  virtual bool AskYesNo(const std::string& text) = 0;
};
