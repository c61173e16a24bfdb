/*
 * Stands in for platform::Dialogs in tests: every dialog call appends a Shown entry, and each
 * answering dialog returns the next queued answer of its kind, or cancel or No once its queue is
 * empty. openFolder only records the folder and adds no Shown entry. Tests fill the queues before
 * acting and inspect shown, messages() and openedFolders afterwards.
 */
#pragma once

#include <deque>
#include <utility>
#include <functional>
#include <vector>

#include "platform/dialogs.h"

namespace corvane::testing {

// Answers the window's dialogs from queues filled by the test, and records what was shown.
class FakeDialogs : public platform::Dialogs {
public:
    // One entry per dialog call, in call order; fields a kind does not use stay empty.
    struct Shown {
        QString kind;  // "message", "question", "input", "files", "folder", "open"
        QString text;
        QString title;
        platform::MessageIcon icon = platform::MessageIcon::None;
        QString extra;  // default text, filter, initial folder, or a message's details
    };
    std::vector<Shown> shown;
    std::deque<bool> questionAnswers;                    // default: No
    std::deque<std::optional<QString>> inputAnswers;     // default: cancel
    std::deque<QStringList> fileAnswers;                 // default: cancel
    std::deque<QString> folderAnswers;                   // default: cancel
    std::vector<QString> openedFolders;
    // Runs after the message is recorded, so it already sees its entry in shown.
    std::function<void()> onMessage;                     // runs while a message box "shows"

    void message(QWidget*, const QString& text, const QString& title, platform::MessageIcon icon) override {
        shown.push_back({"message", text, title, icon, {}});
        if (onMessage) onMessage();
    }
    void messageWithDetails(QWidget*, const QString& text, const QString& details, const QString& title) override {
        shown.push_back({"message", text, title, platform::MessageIcon::None, details});
        if (onMessage) onMessage();
    }
    bool question(QWidget*, const QString& text, const QString& title) override {
        shown.push_back({"question", text, title, platform::MessageIcon::None, {}});
        // Consumes one queued answer per question, so two questions take the first two answers in
        // order.
        return take(questionAnswers, false);
    }
    std::optional<QString> inputBox(QWidget*, const QString& prompt, const QString& title,
                                    const QString& defaultText) override {
        shown.push_back({"input", prompt, title, platform::MessageIcon::None, defaultText});
        return take(inputAnswers, std::optional<QString>());
    }
    QStringList openFiles(QWidget*, const QString& title, const QString& filter) override {
        shown.push_back({"files", {}, title, platform::MessageIcon::None, filter});
        return take(fileAnswers, QStringList());
    }
    QString browseForFolder(QWidget*, const QString& title, const QString& initialFolder) override {
        shown.push_back({"folder", {}, title, platform::MessageIcon::None, initialFolder});
        return take(folderAnswers, QString());
    }
    void openFolder(const QString& folder) override { openedFolders.push_back(folder); }

    // Texts of both plain and detailed messages, in the order shown.
    std::vector<QString> messages() const {
        std::vector<QString> texts;
        for (const auto& s : shown)
            if (s.kind == "message") texts.push_back(s.text);
        return texts;
    }

private:
    // Moves out and removes the front answer if there is one; otherwise returns the fallback
    // unchanged.
    template <typename T>
    static T take(std::deque<T>& answers, T fallback) {
        if (!answers.empty()) {
            fallback = std::move(answers.front());
            answers.pop_front();
        }
        return fallback;
    }
};

}  // namespace corvane::testing
