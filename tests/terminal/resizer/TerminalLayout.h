#pragma once
// The terminal's managed controls where the dialog template puts them, in an 800 x 600 client.

#include <map>

#include "TerminalResizerSetup.h"

inline std::map<int, CWndResizer::CRect> TerminalControlsAt800x600() {
  using namespace TerminalCtrl;
  using R = CWndResizer::CRect;
  return {
      {CommandTree, R(10, 60, 210, 480)},  {LogTabs, R(216, 60, 790, 480)},
      {HexView, R(450, 35, 530, 55)},      {TimeStamp, R(540, 35, 620, 55)},
      {LocEchoTs, R(630, 35, 710, 55)},    {LocalEcho, R(720, 35, 790, 55)},
      {CommandEdit, R(10, 490, 700, 512)}, {Execute, R(710, 488, 790, 514)},
      {InsCtrlZ, R(10, 520, 100, 544)},    {InsEsc, R(110, 520, 200, 544)},
      {InsCrLf, R(210, 520, 300, 544)},    {InsCtrlC, R(310, 520, 400, 544)},
      {CustomOnly, R(420, 520, 510, 544)}, {AddNew, R(520, 520, 600, 544)},
      {Delete, R(610, 520, 690, 544)},     {StatusBar, R(0, 578, 800, 600)},
  };
}
