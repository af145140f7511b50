/*
 * Adds a -1 or 0 value to a check box and reports its changes with their origin.
 */
#include "CSSCheck.h"

CSSCheck::CSSCheck(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] { emit Click(Value(), true); });
}

void CSSCheck::SetValue(short value)
{
    const bool on = value != 0;
    // Any non-zero value means checked, so setting 1 on a checked box changes nothing and raises
    // no Click.
    if (on == isChecked()) return;
    setChecked(on);
    // setChecked does not raise clicked, so the constructor's connection stays silent and Click is
    // sent here.
    emit Click(Value(), false);
}

void CSSCheck::SetAlignment(int alignment)
{
    setLayoutDirection(alignment == 1 ? Qt::RightToLeft : Qt::LeftToRight);
}

void CSSCheck::SetForeColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void CSSCheck::SetBackColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
    setBackgroundRole(QPalette::Window);   // buttons fill with the button colour otherwise
    setAutoFillBackground(true);
}
