#include "TerminalResizerSetup.h"

bool SetupTerminalResizer(CWndResizer& r) {
  using namespace TerminalCtrl;
  using CSize = CWndResizer::CSize;
  bool ok = true;

  ok &= r.AddSplitContainer(kTerminalSplitContainer, CommandTree, LogTabs);
  ok &= r.SetAnchorByName(kTerminalSplitContainer, 15);
  ok &= r.SetShowSplitterGrip(kTerminalSplitContainer, true);

  ok &= r.SetAnchorById(CommandEdit, 13);
  for (int id : {HexView, TimeStamp, LocEchoTs, LocalEcho}) ok &= r.SetAnchorById(id, 6);
  ok &= r.SetAnchorById(Execute, 12);
  for (int id : {InsCtrlZ, InsEsc, InsCrLf, InsCtrlC}) ok &= r.SetAnchorById(id, 9);

  ok &= r.SetAnchorById(StatusBar, 8);
  for (int id : {CustomOnly, AddNew, Delete}) ok &= r.SetAnchorById(id, 9);

  r.ShowSizeGrip(false);
  ok &= r.SetMinSizeById(CommandTree, CSize{100, 100});
  ok &= r.SetMinSizeById(LogTabs, CSize{100, 100});
  // 650 wide by 450 high; the terminal opens at 765 x 605, inside these limits.
  ok &= r.SetMinSizeByName("_root", CSize{650, 450});
  ok &= r.SetMaxSizeByName("_root", CSize{3840, 2048});
  ok &= r.Relayout();
  return ok;
}
