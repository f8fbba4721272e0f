#include "WndResizer.h"

#include <algorithm>
#include <cstdio>

using CRect = CWndResizer::CRect;
using CSize = CWndResizer::CSize;

bool CRect::Intersects(const CRect& o) const {
  return std::max(left, o.left) < std::min(right, o.right) &&
         std::max(top, o.top) < std::min(bottom, o.bottom);
}

CRect CRect::Union(const CRect& a, const CRect& b) {
  if (a.IsRectEmpty()) return b;
  if (b.IsRectEmpty()) return a;
  return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom));
}

namespace {

// One axis of the layout pass. lo/hi are the parent's edges, cw the child's current extent.
// C++ integer division truncates toward zero, which is what the centring wants.
void PlaceAxis(int pLo, int pHi, int cw, int offLo, int offHi, bool atLo, bool atHi, bool centre,
               bool moveLoEdge, int minSz, int maxSz, int& lo, int& hi) {
  if (centre) {
    int w = cw;
    if (w < minSz) w = minSz;
    if (w > maxSz) w = maxSz;
    lo = pLo + ((pHi - pLo) - w) / 2;
    hi = lo + w;
  } else if (atLo && atHi) {
    lo = pLo + offLo;
    hi = pHi - offHi;
    if (hi - lo < minSz) {
      if (moveLoEdge) lo = hi - minSz; else hi = lo + minSz;
    }
    if (hi - lo > maxSz) {
      if (moveLoEdge) lo = hi - maxSz; else hi = lo + maxSz;
    }
  } else if (atHi) {
    hi = pHi - offHi;
    lo = hi - cw;
    if (hi - lo < minSz) lo = hi - minSz;
    if (hi - lo > maxSz) lo = hi - maxSz;
  } else {
    lo = pLo + offLo;
    hi = lo + cw;
    if (hi - lo < minSz) hi = lo + minSz;
    if (hi - lo > maxSz) hi = lo + maxSz;
  }
}

}  // namespace

// ---------------------------------------------------------------- CPanel

CWndResizer::CPanel::~CPanel() {
  for (CPanel* child : Children) delete child;
}

CWndResizer::IHost* CWndResizer::CPanel::GetHookedWnd() const {
  return Parent ? Parent->GetHookedWnd() : nullptr;
}

bool CWndResizer::CPanel::AddChild(CPanel* child) { return AddChildBase(child); }

bool CWndResizer::CPanel::AddChildBase(CPanel* child) {
  if (!child || child == this) return false;
  if (child->Parent && !child->Parent->RemoveChild(child)) return false;
  child->LeftOffset = child->left - left;
  child->TopOffset = child->top - top;
  child->RightOffset = right - child->right;
  child->BottomOffset = bottom - child->bottom;
  child->Parent = this;
  Children.push_back(child);
  return true;
}

bool CWndResizer::CPanel::RemoveChild(CPanel* child) { return RemoveChildBase(child); }

bool CWndResizer::CPanel::RemoveChildBase(CPanel* child) {
  auto it = std::find(Children.begin(), Children.end(), child);
  if (it == Children.end()) return false;
  Children.erase(it);
  child->Parent = nullptr;
  return true;
}

bool CWndResizer::CPanel::SetAnchor(int bits) {
  if ((bits & (ANCHOR_TOP | ANCHOR_BOTTOM | ANCHOR_VCENTER)) == 0) bits |= ANCHOR_TOP;
  if ((bits & (ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_HCENTER)) == 0) bits |= ANCHOR_LEFT;
  Anchor = bits;
  return true;
}

bool CWndResizer::CPanel::SetMinSize(CSize size) {
  if (size.cx > MaxSize.cx || size.cy > MaxSize.cy) return false;
  MinSize = size;
  return true;
}

bool CWndResizer::CPanel::SetMaxSize(CSize size) {
  if (size.cx < MinSize.cx || size.cy < MinSize.cy) return false;
  MaxSize = size;
  return true;
}

