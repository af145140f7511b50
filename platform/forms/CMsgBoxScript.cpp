/*
 * Installs a message box handler that takes answers from a queue and logs each call, until
 * destruction puts the previous handler back.
 */
#include "CMsgBoxScript.h"

CMsgBoxScript::CMsgBoxScript(std::initializer_list<int> answers) : m_answers(answers)
{
    m_previous = NvSetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned type) {
        Call call{text, caption, type, 0, !m_answers.empty()};
        if (call.expected) {
            call.answer = m_answers.front();
            m_answers.pop_front();
        } else {
            call.answer = NvMessageBoxDefaultAnswer(type);
        }
        m_calls.push_back(call);
        return call.answer;
    });
}

CMsgBoxScript::~CMsgBoxScript()
{
    // Nested scripts must end in reverse order, or an outer handler is restored too early.
    NvSetMessageBoxHandler(std::move(m_previous));
}

int CMsgBoxScript::Unexpected() const
{
    int n = 0;
    for (const Call& c : m_calls)
        if (!c.expected) ++n;
    return n;
}
