#pragma once

#include "ui/prompter.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

namespace zolb::test {

// Answers questions and input boxes from a script and records every message shown.
class ScriptedPrompter final : public ui::Prompter
{
public:
    enum class Kind { Message, Question, Input };
    struct Shown {
        Kind kind;
        QString text;
        ui::MessageIcon icon;
        QString title;
    };

    void message(QWidget *parent, const QString &text, ui::MessageIcon icon = ui::MessageIcon::None,
                 const QString &title = QString()) override;
    bool question(QWidget *parent, const QString &text, ui::MessageIcon icon = ui::MessageIcon::None,
                  const QString &title = QString()) override;
    std::optional<QString> input(QWidget *parent, const QString &prompt, const QString &title) override;

    void answerYes() { m_answers.enqueue(true); }
    void answerNo() { m_answers.enqueue(false); }
    void answerInput(const QString &text) { m_inputs.enqueue(text); }
    void cancelInput() { m_inputs.enqueue(std::nullopt); }
    // Runs while a message is shown, as if the operator acted before pressing OK.
    void onNextMessage(std::function<void()> action) { m_onMessage.enqueue(std::move(action)); }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    int count() const { return int(m_shown.size()); }
    // Questions that found no scripted answer (answered No) and inputs without one (cancelled).
    int unanswered() const { return m_unanswered; }
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QQueue<bool> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<std::function<void()>> m_onMessage;
    int m_unanswered = 0;
};

} // namespace zolb::test
