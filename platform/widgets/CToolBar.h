// A tool bar of small picture buttons made from a tool-bar resource, as the
// framework's tool bars are: a list of command ids in order (0 for a
// separator), one picture per button from a strip of equal images, a
// second strip for the disabled buttons, and a mask colour whose pixels are
// see-through. The buttons' status prompts and tooltips are the string
// table's texts of their ids ("prompt\ntooltip").
//
// Buttons give their commands through a command binder (BindCommands); the
// program checks, hides and shows them by id.
// User-interface thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QToolBar>

#include <vector>

class CCommandBinder;
class QAction;

class CToolBar : public QToolBar {
    Q_OBJECT

public:
    static constexpr int kSeparator = 0;

    explicit CToolBar(QWidget* parent = nullptr);
    ~CToolBar() override;

    // Makes the buttons of the ids in order (kSeparator makes a separator)
    // and names the bar after its id in the saved bar state. False for an
    // empty list or a negative id.
    bool LoadToolBar(const std::vector<int>& ids, int barId);
    // Gives the buttons (not the separators) their pictures in order from
    // the strips, each imageWidth wide; pixels of the mask colour are
    // see-through. A strip too short for every button leaves the rest
    // without a picture. False when the normal strip is null.
    bool SetBitmaps(const QImage& normal, const QImage& disabled, QColor mask, int imageWidth);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // The item of the command, -1 when none.
    int CommandToIndex(int id) const;
    // The id of the item (kSeparator for a separator), -1 outside the bar.
    int GetItemID(int index) const;
    QAction* GetItemAction(int index) const;
    QAction* GetButton(int id) const;
    // Where the item lies in the bar; empty while it is hidden.
    QRect GetItemRect(int index) const;

    // Checks the button (it becomes a check button); hides or shows it.
    void SetButtonCheck(int id, bool checked);
    bool IsButtonChecked(int id) const;
    void HideButton(int id, bool hide);
    bool IsButtonHidden(int id) const;

    // Puts the widget in the place of the separator at index (it stays
    // that item, with the widget's width). False when the item is not a
    // separator.
    bool SetSeparatorWidget(int index, QWidget* widget);

    // Every button gives its command through the binder.
    void BindCommands(CCommandBinder& binder);

    int GetBarId() const { return m_nBarId; }

private:
    struct Item {
        int id = 0;
        QAction* action = nullptr;
    };
    std::vector<Item> m_items;
    int m_nBarId = 0;
};
