/*
 * Each setter stores its value and raises a changed flag, even when the value stays the same.
 */
#include "CCmdUI.h"

CCmdUI::~CCmdUI() = default;

void CCmdUI::Enable(bool on)
{
    m_bEnabled = on;
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int check)
{
    // Any other number, such as 5 or -1, becomes Unchecked.
    m_nCheck = (check == Checked || check == Indeterminate) ? check : Unchecked;
    m_bCheckChanged = true;
}

void CCmdUI::SetText(const std::string& text)
{
    m_strText = text;
    m_bTextChanged = true;
}

void CCmdUI::SetTip(const std::string& tip)
{
    m_strTip = tip;
    m_bTipChanged = true;
}
