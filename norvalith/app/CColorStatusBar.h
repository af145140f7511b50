// The main window's status bar: every pane has its own record (CColorPane)
// with colours, texts and bitmaps for the enabled and the disabled state, a
// font, drawing flags (alignment, tiling, stretching, scrolling) and an
// optional progress control. The bar paints all panes itself and its own
// size grip, animates panes with a 100 ms timer that runs only while some
// pane is animated, and passes every mouse button message and move on to
// its owner window (CStatusBarMouseEvent, point in the bar's coordinates),
// which is how clicks on panes reach the main window.
//
// A still text pane (not tiled or scrolling) shows its whole text: it grows
// beyond its width to fit a longer text, taking the room from the
// stretching pane while that keeps a quarter of the bar (and its own
// width), and comes back to its width for a shorter one. A text that still
// does not fit is shortened in the middle with an ellipsis, and the pane's
// tool tip shows it whole.
//
// A pane is disabled when its style has NvSbps::Disabled; it is raised with
// NvSbps::PopOut and drawn without border with NvSbps::NoBorders. Pane
// indices outside the bar throw std::invalid_argument.
#pragma once

#include "CColorPane.h"
#include "CStatusBar.h"

#include <QBasicTimer>

#include <vector>

class CColorStatusBar : public CStatusBar {
    Q_OBJECT

public:
    static constexpr int kBarId = 59393;
    static constexpr int kTimerId = 20000;
    static constexpr int kTimerPeriodMs = 100;
    // The id of a pane's progress control.
    static constexpr int kProgressId = 1;

    explicit CColorStatusBar(QWidget* parent = nullptr);
    ~CColorStatusBar() override;

    // Becomes a visible child of the owner and the receiver of its mouse
    // messages, sets the indicators and gives pane 0 the style (keeping its
    // id and width). On failure shows "Unable to create Statusbar." and
    // returns false.
    bool Create(QWidget* owner, const int* ids, int count, unsigned stylePane0 = NvSbps::Normal);
    // The panes of the ids, every record back to its defaults.
    bool SetIndicators(const int* ids, int count) override;

    // kNvNoColor for the disabled colour means its default (the halved menu
    // colour for text, the menu colour for the background).
    void SetPaneTextColor(int pane, NvColorRef enabled, NvColorRef disabled = kNvNoColor);
    void SetPaneBkColor(int pane, NvColorRef enabled, NvColorRef disabled = kNvNoColor);
    // Bitmap resource ids for both states; 0 = none.
    void SetPaneBitmaps(int pane, int enabled, int disabled);
    // Stores the flags; makes the pane's progress control with the progress
    // bit, deletes it without.
    void SetPaneFlags(int pane, unsigned flags);
    // Replaces the pane's style, keeping id and width; returns the old one.
    unsigned ChangePaneStyle(int pane, unsigned style);
    // Index of the first pane whose rectangle holds the point (bar
    // coordinates; a dialog owner's client coordinates), -1 when none.
    int HitTest(const QPoint& point) const;

    CColorPane& GetPane(int pane);
    const CColorPane& GetPane(int pane) const;
    // The animation timer runs.
    bool IsTimerRunning() const { return m_timer.isActive(); }
    int GetTimerId() const { return m_timer.isActive() ? kTimerId : 0; }
    QWidget* GetOwner() const { return m_pOwner; }

    // Sets m_bBusy; a pointer over panes 0 to 2 shows the new cursor at
    // once.
    void SetBusy(bool busy);

    // The text the pane shows now (its record's text for its state, else
    // its ordinary text).
    std::string GetShownText(int pane) const;
    // The pane's text is shortened to fit (its tool tip shows it whole).
    bool IsTextElided(int pane) const;
    // Sizes the still text panes to their texts (done before each paint).
    void FitTextPanes();

    // While set, the cursor over panes 0 to 2 is the not-allowed cursor
    // instead of the hand (and the main window ignores pane clicks).
    int m_bBusy = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool IsStillText(int pane) const;
    void Forward(QMouseEvent* event, int kind);
    void DrawTextPane(QPainter& dc, int index, CColorPane& pane, QRect r, bool enabled);
    void DrawBitmapPane(QPainter& dc, CColorPane& pane, QRect r, bool enabled);
    void DrawSizeGrip(QPainter& dc);
    void UpdateTimer();

    std::vector<CColorPane> m_aPanes;
    // Per pane: its own width (before it grew for a text), the width it
    // was given to fit (-1: none), whether its text was shortened.
    std::vector<int> m_baseWidths;
    std::vector<int> m_fitWidths;
    std::vector<char> m_elided;
    QBasicTimer m_timer;
    int m_bPaneEnabled = 0;
    QWidget* m_pOwner = nullptr;
};
