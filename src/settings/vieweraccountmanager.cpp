/*
 * Holds one account by value; LogOut() replaces it with a default-constructed one and signals the
 * change.
 */
#include "settings/vieweraccountmanager.h"

ViewerAccountManager::ViewerAccountManager(QObject* parent)
    : QObject(parent)
{
    // Queued connections need the type registered to copy the signal's argument.
    qRegisterMetaType<ViewerUserAccount>("ViewerUserAccount");
}

ViewerAccountManager* ViewerAccountManager::instance()
{
    static ViewerAccountManager* const manager = new ViewerAccountManager();
    return manager;
}

ViewerUserAccount ViewerAccountManager::currentAccount() const
{
    return m_currentAccount;
}

bool ViewerAccountManager::addAccount(const ViewerUserAccount& account)
{
    Q_UNUSED(account)
    return false;
}

bool ViewerAccountManager::removeAccount(const ViewerUserAccount& account)
{
    Q_UNUSED(account)
    return false;
}

void ViewerAccountManager::LogOut()
{
    m_currentAccount = ViewerUserAccount();
    // Emitted after the assignment, so slots calling currentAccount() get the new account.
    emit accountChanged(m_currentAccount);
}
