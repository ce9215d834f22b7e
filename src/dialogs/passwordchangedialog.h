#pragma once

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class PasswordChangeDialog;
}

// Asks for the old password, a new one and its confirmation. The program
// keeps no account password: the typed texts stay in the fields while the
// dialog is open and are never stored, compared, copied or logged. OK with an
// empty old password warns and keeps the dialog open; otherwise the only
// outcome is accepted or rejected.
class PasswordChangeDialog : public QDialog
{
    Q_OBJECT

public:
    // Shows a warning with one OK button over `parent`; a message box run
    // modally unless a test replaces it.
    using WarningPrompt
        = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

    explicit PasswordChangeDialog(QWidget* parent = nullptr);
    ~PasswordChangeDialog() override;

    void setWarningPrompt(WarningPrompt prompt);

    // Always empty: no new password is taken out of the dialog.
    QString getNewPassword() const;

public slots:
    void accept() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui::PasswordChangeDialog* ui;
    WarningPrompt m_warn;
};
