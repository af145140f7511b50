#include "CSSOption.h"

#include <QButtonGroup>

CSSOption::CSSOption(QWidget* parent) : QRadioButton(parent)
{
    // The buttons of one container form a group, and only those directly in
    // it: Qt's own grouping by parent would also take in the buttons of
    // containers nested inside (a frame of options on a panel of options).
    // A group of the program's own, set later, takes the button over.
    if (parent) {
        static const QString kGroup = QStringLiteral("nvOptionGroup");
        auto* group = parent->findChild<QButtonGroup*>(kGroup, Qt::FindDirectChildrenOnly);
        if (!group) {
            group = new QButtonGroup(parent);
            group->setObjectName(kGroup);
        }
        group->addButton(this);
    }
    // A press on the chosen button changes nothing and raises nothing.
    connect(this, &QAbstractButton::pressed, this, [this] { m_wasChecked = isChecked(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_wasChecked && isChecked()) emit Click(Value(), true);
    });
}

void CSSOption::SetValue(short value)
{
    const bool on = value != 0;
    if (on == isChecked()) return;
    if (on) {
        setChecked(true);
    } else {
        // An exclusive button cannot be cleared directly.
        if (QButtonGroup* g = group(); g && g->exclusive()) {
            g->setExclusive(false);
            setChecked(false);
            g->setExclusive(true);
        } else {
            const bool exclusive = autoExclusive();
            setAutoExclusive(false);
            setChecked(false);
            setAutoExclusive(exclusive);
        }
    }
    emit Click(Value(), false);
}

void CSSOption::SetAlignment(int alignment)
{
    setLayoutDirection(alignment == 1 ? Qt::RightToLeft : Qt::LeftToRight);
}

void CSSOption::SetForeColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void CSSOption::SetBackColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
    setBackgroundRole(QPalette::Window);   // buttons fill with the button colour otherwise
    setAutoFillBackground(true);
}
