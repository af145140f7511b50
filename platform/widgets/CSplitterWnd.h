// A splitter of two or more panes in a row or a column whose sizes the
// program sets, as the framework's splitter windows have them: each pane
// but the last has an ideal size and a minimum (SetPaneInfo); the last
// pane takes what is left. RecalcLayout applies them, and the splitter
// applies them again whenever it is resized, so its panes keep the sizes
// the program chose.
//
// A locked splitter (SetLocked) cannot be dragged: its bars take no mouse
// input and show the ordinary arrow pointer.
// User-interface thread only.
#pragma once

#include <QSplitter>

#include <vector>

class CSplitterWnd : public QSplitter {
    Q_OBJECT

public:
    explicit CSplitterWnd(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~CSplitterWnd() override;

    // Ideal size and minimum of pane index (a row's height in a vertical
    // splitter, a column's width in a horizontal one).
    void SetPaneInfo(int index, int ideal, int minimum);
    void GetPaneInfo(int index, int& ideal, int& minimum) const;
    // Sizes the panes: each pane before the last its ideal size (at least
    // its minimum, at most what is left), the last one the rest.
    void RecalcLayout();

    void SetLocked(bool locked);
    bool IsLocked() const { return m_bLocked; }

    // The pane widget at index, or null.
    QWidget* GetPane(int index) const { return widget(index); }
    // Puts a widget in place of the pane at index; the old one is returned
    // (the caller deletes it), null when there is no such pane.
    QWidget* ReplacePane(int index, QWidget* pane);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PaneInfo {
        int ideal = 0;
        int minimum = 0;
    };
    std::vector<PaneInfo> m_info;
    bool m_bLocked = false;
    bool m_bInLayout = false;
};
