#pragma once
// Layout engine of the resizable terminal window: a tree of rectangular panels over the
// dialog's client area, each anchored to edges of its parent, with split containers whose
// bar can be dragged. Pure geometry: everything the window system does (moving controls,
// repainting, mouse capture, cursors) goes through IHost, so this compiles and is tested
// without any toolkit.

#include <cstdint>
#include <string>
#include <vector>

class CWndResizer {
 public:
  // Rectangle in client coordinates of the dialog; right and bottom are exclusive.
  struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    CRect() = default;
    CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
    bool PtInRect(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Intersects(const CRect& o) const;
    static CRect Union(const CRect& a, const CRect& b);
    bool operator==(const CRect& o) const = default;
  };

  struct CSize {
    int cx = 0, cy = 0;
    bool operator==(const CSize& o) const = default;
  };

  // Key flags of a mouse message.
  enum MouseFlags : unsigned {
    MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10,
  };

  enum AnchorBits : int {
    ANCHOR_LEFT = 1, ANCHOR_TOP = 2, ANCHOR_RIGHT = 4, ANCHOR_BOTTOM = 8,
    ANCHOR_HCENTER = 16, ANCHOR_VCENTER = 32,
    ANCHOR_PRIORITY_RIGHT = 64,   // left+right out of limits: move the left edge
    ANCHOR_PRIORITY_BOTTOM = 128, // top+bottom out of limits: move the top edge
  };

  enum class DotColour { White, Shadow };

  // What the resizer paints with.
  class ICanvas {
   public:
    virtual ~ICanvas() = default;
    virtual void DrawSizeGrip(const CRect& rc) = 0;
    // A solid dot covering rc (right and bottom exclusive).
    virtual void DrawDot(const CRect& rc, DotColour colour) = 0;
  };

  // The hooked dialog as the resizer sees it.
  class IHost {
   public:
    using CursorToken = std::uintptr_t;  // 0: nothing to restore
    struct Move { int id; CRect rc; };

    virtual ~IHost() = default;
    // Client rectangle extended over the whole scrollable area.
    virtual CRect GetTrueClientRect() = 0;
    // The control's window rectangle in client coordinates; false when there is no such control.
    virtual bool GetControlRect(int id, CRect& rc) = 0;
    // Move all controls of one layout pass at once; ids without a control are skipped.
    virtual void MoveControls(const std::vector<Move>& moves) = 0;
    virtual void Invalidate(const CRect& rc, bool erase) = 0;
    virtual void InvalidateAll(bool erase) = 0;
    // True when the window under the client point is the dialog itself, not one of its controls.
    virtual bool IsDialogAt(int x, int y) = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    // Show the sizing cursor of the orientation (1: west-east, 2: north-south) and return
    // what RestoreCursor needs to put the previous one back.
    virtual CursorToken ShowSizingCursor(int orientation) = 0;
    virtual void RestoreCursor(CursorToken previous) = 0;
    // Width and height of the size-grip cell in the bottom-right corner.
    virtual CSize SizeGripCell() = 0;
    // Called at the end of every layout of the dialog with the root's limits, so the window
    // cannot be sized outside them.
    virtual void ApplyWindowLimits(CSize minClient, CSize maxClient) = 0;
    // The resizer has let go of this host.
    virtual void OnDetached() {}
  };

  class CPanel : public CRect {
   public:
    int Anchor = ANCHOR_LEFT | ANCHOR_TOP;
    std::string Name;
    CPanel* Parent = nullptr;
    std::vector<CPanel*> Children;  // owned
    int LeftOffset = 0, TopOffset = 0, RightOffset = 0, BottomOffset = 0;
    CSize MinSize{10, 10};
    CSize MaxSize{100000, 100000};

    CPanel() = default;
    explicit CPanel(const CRect& rc) : CRect(rc) {}
    CPanel(const CPanel&) = delete;
    CPanel& operator=(const CPanel&) = delete;
    virtual ~CPanel();

    virtual void OnResized();
    virtual bool AddChild(CPanel* child);
    virtual bool RemoveChild(CPanel* child);
    virtual bool SetAnchor(int bits);
    virtual bool SetMinSize(CSize size);
    virtual bool SetMaxSize(CSize size);
    virtual std::string ToString() const;
    virtual const char* GetTypeName() const { return "CPanel"; }
    virtual IHost* GetHookedWnd() const;

   protected:
    bool AddChildBase(CPanel* child);
    bool RemoveChildBase(CPanel* child);
    void LayoutChildren();
  };

  class CRootPanel : public CPanel {
   public:
    IHost* m_pHookedWnd = nullptr;
    const char* GetTypeName() const override { return "CRootPanel"; }
    IHost* GetHookedWnd() const override { return m_pHookedWnd; }
  };

  class CUIPanel : public CPanel {
   public:
    int m_nCtrlId;
    CUIPanel(const CRect& rc, int ctrlId);
    const char* GetTypeName() const override { return "CUIPanel"; }
  };

