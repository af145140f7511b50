/*
 * Builds the limit a text box applies, writing maxChars into the words for what was left out.
 */
#include "TextBoxLimits.h"

#include "Nv2Strings.h"

#include <string>

CTextFieldLimit Nv2TextBoxLimit(int maxChars, int lineBreakChars)
{
    using namespace Nv2Ids;
    return {maxChars, lineBreakChars,
            Nv2Text(TextLeftOutText1) + std::to_string(maxChars) + Nv2Text(TextLeftOutText2),
            Nv2Text(TextLeftOutTitle)};
}