std::string CWndResizer::CPanel::ToString() const {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "Name(%s), Type(%s), Anchor(%d), Size(w:%d, h:%d), Area(l:%d, t:%d, r:%d, b:%d), "
                "MinSize(w:%d, h:%d), MaxSize(w:%d, h:%d), Parent(%s), ChildrenCount(%d)",
                Name.c_str(), GetTypeName(), Anchor, Width(), Height(), left, top, right, bottom,
                MinSize.cx, MinSize.cy, MaxSize.cx, MaxSize.cy,
                Parent ? Parent->Name.c_str() : "NULL", static_cast<int>(Children.size()));
  return buf;
}

void CWndResizer::CPanel::OnResized() { LayoutChildren(); }

void CWndResizer::CPanel::LayoutChildren() {
  for (CPanel* c : Children) {
    const int a = c->Anchor;
    int l, r, t, b;
    PlaceAxis(left, right, c->Width(), c->LeftOffset, c->RightOffset, a & ANCHOR_LEFT,
              a & ANCHOR_RIGHT, a & ANCHOR_HCENTER, a & ANCHOR_PRIORITY_RIGHT, c->MinSize.cx,
              c->MaxSize.cx, l, r);
    PlaceAxis(top, bottom, c->Height(), c->TopOffset, c->BottomOffset, a & ANCHOR_TOP,
              a & ANCHOR_BOTTOM, a & ANCHOR_VCENTER, a & ANCHOR_PRIORITY_BOTTOM, c->MinSize.cy,
              c->MaxSize.cy, t, b);
    c->left = l;
    c->top = t;
    c->right = r;
    c->bottom = b;
    c->OnResized();
  }
}

// ---------------------------------------------------------------- simple panels

CWndResizer::CUIPanel::CUIPanel(const CRect& rc, int ctrlId) : CPanel(rc), m_nCtrlId(ctrlId) {
  Name = std::to_string(ctrlId);
}

void CWndResizer::CVisualPanel::OnResized() {
  if (IHost* host = GetHookedWnd()) {
    host->Invalidate(m_rcPrev, false);
    host->Invalidate(*this, false);
  }
  m_rcPrev = *this;
}

void CWndResizer::CVisualPanel::Draw(ICanvas&) {}

void CWndResizer::CGripperPanel::Draw(ICanvas& canvas) {
  if (GetHookedWnd()) canvas.DrawSizeGrip(*this);
}

void CWndResizer::CSplitterGripperPanel::Draw(ICanvas& canvas) {
  // A row of raised dots: a white dot, then a shadow dot one pixel up and left over it.
  const int l = left, t = top;
  for (DotColour colour : {DotColour::White, DotColour::Shadow}) {
    const int d = colour == DotColour::White ? 1 : 0;
    CRect dot(l + d, t + d, l + d + 2, t + d + 2);
    if (m_nOrientation == 1) {
      for (; dot.bottom <= bottom; dot.top += 4, dot.bottom += 4) canvas.DrawDot(dot, colour);
    } else {
      for (; dot.right <= right; dot.left += 4, dot.right += 4) canvas.DrawDot(dot, colour);
    }
  }
}

// ---------------------------------------------------------------- split classes

CWndResizer::CSplitPanel::CSplitPanel(CPanel* original)
    : CPanel(static_cast<const CRect&>(*original)), m_pOriginalPanel(original) {
  Name = original->Name;
  original->Name.clear();
  MinSize = original->MinSize;
  MaxSize = original->MaxSize;
  AddChildBase(original);
  original->LeftOffset = original->TopOffset = original->RightOffset = original->BottomOffset = 0;
  original->Anchor = ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM;
}

bool CWndResizer::CSplitPanel::AddChild(CPanel* child) {
  return m_pOriginalPanel->AddChild(child);
}

