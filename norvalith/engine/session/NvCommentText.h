// The engraver's comments of a session: Windows-1252 text in lines, shown
// in the comments dialog and printed on the session's report. One rule
// says what a comment holds, whichever way it comes in: typed or pasted in
// the comments dialog, or read from a session file; the session file's
// writer keeps to it too, so what the program saves it opens again.
#pragma once

#include <string>
#include <string_view>

// What a comment keeps of a text: its characters, tabs and line breaks.
// CR and LF stay as they are ("\r\n" is the session's line break; a lone
// CR or LF, which older files hold, is one too). A vertical tab or a form
// feed, the line and page breaks of text copied from a word processor,
// becomes a line break ("\r\n"). Every other control character (NUL, ESC,
// DEL and the rest below the blank) is no text: the edit and the printed
// report show nothing for it, so it is left out.
std::string NvCommentText(std::string_view text);
