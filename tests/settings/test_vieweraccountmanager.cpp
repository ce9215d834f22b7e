/*
 * Pins the account manager to one built-in account: a new manager holds it, logging out announces
 * it again, and adding or removing accounts is refused without a signal. The tests share one
 * helper that checks an account field by field, whether it comes from the manager or from a
 * signal's argument.
 */
#include "settings/vieweraccountmanager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

void expectDefaultAccount(const ViewerUserAccount& account)
{
    EXPECT_EQ(account.accountName(), QStringLiteral("Неизвестный"));
    EXPECT_TRUE(account.storageLocation().isEmpty());
    EXPECT_EQ(account.accountIdent(), QUuid(QStringLiteral("e2f44246-110e-4702-860d-73ead7c71eb4")));
    // A malformed literal would parse to a null QUuid, so the comparison above could pass with two
    // nulls; the text form rules that out.
    EXPECT_EQ(account.accountIdent().toString(QUuid::WithoutBraces),
              QStringLiteral("e2f44246-110e-4702-860d-73ead7c71eb4"));
    EXPECT_FALSE(account.isValid());
}

TEST(ViewerAccountManager, FreshManagerHoldsTheBuiltInAccount)
{
    const ViewerAccountManager manager;
    expectDefaultAccount(manager.currentAccount());
    expectDefaultAccount(ViewerUserAccount());
}

TEST(ViewerAccountManager, EveryLogOutAnnouncesTheBuiltInAccount)
{
    ViewerAccountManager manager;
    QSignalSpy spy(&manager, &ViewerAccountManager::accountChanged);
    manager.LogOut();
    manager.LogOut();
    // The second call must signal too, although the account stays the same.
    ASSERT_EQ(spy.count(), 2);
    for (const QList<QVariant>& arguments : spy)
        expectDefaultAccount(arguments.at(0).value<ViewerUserAccount>());
    expectDefaultAccount(manager.currentAccount());
}

TEST(ViewerAccountManager, AccountsCannotBeAddedOrRemoved)
{
    ViewerAccountManager manager;
    QSignalSpy spy(&manager, &ViewerAccountManager::accountChanged);
    const ViewerUserAccount other(QStringLiteral("Врач"), QStringLiteral("/data/doctor"),
                                  QUuid::createUuid(), true);
    EXPECT_FALSE(manager.addAccount(other));
    EXPECT_FALSE(manager.removeAccount(other));
    // Even the account in use is refused.
    EXPECT_FALSE(manager.removeAccount(manager.currentAccount()));
    expectDefaultAccount(manager.currentAccount());
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