bool CWndResizer::CSplitPanel::RemoveChild(CPanel* child) {
  return m_pOriginalPanel->RemoveChild(child);
}

bool CWndResizer::CSplitPanel::SetAnchor(int) { return false; }

CWndResizer::CSpitterPanel::CSpitterPanel(const CRect& rc, int orientation)
    : CPanel(rc), m_nOrientation(orientation) {
  const CRect gripRect = orientation == 1 ? CRect(0, 0, 3, 12) : CRect(0, 0, 12, 3);
  m_pGrip = new CSplitterGripperPanel(gripRect, orientation);
  m_pGrip->Anchor = ANCHOR_HCENTER | ANCHOR_VCENTER;
  m_pGrip->MinSize = CSize{2, 2};
  AddChildBase(m_pGrip);
}

CWndResizer::CSplitContainer::CSplitContainer(CSplitPanel* sp1, CSplitPanel* sp2, int orientation)
    : CPanel(CRect::Union(*sp1, *sp2)),
      m_nOrientation(orientation),
      m_pPanel1(sp1),
      m_pPanel2(sp2) {
  CRect bar;
  GetSplitterRect(bar);
  m_pSplitter = new CSpitterPanel(bar, orientation);
  if (orientation == 1) {
    sp1->Anchor = ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_BOTTOM;
    sp2->Anchor = ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM;
  } else {
    sp1->Anchor = ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT;
    sp2->Anchor = ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM;
  }
  m_nSplitterSize = GetSplitterSize();
  AddChildBase(sp1);
  AddChildBase(m_pSplitter);
  AddChildBase(sp2);
  UpdateRatio();
}

bool CWndResizer::CSplitContainer::AddChild(CPanel* child) {
  if (Children.size() >= 3) return false;
  return AddChildBase(child);
}

bool CWndResizer::CSplitContainer::RemoveChild(CPanel*) { return false; }

void CWndResizer::CSplitContainer::GetSplitterRect(CRect& rc) const {
  if (m_nOrientation == 1)
    rc = CRect(m_pPanel1->right, top, m_pPanel2->left, bottom);
  else
    rc = CRect(left, m_pPanel1->bottom, right, m_pPanel2->top);
}

int CWndResizer::CSplitContainer::GetSplitterPosition() const {
  return m_nOrientation == 1 ? m_pPanel1->right : m_pPanel1->bottom;
}

int CWndResizer::CSplitContainer::GetSplitterSize() const {
  return m_nOrientation == 1 ? m_pPanel2->left - m_pPanel1->right
                             : m_pPanel2->top - m_pPanel1->bottom;
}

void CWndResizer::CSplitContainer::UpdateRatio() {
  if (m_nOrientation == 1)
    m_dRatio = static_cast<double>(m_pPanel1->Width()) / static_cast<double>(Width());
  else
    m_dRatio = static_cast<double>(m_pPanel1->Height()) / static_cast<double>(Height());
}

void CWndResizer::CSplitContainer::OnResized() {
  LayoutChildren();
  CSplitPanel& a = *m_pPanel1;
  CSplitPanel& b = *m_pPanel2;
  if (m_nOrientation == 1) {
    if (Width() < MinSize.cx) return;
    a.right = a.left + static_cast<int>(Width() * m_dRatio);
    if (a.Width() < a.MinSize.cx) a.right = a.left + a.MinSize.cx;
    b.left = a.right + m_nSplitterSize;
    if (b.Width() < b.MinSize.cx) {
      b.left = b.right - b.MinSize.cx;
      a.right = b.left - m_nSplitterSize;
    }
  } else {
    if (Height() < MinSize.cy) return;
    a.bottom = a.top + static_cast<int>(Height() * m_dRatio);
    if (a.Height() < a.MinSize.cy) a.bottom = a.top + a.MinSize.cy;
    b.top = a.bottom + m_nSplitterSize;
    if (b.Height() < b.MinSize.cy) {
      b.top = b.bottom - b.MinSize.cy;
      a.bottom = b.top - m_nSplitterSize;
    }
  }
  CRect bar;
  GetSplitterRect(bar);
  static_cast<CRect&>(*m_pSplitter) = bar;
  a.OnResized();
  b.OnResized();
  m_pSplitter->OnResized();
}

