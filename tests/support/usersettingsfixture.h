/*
 * Gives a test a real UserSettingsManager working below a fresh temporary directory. SetUp swaps
 * the path root first and then builds the manager over an account object that the test drives
 * through announce. writeFile and readFile go straight to the settings file on disk, so a test can
 * prepare what the manager reads or check what it wrote.
 */
#pragma once

#include "settings/environmentsettingssource.h"
#include "settings/usersettingsmanager.h"
#include "settings/vieweraccountmanager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// An account manager whose current account a test chooses.
class TestAccounts : public ViewerAccountManager
{
public:
    ViewerUserAccount currentAccount() const override { return account; }
    void announce(const ViewerUserAccount& next)
    {
        // Stored before the signal goes out, so that a slot asking currentAccount() already gets
        // the new account.
        account = next;
        emit accountChanged(account);
    }

    ViewerUserAccount account;
};

// Every settings path below a temporary directory, and a user settings
// manager of the test's own over its own account manager. Link ecg_settings.
class UserSettingsFixture : public ::testing::Test
{
protected:
    static QString defaultAccountDirName()
    {
        return QStringLiteral("e2f44246-110e-4702-860d-73ead7c71eb4");
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root.reset(new EnvironmentSettingsSource::ScopedPathRoot(m_dir.path()));
        m_manager.reset(new UserSettingsManager(&m_accounts));
    }

    QString accountDir() const
    {
        return m_dir.path() + QStringLiteral("/accounts/") + defaultAccountDirName();
    }
    QString filePath() const { return accountDir() + QStringLiteral("/usersettings.json"); }

    void writeFile(const QByteArray& text)
    {
        QDir().mkpath(accountDir());
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QJsonObject readFile() const
    {
        QFile file(filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Text that is not a JSON object comes back as an empty object, without a failure here.
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Destruction runs in reverse order: the manager goes before the account object it points to,
    // then the path root, and the directory last.
    QTemporaryDir m_dir;
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> m_root;
    TestAccounts m_accounts;
    std::unique_ptr<UserSettingsManager> m_manager;
};
