// The state one command's update handler sets: whether the menu item,
// button or key of the command is enabled, its check state, its text and
// its tip (what the item says when the pointer rests on it: why a command
// is disabled and how to enable it).
//
// The router (CCommandRouter) hands one of these to the update handler of
// the command's first target; the handler calls Enable, SetCheck, SetText
// or SetTip.
// This base keeps what was asked, so headless code and tests read the state
// back; a widget layer derives one that also applies it to its action or
// button (CActionCmdUI). A handler that calls nothing leaves the item as it
// was.
#pragma once

#include <string>

class CCmdUI {
public:
    explicit CCmdUI(int id = 0) : m_nID(id) {}
    virtual ~CCmdUI();

    // Check states.
    static constexpr int Unchecked = 0;
    static constexpr int Checked = 1;
    static constexpr int Indeterminate = 2;

    virtual void Enable(bool on = true);
    virtual void SetCheck(int check = Checked);
    virtual void SetText(const std::string& text);
    // Shown as the item's tool tip; an empty one gives a menu item back its
    // own (its text) and leaves a button none.
    virtual void SetTip(const std::string& tip);

    int GetID() const { return m_nID; }
    bool IsEnabled() const { return m_bEnabled; }
    int GetCheck() const { return m_nCheck; }
    const std::string& GetText() const { return m_strText; }
    const std::string& GetTip() const { return m_strTip; }
    // Whether an update handler set each of the three.
    bool EnableChanged() const { return m_bEnableChanged; }
    bool CheckChanged() const { return m_bCheckChanged; }
    bool TextChanged() const { return m_bTextChanged; }
    bool TipChanged() const { return m_bTipChanged; }

    // Set by the router: some target answered the update.
    bool m_bHandled = false;

private:
    int m_nID;
    bool m_bEnabled = true;
    int m_nCheck = Unchecked;
    std::string m_strText;
    std::string m_strTip;
    bool m_bEnableChanged = false;
    bool m_bCheckChanged = false;
    bool m_bTextChanged = false;
    bool m_bTipChanged = false;
};