void CWndResizer::CSplitContainer::SetSplitterPosition(int position) {
  if (m_nOrientation == 1) {
    m_pPanel1->right = position;
    m_pPanel2->left = position + m_nSplitterSize;
  } else {
    m_pPanel1->bottom = position;
    m_pPanel2->top = position + m_nSplitterSize;
  }
  UpdateRatio();
  OnResized();
  UpdateRatio();
}

// ---------------------------------------------------------------- CWndResizer

CWndResizer::CWndResizer() { m_root.Name = "_root"; }

CWndResizer::~CWndResizer() { Detach(); }

bool CWndResizer::AttachToDialog(IHost* dialog) {
  if (!dialog || m_pHookedWnd) return false;
  m_pHookedWnd = dialog;
  static_cast<CRect&>(m_root) = dialog->GetTrueClientRect();
  m_root.m_pHookedWnd = dialog;

  const CSize cell = dialog->SizeGripCell();
  auto* grip = new CGripperPanel(
      CRect(m_root.right - cell.cx, m_root.bottom - cell.cy, m_root.right, m_root.bottom));
  grip->SetAnchor(ANCHOR_RIGHT | ANCHOR_BOTTOM);
  grip->Name = "_resizeGrip";
  m_root.AddChild(grip);
  return true;
}

bool CWndResizer::Detach() {
  if (!m_pHookedWnd) return false;
  // A captured mouse or a sizing cursor must not outlive the hook.
  ReleaseSplitter();
  IHost* host = m_pHookedWnd;
  m_root.m_pHookedWnd = nullptr;
  m_pHookedWnd = nullptr;
  for (CPanel* child : m_root.Children) delete child;
  m_root.Children.clear();
  host->OnDetached();
  return true;
}

CWndResizer::CUIPanel* CWndResizer::CreateUIPanel(int id) {
  CRect rc;
  if (!m_pHookedWnd || !m_pHookedWnd->GetControlRect(id, rc)) return nullptr;
  return new CUIPanel(rc, id);
}

CWndResizer::CPanel* CWndResizer::GetUIPanel(int id) {
  if (CPanel* p = FindPanel(&m_root, std::to_string(id))) return p;
  CUIPanel* p = CreateUIPanel(id);
  if (!p) return nullptr;
  m_root.AddChild(p);
  return p;
}

CWndResizer::CPanel* CWndResizer::FindPanel(CPanel* panel, const std::string& name) {
  if (!panel || name.empty()) return nullptr;
  if (panel->Name == name) return panel;
  for (CPanel* child : panel->Children)
    if (CPanel* found = FindPanel(child, name)) return found;
  return nullptr;
}

void CWndResizer::GetUIPanels(CPanel* panel, std::vector<CUIPanel*>& list) {
  if (!panel) return;
  if (auto* ui = dynamic_cast<CUIPanel*>(panel)) list.push_back(ui);
  for (CPanel* child : panel->Children) GetUIPanels(child, list);
}

void CWndResizer::GetVisualPanels(CPanel* panel, std::vector<CVisualPanel*>& list) {
  if (!panel) return;
  if (auto* v = dynamic_cast<CVisualPanel*>(panel)) list.push_back(v);
  for (CPanel* child : panel->Children) GetVisualPanels(child, list);
}

bool CWndResizer::SetAnchorById(int id, int bits) {
  CPanel* p = GetUIPanel(id);
  if (!p) return false;
  // A side of a split container refuses its own anchor; say so.
  return p->SetAnchor(bits);
}

bool CWndResizer::SetAnchorByName(const std::string& name, int bits) {
  CPanel* p = FindPanel(&m_root, name);
  return p ? p->SetAnchor(bits) : false;
}

