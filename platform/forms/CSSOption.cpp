#include "CSSOption.h"

CSSOption::CSSOption(QWidget* parent) : QRadioButton(parent)
{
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
        setAutoExclusive(false);
        setChecked(false);
        setAutoExclusive(true);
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
