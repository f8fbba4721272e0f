#pragma once
// The AT terminal's panels: which control goes where when the window is sized.

#include "WndResizer.h"

namespace TerminalCtrl {
enum : int {
  CommandTree = 1092,
  LogTabs = 1129,
  CommandEdit = 1091,
  Execute = 1065,
  HexView = 1360,
  TimeStamp = 1361,
  LocEchoTs = 1363,
  LocalEcho = 1362,
  InsCtrlZ = 1111,
  InsEsc = 1134,
  InsCrLf = 1053,
  InsCtrlC = 1054,
  StatusBar = 59393,
  CustomOnly = 1089,
  AddNew = 1063,
  Delete = 1064,
};
}  // namespace TerminalCtrl

inline constexpr const char* kTerminalSplitContainer = "MySplitContainer";

// Registers the terminal's controls with an attached resizer (tree, log tabs, command line,
// buttons, check boxes and status bar must all exist), sets their anchors, the split container
// between the tree and the log tabs and the limits, then lays the window out once.
// Returns false when any step was refused; the steps after it still run.
bool SetupTerminalResizer(CWndResizer& resizer);
