#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace zolb::ui {

enum class MessageIcon { None, Information, Warning, Critical };

// Title of messages that have none of their own.
inline const QString kDefaultTitle = QStringLiteral("ZOLB");

// Every message box, Yes/No question and input box passes through here, so tests can answer them.
class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual void message(QWidget *parent, const QString &text, MessageIcon icon = MessageIcon::None,
                         const QString &title = QString()) = 0;
    // Yes and No buttons; true for Yes.
    virtual bool question(QWidget *parent, const QString &text, MessageIcon icon = MessageIcon::None,
                          const QString &title = QString()) = 0;
    // An input box; nothing when cancelled.
    virtual std::optional<QString> input(QWidget *parent, const QString &prompt, const QString &title) = 0;
    // An input box whose text is masked as it is typed (a password); nothing when cancelled.
    virtual std::optional<QString> secret(QWidget *parent, const QString &prompt, const QString &title)
    {
        return input(parent, prompt, title);
    }
    // The name of a file to write, offered as suggested; nothing when cancelled. Answered like an input box
    // where there is no file dialog.
    virtual std::optional<QString> saveFileName(QWidget *parent, const QString &title, const QString &suggested,
                                                const QString &filter)
    {
        Q_UNUSED(suggested)
        Q_UNUSED(filter)
        return input(parent, title, title);
    }
};

class MessageBoxPrompter final : public Prompter
{
public:
    void message(QWidget *parent, const QString &text, MessageIcon icon = MessageIcon::None,
                 const QString &title = QString()) override;
    bool question(QWidget *parent, const QString &text, MessageIcon icon = MessageIcon::None,
                  const QString &title = QString()) override;
    std::optional<QString> input(QWidget *parent, const QString &prompt, const QString &title) override;
    std::optional<QString> secret(QWidget *parent, const QString &prompt, const QString &title) override;
    std::optional<QString> saveFileName(QWidget *parent, const QString &title, const QString &suggested,
                                        const QString &filter) override;
};

} // namespace zolb::ui