  class CVisualPanel : public CPanel {
   public:
    bool m_bVisible = false;
    CRect m_rcPrev;
    CVisualPanel() = default;
    explicit CVisualPanel(const CRect& rc) : CPanel(rc), m_rcPrev(rc) {}
    void OnResized() override;
    const char* GetTypeName() const override { return "CVisualPanel"; }
    virtual void Draw(ICanvas& canvas);
  };

  class CGripperPanel : public CVisualPanel {
   public:
    explicit CGripperPanel(const CRect& rc) : CVisualPanel(rc) {}
    const char* GetTypeName() const override { return "CGripperPanel"; }
    void Draw(ICanvas& canvas) override;
  };

  class CSplitterGripperPanel : public CVisualPanel {
   public:
    int m_nOrientation;
    CSplitterGripperPanel(const CRect& rc, int orientation)
        : CVisualPanel(rc), m_nOrientation(orientation) {}
    const char* GetTypeName() const override { return "CSplitterGripperPanel"; }
    void Draw(ICanvas& canvas) override;
  };

  // One side of a split container, wrapping the panel of a control.
  class CSplitPanel : public CPanel {
   public:
    CPanel* m_pOriginalPanel;
    explicit CSplitPanel(CPanel* original);
    bool AddChild(CPanel* child) override;
    bool RemoveChild(CPanel* child) override;
    bool SetAnchor(int bits) override;
    const char* GetTypeName() const override { return "CSplitPanel"; }
  };

  // The splitter bar.
  class CSpitterPanel : public CPanel {
   public:
    CSplitterGripperPanel* m_pGrip;
    int m_nOrientation;
    CSpitterPanel(const CRect& rc, int orientation);
    const char* GetTypeName() const override { return "CSpitterPanel"; }
  };

  class CSplitContainer : public CPanel {
   public:
    int m_nOrientation;  // 1: sides left and right of a vertical bar; 2: above and below
    double m_dRatio = 0.0;
    int m_nSplitterSize = 0;
    CSplitPanel* m_pPanel1;
    CSplitPanel* m_pPanel2;
    CSpitterPanel* m_pSplitter;

    CSplitContainer(CSplitPanel* sp1, CSplitPanel* sp2, int orientation);
    void OnResized() override;
    bool AddChild(CPanel* child) override;
    bool RemoveChild(CPanel* child) override;
    const char* GetTypeName() const override { return "CSplitContainer"; }

    void GetSplitterRect(CRect& rc) const;
    int GetSplitterPosition() const;
    void SetSplitterPosition(int position);
    int GetSplitterSize() const;
    void UpdateRatio();
  };

  CWndResizer();
  ~CWndResizer();
  CWndResizer(const CWndResizer&) = delete;
  CWndResizer& operator=(const CWndResizer&) = delete;

  bool AttachToDialog(IHost* dialog);
  bool SetAnchorById(int id, int bits);
  bool SetAnchorByName(const std::string& name, int bits);
  bool SetMinSizeById(int id, CSize size);
  bool SetMinSizeByName(const std::string& name, CSize size);
  bool SetMaxSizeByName(const std::string& name, CSize size);
  void ShowSizeGrip(bool show);
  bool AddSplitContainer(const std::string& name, int id1, int id2);
  bool SetShowSplitterGrip(const std::string& name, bool show);
  bool Relayout();
  bool Detach();

  // Messages of the hooked dialog, fed by the toolkit adapter.
  void OnSize();                 // size or scroll change
  void OnPaint(ICanvas& canvas); // after the dialog has painted its background
  void OnMouseMove(unsigned flags, int x, int y);
  void OnLButtonDown(unsigned flags, int x, int y);
  void OnLButtonUp(unsigned flags, int x, int y);
  // The window lost the pointer (hidden, deactivated, grab taken away): drop the bar under
  // the pointer, release the capture and put the cursor back.
  void ReleaseSplitter();

  bool IsAttached() const { return m_pHookedWnd != nullptr; }
  CRootPanel& Root() { return m_root; }
  const CRootPanel& Root() const { return m_root; }
  CSpitterPanel* TrackedSplitter() const { return m_pSplitterPanel; }
  int SplitterOffset() const { return m_nSplitterOffset; }

  CPanel* GetUIPanel(int id);
  CUIPanel* CreateUIPanel(int id);
  static CPanel* FindPanel(CPanel* panel, const std::string& name);
  static void GetUIPanels(CPanel* panel, std::vector<CUIPanel*>& list);
  static void GetVisualPanels(CPanel* panel, std::vector<CVisualPanel*>& list);
  void UpdateWindows(CPanel* panel);
  void EnsureRootMinMax();
  CSplitContainer* CreateSplitContainer(CPanel* p1, CPanel* p2);
  CSpitterPanel* FindSplitterAt(CPanel* panel, int x, int y);
  void UpdateSplitterOffset(int x, int y);

 private:
  void LayoutDialog();

  IHost* m_pHookedWnd = nullptr;
  CRootPanel m_root;
  CSpitterPanel* m_pSplitterPanel = nullptr;
  IHost::CursorToken m_hOldCursor = 0;
  int m_nSplitterOffset = 0;
};