bool CWndResizer::SetMinSizeById(int id, CSize size) {
  CPanel* p = GetUIPanel(id);
  return p ? p->SetMinSize(size) : false;
}

bool CWndResizer::SetMinSizeByName(const std::string& name, CSize size) {
  CPanel* p = FindPanel(&m_root, name);
  return p ? p->SetMinSize(size) : false;
}

bool CWndResizer::SetMaxSizeByName(const std::string& name, CSize size) {
  CPanel* p = FindPanel(&m_root, name);
  return p ? p->SetMaxSize(size) : false;
}

void CWndResizer::ShowSizeGrip(bool show) {
  auto* grip = dynamic_cast<CVisualPanel*>(FindPanel(&m_root, "_resizeGrip"));
  if (!grip || grip->m_bVisible == show) return;
  grip->m_bVisible = show;
  if (m_pHookedWnd) m_pHookedWnd->InvalidateAll(true);
}

bool CWndResizer::AddSplitContainer(const std::string& name, int id1, int id2) {
  if (FindPanel(&m_root, name)) return false;
  CPanel* p1 = GetUIPanel(id1);
  CPanel* p2 = GetUIPanel(id2);
  if (!p1 || !p2 || p1 == p2) return false;
  CSplitContainer* c = CreateSplitContainer(p1, p2);
  if (!c) return false;
  c->Name = name;
  if (!m_root.AddChild(c)) {
    delete c;
    return false;
  }
  return true;
}

CWndResizer::CSplitContainer* CWndResizer::CreateSplitContainer(CPanel* p1, CPanel* p2) {
  if (dynamic_cast<CSplitPanel*>(p1) || dynamic_cast<CSplitPanel*>(p2)) return nullptr;
  if (p1->Intersects(*p2)) return nullptr;
  int orientation;
  if (p1->right < p2->left)
    orientation = 1;
  else if (p1->bottom < p2->top)
    orientation = 2;
  else
    return nullptr;

  CPanel* parent1 = p1->Parent;
  if (parent1 && !parent1->RemoveChild(p1)) return nullptr;
  if (p2->Parent && !p2->Parent->RemoveChild(p2)) {
    if (parent1) parent1->AddChild(p1);  // put the first back rather than lose it
    return nullptr;
  }
  return new CSplitContainer(new CSplitPanel(p1), new CSplitPanel(p2), orientation);
}

bool CWndResizer::SetShowSplitterGrip(const std::string& name, bool show) {
  auto* c = dynamic_cast<CSplitContainer*>(FindPanel(&m_root, name));
  if (!c) return false;
  c->m_pSplitter->m_pGrip->m_bVisible = show;
  return true;
}

bool CWndResizer::Relayout() {
  LayoutDialog();
  return true;
}

void CWndResizer::OnSize() { LayoutDialog(); }

void CWndResizer::LayoutDialog() {
  if (!m_pHookedWnd) return;
  static_cast<CRect&>(m_root) = m_pHookedWnd->GetTrueClientRect();
  EnsureRootMinMax();
  m_root.OnResized();
  UpdateWindows(&m_root);
  // Last, so that a window the toolkit resizes to meet the limits lays out again afresh.
  m_pHookedWnd->ApplyWindowLimits(m_root.MinSize, m_root.MaxSize);
}

void CWndResizer::EnsureRootMinMax() {
  if (m_root.Width() < m_root.MinSize.cx) m_root.right = m_root.left + m_root.MinSize.cx;
  if (m_root.Width() > m_root.MaxSize.cx) m_root.right = m_root.left + m_root.MaxSize.cx;
  if (m_root.Height() < m_root.MinSize.cy) m_root.bottom = m_root.top + m_root.MinSize.cy;
  if (m_root.Height() > m_root.MaxSize.cy) m_root.bottom = m_root.top + m_root.MaxSize.cy;
}

