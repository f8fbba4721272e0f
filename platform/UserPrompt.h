#pragma once
// Message boxes behind an interface, so that logic units can report to the
// user and tests can see exactly what would have been shown.

#include <string>

class IUserPrompt {
 public:
  virtual ~IUserPrompt() = default;
  // An OK box with the exclamation icon.
  virtual void Warn(const std::string& text) = 0;
  // A plain OK box.
  virtual void Inform(const std::string& text) = 0;
  // The Warn box for what happened without the user (the module's port went
  // away), shown without waiting for its OK: it never stands in the way of
  // the user's next step, a close of the main window made as it opens above
  // all (a window under a modal box takes no close request).
  virtual void WarnWithoutWaiting(const std::string& text) { Warn(text); }
};
