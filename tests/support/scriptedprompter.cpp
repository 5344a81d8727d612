/*
 * Each call first records what would have been shown, then answers from the queue the test filled;
 * with the queue empty a question answers No and an input is cancelled, and both count as
 * unanswered.
 */
#include "support/scriptedprompter.h"

namespace zolb::test {

void ScriptedPrompter::message(QWidget *, const QString &text, ui::MessageIcon icon, const QString &title)
{
    m_shown.append({ Kind::Message, text, icon, title });
    // One queued action runs per message, in order; later messages are only recorded.
    if (!m_onMessage.isEmpty())
        m_onMessage.dequeue()();
}

bool ScriptedPrompter::question(QWidget *, const QString &text, ui::MessageIcon icon, const QString &title)
{
    m_shown.append({ Kind::Question, text, icon, title });
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return false;
    }
    // Queued answers are used in the order they were scripted.
    return m_answers.dequeue();
}

std::optional<QString> ScriptedPrompter::input(QWidget *, const QString &prompt, const QString &title)
{
    m_shown.append({ Kind::Input, prompt, ui::MessageIcon::None, title });
    if (m_inputs.isEmpty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    return m_inputs.dequeue();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList all;
    for (const Shown &s : m_shown)
        all << s.text;
    return all;
}

} // namespace zolb::test
