// A status bar of panes along the bottom of a window, as the framework's
// frames have it: one pane per indicator id, each with a style (borders,
// disabled, stretching) and a width, its text from the program's string
// table by id (a separator, id 0, starts empty), laid out left to right with
// the stretching pane taking what is left beside the size grip.
//
// Pane indices outside the bar throw std::invalid_argument.
// User-interface thread only.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

// Pane styles.
namespace NvSbps {
constexpr unsigned Normal = 0x0000;
constexpr unsigned NoBorders = 0x0100;
constexpr unsigned PopOut = 0x0200;
constexpr unsigned Disabled = 0x04000000;
constexpr unsigned Stretch = 0x08000000;
}  // namespace NvSbps

class CStatusBar : public QWidget {
    Q_OBJECT

public:
    // Id of a separator pane.
    static constexpr int kSeparator = 0;
    // Width of the size grip's corner and the gap between panes, in pixels.
    static constexpr int kGripWidth = 16;
    static constexpr int kPaneGap = 2;

    explicit CStatusBar(QWidget* parent = nullptr);
    ~CStatusBar() override;

    // One pane per id. The first pane stretches without borders unless its
    // style is changed; the others are as wide as their text. False (and
    // the bar left as it was) for a negative count or missing ids.
    virtual bool SetIndicators(const int* ids, int count);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // -1 when no pane has the id.
    int CommandToIndex(int id) const;
    int GetItemID(int index) const;
    // The pane's rectangle in the bar, borders included.
    QRect GetItemRect(int index) const;
    void GetPaneInfo(int index, int& id, unsigned& style, int& width) const;
    void SetPaneInfo(int index, int id, unsigned style, int width);
    unsigned GetPaneStyle(int index) const;
    void SetPaneStyle(int index, unsigned style);
    // The pane's ordinary text (UTF-8).
    void SetPaneText(int index, const std::string& text, bool updateNow = true);
    std::string GetPaneText(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Throws std::invalid_argument for an index outside the panes.
    void CheckIndex(int index) const;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Computes the panes' rectangles from their widths and styles (again
    // when the bar's size changed since, also while it is hidden).
    void RecalcLayout() const;

private:
    struct Pane {
        int id = 0;
        unsigned style = 0;
        int width = 0;       // of the text area
        std::string text;
        mutable QRect rect;
    };
    std::vector<Pane> m_panes;
    mutable QSize m_layoutSize;
};
