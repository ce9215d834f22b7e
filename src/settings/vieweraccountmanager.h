#pragma once

#include "settings/vieweruseraccount.h"

#include <QObject>

// Holds the signed-in account and announces it. The workstation has only the
// built-in local account: LogOut() returns to it and announces it (the
// program calls it once at start-up, which loads that account's settings).
// Used from the GUI thread only.
class ViewerAccountManager : public QObject
{
    Q_OBJECT
public:
    // Tests create their own managers; the program uses instance().
    explicit ViewerAccountManager(QObject* parent = nullptr);

    // The process-wide manager, created on the first call without a parent
    // and never destroyed.
    static ViewerAccountManager* instance();

    virtual ViewerUserAccount currentAccount() const;
    // Accounts cannot be added or removed: both answer false.
    virtual bool addAccount(const ViewerUserAccount& account);
    virtual bool removeAccount(const ViewerUserAccount& account);
    // Makes the built-in account current and announces it, also when it
    // already was the current one.
    virtual void LogOut();

signals:
    void accountChanged(ViewerUserAccount account);

private:
    ViewerUserAccount m_currentAccount;
};
