#pragma once

#include "database/databaseenumerations.h"
#include "database/dbdevice.h"
#include "database/dbuseraccount.h"
#include "database/ecgfullsearchcriteria.h"

#include <QDialog>
#include <QList>

class QButtonGroup;
class QDateEdit;

namespace Ui {
class DBExtendedSearchDialog;
}

// Composes a whole database search: patient names, birth date and policy,
// the received period, the author and the device, cable type, lead system and
// three yes/no/any features. It starts no search itself: whoever runs it reads
// searchCriteria() once it was accepted.
//
// The three date editors are optional criteria: a disabled editor sets none.
// They start disabled; a press on a disabled one switches it on (the press
// does nothing else), "Сброс параметров" switches them off again. The received
// period runs from the start date at 00:00 to the end date at 23:59:59, so the
// end day counts whole. The dates read in the short form of the interface
// language with the whole year.
class DBExtendedSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DBExtendedSearchDialog(QWidget* parent = nullptr);
    ~DBExtendedSearchDialog() override;

    ECGFullSearchCriteria searchCriteria() const;

    // 0 no, 1 yes, 2 any (also with no button checked).
    TristateType getTristate(QButtonGroup* group) const;
    void setTristate(QButtonGroup* group, TristateType value);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void setAvailableUsers(const QList<DBUserAccount>& users);
    void setAvailableDevices(const QList<DBDevice>& devices);
    // Shows the criteria; a birth date and each valid end of the received
    // period switch their editor on, so accepting unchanged repeats them.
    void setSearchCriteria(const ECGFullSearchCriteria& ecgSearchCriteria);
    void onSearch();
    void onReset();

protected:
    void changeEvent(QEvent* event) override;

private:
    QList<QDateEdit*> dateEditors() const;
    void showWholeYears();

    Ui::DBExtendedSearchDialog* ui;
    QButtonGroup* rheoGroup = nullptr;
    QButtonGroup* pacemakerGroup = nullptr;
    QButtonGroup* breaksGroup = nullptr;
};
