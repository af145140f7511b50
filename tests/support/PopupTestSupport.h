// Checks that a version-2 window's context help is complete: every help
// number that a drop of the "?" (or F1) can show on the window, its
// background or any of its controls has its pop-up text in the shipped
// file HELP/NVHLP1.TXT.
#pragma once

#include "CForm.h"
#include "CHelpService.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

// Loads the shipped pop-up texts and checks the form; returns the numbers
// the form can show (its own first among them).
inline std::set<int> ExpectEveryHelpNumberHasItsText(const CForm& form, const std::string& popupFile)
{
    CHelpService& help = CHelpService::Instance();
    EXPECT_TRUE(help.LoadPopups(popupFile)) << popupFile;
    std::set<int> numbers;
    EXPECT_GT(form.HelpNumber(), 0) << form.Name() << " has no help number of its own";
    if (form.HelpNumber() > 0) numbers.insert(form.HelpNumber());
    EXPECT_TRUE(help.HasPopup(form.HelpNumber())) << form.Name() << " " << form.HelpNumber();
    for (QWidget* c : form.Controls()) {
        const std::optional<int> n = CForm::HelpNumberFor(c);
        if (!n) continue;
        numbers.insert(*n);
        EXPECT_TRUE(help.HasPopup(*n)) << form.Name() << ": " << c->objectName().toStdString() << " shows " << *n
                                       << ", which has no text";
        EXPECT_FALSE(help.PopupText(*n).trimmed().isEmpty()) << *n;
    }
    return numbers;
}
