// An edit box that filters typed characters by character class (see
// CMaskEditFilter). It filters keystrokes only: text set by the program or
// pasted through the box's context menu is not checked. With a mask set,
// shortcuts that arrive as control characters (copy, paste) do nothing.
#pragma once

#include "CMaskEditFilter.h"

#include <QLineEdit>

#include <cstdint>
#include <string>

class CMaskEdit : public QLineEdit {
    Q_OBJECT

public:
    // Texts are UTF-8; spare is kept and not used; maxLength -1 = no limit.
    CMaskEdit(std::uint32_t mask = 0, const std::string& allowed = std::string(),
              const std::string& excluded = std::string(), int spare = -1, int maxLength = -1,
              QWidget* parent = nullptr);

    void SetMask(std::uint32_t mask) { m_filter.m_nMask = mask; }
    std::uint32_t GetMask() const { return m_filter.m_nMask; }
    const CMaskEditFilter& Filter() const { return m_filter; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_nSpare;
    CMaskEditFilter m_filter;
};
