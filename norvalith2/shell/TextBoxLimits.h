// What the text boxes of several lines that take typing hold, for what
// their text is used for, and the words a box says when a paste or a drop
// brings more (CTextFieldLimit, CPlainTextEdit.h).
#pragma once

#include "CPlainTextEdit.h"

namespace Nv2TextLimits {
// The report's comments (frmReport.txtUser): they print under the report
// as the box wraps them; a printed page of text, 50 lines of 80
// characters.
constexpr int kReportComments = 4000;
// A plaque's caption (frmCaption.txtCaption): it is drawn over the
// plaque's view, 14,000 x 9,400 twips, at 6 points at the smallest, where
// the view shows about 68 lines of 240 characters.
constexpr int kCaption = 16000;
}  // namespace Nv2TextLimits

// A box's limit of maxChars characters, a line break counting
// lineBreakChars, with the program's words for what was left out.
CTextFieldLimit Nv2TextBoxLimit(int maxChars, int lineBreakChars = 1);
