#pragma once
// The message boxes a test makes the program show, answered in place of a box on screen: each
// request is kept in `asked` and answered with `answer` (1 OK or Oui, 0 Non). The default comes
// back when it goes out of scope.

#include "framework/MessageBoxes.h"

#include <vector>

struct AnsweredBoxes {
    std::vector<MessageBoxRequest> asked;
    short answer = 0;

    AnsweredBoxes()
    {
        set_message_box_responder([this](const MessageBoxRequest& r) {
            asked.push_back(r);
            return answer;
        });
    }
    ~AnsweredBoxes() { set_message_box_responder({}); }
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;
};