void CWndResizer::UpdateWindows(CPanel* panel) {
  if (!m_pHookedWnd) return;
  std::vector<CUIPanel*> panels;
  GetUIPanels(panel, panels);
  if (panels.empty()) return;
  std::vector<IHost::Move> moves;
  moves.reserve(panels.size());
  for (CUIPanel* p : panels) moves.push_back({p->m_nCtrlId, *p});
  m_pHookedWnd->MoveControls(moves);
  m_pHookedWnd->Invalidate(*panel, false);
}

void CWndResizer::OnPaint(ICanvas& canvas) {
  if (!m_pHookedWnd) return;
  std::vector<CVisualPanel*> visuals;
  GetVisualPanels(&m_root, visuals);
  for (CVisualPanel* v : visuals)
    if (v->m_bVisible) v->Draw(canvas);
}

// ---------------------------------------------------------------- splitter drag

CWndResizer::CSpitterPanel* CWndResizer::FindSplitterAt(CPanel* panel, int x, int y) {
  if (!panel || !m_pHookedWnd) return nullptr;
  if (auto* bar = dynamic_cast<CSpitterPanel*>(panel)) {
    if (bar->PtInRect(x, y) && m_pHookedWnd->IsDialogAt(x, y)) return bar;
  }
  for (CPanel* child : panel->Children)
    if (CSpitterPanel* found = FindSplitterAt(child, x, y)) return found;
  return nullptr;
}

void CWndResizer::UpdateSplitterOffset(int x, int y) {
  CSpitterPanel* bar = m_pSplitterPanel;
  if (!bar) return;
  if (bar->m_nOrientation == 1) {
    if (x < bar->left) m_nSplitterOffset = 0;
    else if (x > bar->right) m_nSplitterOffset = bar->Width();
    else m_nSplitterOffset = x - bar->left;
  } else {
    if (y < bar->top) m_nSplitterOffset = 0;
    else if (y > bar->bottom) m_nSplitterOffset = bar->Height();
    else m_nSplitterOffset = y - bar->top;
  }
}

void CWndResizer::ReleaseSplitter() {
  if (!m_pSplitterPanel) return;
  m_pSplitterPanel = nullptr;
  if (m_pHookedWnd) {
    m_pHookedWnd->ReleaseMouse();
    m_pHookedWnd->RestoreCursor(m_hOldCursor);
  }
  m_hOldCursor = 0;
}

void CWndResizer::OnMouseMove(unsigned flags, int x, int y) {
  if (!m_pHookedWnd) return;
  const bool leftDown = (flags & MK_LBUTTON) != 0;

  if (m_pSplitterPanel && !leftDown) {
    if (!m_pSplitterPanel->PtInRect(x, y) || !m_pHookedWnd->IsDialogAt(x, y)) ReleaseSplitter();
  }

  if (!m_pSplitterPanel && flags == 0) {
    m_pSplitterPanel = FindSplitterAt(&m_root, x, y);
    if (m_pSplitterPanel) {
      m_pHookedWnd->CaptureMouse();
      m_hOldCursor = m_pHookedWnd->ShowSizingCursor(m_pSplitterPanel->m_nOrientation);
    }
  }

  if (m_pSplitterPanel && leftDown) {
    auto* container = dynamic_cast<CSplitContainer*>(m_pSplitterPanel->Parent);
    if (!container) return;
    const int old = container->GetSplitterPosition();
    container->SetSplitterPosition(
        (container->m_nOrientation == 1 ? x : y) - m_nSplitterOffset);
    UpdateSplitterOffset(x, y);
    if (container->GetSplitterPosition() != old) UpdateWindows(container);
  }
}

void CWndResizer::OnLButtonDown(unsigned, int x, int y) { UpdateSplitterOffset(x, y); }

void CWndResizer::OnLButtonUp(unsigned flags, int x, int y) { OnMouseMove(flags, x, y); }
