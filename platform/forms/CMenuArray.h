// An array of menu items under one menu, grown and shrunk at run time (the
// recent-file lists). Element 0 is the item laid out at design (often a
// separator); Load(i) adds item i after the highest lower element, Unload(i)
// removes it. Click carries the element's index.
#pragma once

#include <QObject>
#include <QPointer>

#include <map>
#include <vector>

class QAction;
class QMenu;

class CMenuArray : public QObject {
    Q_OBJECT
public:
    CMenuArray(QMenu* menu, QAction* element0, QObject* parent = nullptr);

    QAction* Load(int index, const QString& caption = QString());
    void Unload(int index);
    QAction* Item(int index) const;
    std::vector<int> Indexes() const;
    int Count() const { return static_cast<int>(m_items.size()); }

signals:
    void Click(int index);

private:
    QPointer<QMenu> m_menu;
    std::map<int, QPointer<QAction>> m_items;
};
