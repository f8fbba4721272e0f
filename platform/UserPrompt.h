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
};
