#pragma once
// Small dialogs for window tests: message boxes answer from a queue (Yes by
// default for questions, OK otherwise), the one-line input answers from a
// queue of texts (an empty optional is Cancel), progress windows are
// recorded. Every call is kept for the test to look at.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs.h"

class FakeDialogs : public IDialogs {
public:
    struct Message {
        std::string text, caption;
        int kind;
    };
    struct Progress {
        std::string caption;
        int maximum = 0;
        int position = 0;
        bool open = true;
    };

    std::deque<int> answers;                         // results of the next message boxes
    std::deque<std::optional<std::string>> inputs;   // the next one-line inputs
    std::vector<Message> messages;
    std::vector<TInputOneString> requests;
    std::vector<Progress> progresses;

    int ShowMessageDlg(const std::string& text, const std::string& caption, int kind) override {
        messages.push_back({text, caption, kind});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return kind == kMsgQuestion ? kMrYes : kMrOk;
    }

    bool InputOneString(TInputOneString& request) override {
        requests.push_back(request);
        if (inputs.empty()) return false;
        std::optional<std::string> answer = inputs.front();
        inputs.pop_front();
        if (!answer) return false;
        request.Text = *answer;
        return true;
    }

    std::unique_ptr<IProgress> ShowProgress(const std::string& caption, int maximum) override {
        progresses.push_back({caption, maximum, 0, true});
        return std::make_unique<Handle>(*this, progresses.size() - 1);
    }

private:
    class Handle : public IProgress {
    public:
        Handle(FakeDialogs& owner, size_t index) : owner_(owner), index_(index) {}
        ~Handle() override { owner_.progresses[index_].open = false; }
        void SetMaximum(int maximum) override { owner_.progresses[index_].maximum = maximum; }
        void SetPosition(int position) override { owner_.progresses[index_].position = position; }

    private:
        FakeDialogs& owner_;
        size_t index_;
    };
};
