// Answers every message box with a scripted button and records what was asked.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/ScriptedAnswers.h"

class RecordedBoxes {
public:
    // Boxes are answered with `answers` in turn, then with `fallback`.
    explicit RecordedBoxes(int fallback = IDOK) : m_fallback(fallback) {
        SetMessageBoxAnswerer([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request);
            if (m_answers.empty()) {
                return m_fallback;
            }
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    // A box after the recording ends is a fault of the test, never a real window to wait on.
    ~RecordedBoxes() {
        SetMessageBoxAnswerer([](const MessageBoxRequest& request) {
            ADD_FAILURE() << "message box after the test's boxes were checked: " << request.text;
            return IDCANCEL;
        });
    }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    void Answer(int button) { m_answers.push_back(button); }
    const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        texts.reserve(m_boxes.size());
        for (const MessageBoxRequest& box : m_boxes) {
            texts.push_back(box.text);
        }
        return texts;
    }
    void Clear() { m_boxes.clear(); }

private:
    int m_fallback;
    std::deque<int> m_answers;
    std::vector<MessageBoxRequest> m_boxes;
};
