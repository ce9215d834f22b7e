/*
 * Runs a password form whose OK button goes through the accept() override, which either closes the
 * dialog or calls a replaceable warning prompt.
 */
#include "dialogs/passwordchangedialog.h"

#include "ui_passwordchangedialog.h"

#include <QEvent>
#include <QMessageBox>

PasswordChangeDialog::PasswordChangeDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::PasswordChangeDialog)
    , m_warn([](QWidget* owner, const QString& title, const QString& text) {
        QMessageBox::warning(owner, title, text, QMessageBox::Ok);
    })
{
    ui->setupUi(this);
    // Has to follow setupUi(), which gives the dialog the form's size; earlier, the default size
    // would be frozen.
    setFixedSize(size());
    setWindowTitle(tr("Изменение пароля пользователя"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &PasswordChangeDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &PasswordChangeDialog::reject);
}

PasswordChangeDialog::~PasswordChangeDialog()
{
    delete ui;
}

void PasswordChangeDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // Set again after retranslateUi(), which can restore the title stored in the form.
        setWindowTitle(tr("Изменение пароля пользователя"));
    }
    QDialog::changeEvent(event);
}

void PasswordChangeDialog::setWarningPrompt(WarningPrompt prompt)
{
    m_warn = std::move(prompt);
}

QString PasswordChangeDialog::getNewPassword() const
{
    return QString();
}

void PasswordChangeDialog::accept()
{
    // Only whether the field is empty is looked at; the text is not copied.
    if (ui->oldPasswrdLineEdit->text().isEmpty()) {
        // Calling an empty std::function throws, so an empty prompt means no message; the dialog
        // stays open either way.
        if (m_warn)
            m_warn(this, tr("Ошибка"), tr("Неправильный пароль"));
        return;
    }
    QDialog::accept();
}
