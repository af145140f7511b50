// Scripted answers for the message boxes of the windows (NvMessageBox), for
// tests and demos: while the script lives, every message box takes the next
// queued answer and is recorded with its text, caption and type. A box with
// no answer queued gets the answer of its default button and is counted as
// unexpected, so a test sees a question it did not plan for.
#pragma once

#include "NvMessageBox.h"

#include <deque>
#include <string>
#include <vector>

class CMsgBoxScript {
public:
    struct Call {
        std::string text;
        std::string caption;
        unsigned type = 0;
        int answer = 0;
        bool expected = true;
    };

    explicit CMsgBoxScript(std::initializer_list<int> answers = {});
    ~CMsgBoxScript();
    CMsgBoxScript(const CMsgBoxScript&) = delete;
    CMsgBoxScript& operator=(const CMsgBoxScript&) = delete;

    void Answer(int answer) { m_answers.push_back(answer); }
    const std::vector<Call>& Calls() const { return m_calls; }
    int Unexpected() const;
    std::size_t Pending() const { return m_answers.size(); }

private:
    std::deque<int> m_answers;
    std::vector<Call> m_calls;
    NvMessageBoxHandler m_previous;
};
