// The password dialog checks only that an old password was typed, and no typed
// text ever leaves its fields: not into the log, not into any file.

#include "settingsdialogrig.h"

#include "dialogs/passwordchangedialog.h"
#include "support/guievents.h"
#include "support/logcapture.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>

namespace {

// Object names for findChild(), which must match the dialog's letter by letter, "Passwrd"
// included; field() returns null for a name that does not match.
const char* const Fields[] = { "oldPasswrdLineEdit", "newPasswordLineEdit", "newPasswordAgainLineEdit" };

// The arguments of one call to the warning prompt.
struct Warning {
    QWidget* parent;
    QString title;
    QString text;
};

// Tests the password dialog in two ways: alone, through showPasswordDialog(), and as the settings
// dialog of the rig opens it.
class PasswordChangeDialogTest : public SettingsDialogRig
{
protected:
    // A password dialog shown on its own, its warnings collected.
    PasswordChangeDialog* showPasswordDialog()
    {
        // A second call destroys the dialog of the first, so a pointer returned earlier must not
        // be used after it.
        m_password = std::make_unique<PasswordChangeDialog>();
        // Collecting the warnings in place of a message box keeps the test from waiting for
        // someone to close one.
        m_password->setWarningPrompt([this](QWidget* parent, const QString& title,
                                         const QString& text) {
            m_warnings.push_back({ parent, title, text });
        });
        m_password->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_password.get()));
        return m_password.get();
    }
    void TearDown() override
    {
        // The dialog goes first, while m_warnings, which its prompt writes to, still exists. Left
        // to the destructor, the order would be the reverse, as m_warnings is declared after
        // m_password.
        m_password.reset();
        SettingsDialogRig::TearDown();
    }

    static QLineEdit* field(QDialog* dialog, const char* name)
    {
        return dialog->findChild<QLineEdit*>(QLatin1String(name));
    }
    static void typeEverywhere(QDialog* dialog, const QString& text)
    {
        for (const char* name : Fields) {
            QLineEdit* edit = field(dialog, name);
            edit->setFocus();
            guievents::typeText(edit, text);
        }
    }
    static void press(QDialog* dialog, QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which), Qt::LeftButton);
    }

    std::unique_ptr<PasswordChangeDialog> m_password;
    std::vector<Warning> m_warnings;
};

TEST_F(PasswordChangeDialogTest, OkWithoutAnOldPasswordWarnsAndStaysOpen)
{
    PasswordChangeDialog* dialog = showPasswordDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Изменение пароля пользователя"));
    EXPECT_EQ(dialog->size(), QSize(320, 188));
    // Equal limits mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    for (const char* name : Fields)
        EXPECT_EQ(field(dialog, name)->echoMode(), QLineEdit::Password) << name;

    press(dialog, QDialogButtonBox::Ok);
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(m_warnings[0].parent, dialog);
    EXPECT_EQ(m_warnings[0].title, QStringLiteral("Ошибка"));
    EXPECT_EQ(m_warnings[0].text, QStringLiteral("Неправильный пароль"));
    EXPECT_TRUE(dialog->isVisible());

    // New passwords alone do not count.
    field(dialog, "newPasswordLineEdit")->setFocus();
    guievents::typeText(field(dialog, "newPasswordLineEdit"), QStringLiteral("abc"));
    press(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(m_warnings.size(), 2u);
    EXPECT_TRUE(dialog->isVisible());

    field(dialog, "oldPasswrdLineEdit")->setFocus();
    // One character is enough as the old password. The new ones are not compared either: "abc"
    // stands in the first field and nothing in the second, and OK still accepts.
    guievents::typeText(field(dialog, "oldPasswrdLineEdit"), QStringLiteral("x"));
    press(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(m_warnings.size(), 2u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Empty although "abc" was typed: the accepted dialog does not hand the typed text on.
    EXPECT_TRUE(dialog->getNewPassword().isEmpty());
}

TEST_F(PasswordChangeDialogTest, CancelAndEscapeCloseItRejected)
{
    for (const bool escape : { false, true }) {
        PasswordChangeDialog* dialog = showPasswordDialog();
        typeEverywhere(dialog, QStringLiteral("old"));
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            press(dialog, QDialogButtonBox::Cancel);
        EXPECT_FALSE(dialog->isVisible()) << escape;
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << escape;
    }
    // The fields were filled both times, and closing without OK asks for no check, so no warning
    // comes up.
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(PasswordChangeDialogTest, TypedPasswordsReachNoLogLineAndNoFile)
{
    // Mixes Latin and Cyrillic letters. The Latin part is also searched for alone below, as it
    // would still be found if the Cyrillic letters were written in another encoding or escaped.
    const QString secret = QStringLiteral("s3cr3t-Пароль");
    // Made before the settings dialog opens, so the lines logged while opening it and connecting
    // the device are searched too.
    LogCapture log;
    FakeCompoundDevice device;
    SettingsDialog* settings = open();
    connectDevice(device);
    QTest::mouseClick(settings->findChild<QPushButton*>("additionalDeviceSettingsButton"),
        Qt::LeftButton);

    QList<int> results;
    int run = 0;
    // The settings dialog calls this where it would otherwise run the password dialog modally, so
    // the whole exchange takes place inside the mouse click and its result goes back to the
    // settings dialog.
    settings->setModalRunner([&](QDialog* prompt) {
        prompt->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(prompt));
        typeEverywhere(prompt, secret);
        // In password mode displayText() holds the mask characters and not the typed text.
        EXPECT_EQ(field(prompt, "oldPasswrdLineEdit")->displayText().contains(secret), false);
        // run is 0 at the first prompt and 1 at the second, so the first ends with OK and the
        // second with Cancel.
        press(prompt, run++ == 0 ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        results << prompt->result();
        return prompt->result();
    });
    QPushButton* change = settings->findChild<QPushButton*>("userPasswordSettingButton");
    QTest::mouseClick(change, Qt::LeftButton);
    QTest::mouseClick(change, Qt::LeftButton);
    // Also shows that each click opened exactly one prompt.
    EXPECT_EQ(results, (QList<int> { QDialog::Accepted, QDialog::Rejected }));
    // A save after the password dialogs writes the settings file.
    QTest::mouseClick(
        settings->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Apply),
        Qt::LeftButton);
    // Work still waiting in the event queue could log or write, so it is done before the log and
    // the files are searched.
    deliverPostedEvents();

    EXPECT_FALSE(log.contains(secret));
    EXPECT_FALSE(log.contains(QStringLiteral("s3cr3t")));
    int files = 0;
    // Hidden files and subfolders are included, so a text written to a dot file or deeper down
    // would be found as well.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.filePath().toStdString();
        const QByteArray bytes = file.readAll();
        ++files;
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << it.filePath().toStdString();
        EXPECT_FALSE(bytes.contains("s3cr3t")) << it.filePath().toStdString();
    }
    // With no file at all the loop would pass without having checked anything.
    EXPECT_GE(files, 1);
}

} // namespace
