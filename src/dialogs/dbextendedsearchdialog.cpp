/*
 * Translates between the widgets of the search form and an ECGFullSearchCriteria, in both
 * directions. Nothing is stored besides the widgets: the enabled flag of a date editor, the item
 * data of a combo box and the checked id of a button group are the state that searchCriteria()
 * reads and setSearchCriteria() writes. The user and device lists have to be set before the
 * criteria, because filling a list selects its first entry again and would drop a choice already
 * shown.
 */
#include "dialogs/dbextendedsearchdialog.h"

#include "database/databasemetatypes.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgdbtablemodel.h"
#include "dialogs/comboboxvalue.h"
#include "ui_dbextendedsearchdialog.h"

#include <QButtonGroup>
#include <QEvent>
#include <QSignalBlocker>
#include <QUuid>

#include <iterator>

namespace {

// The last second of the day: "По:" takes its whole day.
const QTime kEndOfDay(23, 59, 59);

// Equal dates in both editors make a period of one day: 5 March twice runs from 5 March 00:00:00
// to 5 March 23:59:59.
QDateTime startOf(const QDateEdit* edit)
{
    return edit->isEnabled() ? QDateTime(edit->date(), QTime(0, 0)) : QDateTime();
}

QDateTime endOf(const QDateEdit* edit)
{
    return edit->isEnabled() ? QDateTime(edit->date(), kEndOfDay) : QDateTime();
}

// Shows a valid date and switches the editor on; an invalid one leaves it.
void showDate(QDateEdit* edit, const QDate& date)
{
    if (!date.isValid())
        return;
    edit->setDate(date);
    edit->setEnabled(true);
}

// The texts are only marked for translation here and go through tr() when they are shown, since a
// static table is filled before a translator can be installed. The row number is also the item's
// index in the combo box: changeEvent() relies on it, so items must be added in this order and
// nothing put between them.
const struct
{
    const char* text;
    ECGCableTypes value;
} kCables[] = {
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "Не указано"), ECGCableTypes::NotGiven },
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "10-проводной"), ECGCableTypes::TenWire },
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "5-проводной"), ECGCableTypes::FiveWire },
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "3-проводной"), ECGCableTypes::ThreeWire },
};

// Follows the same index rule as the cable table. The first row is the value that onReset()
// selects.
const struct
{
    const char* text;
    ECGLeadSystems value;
} kLeadSystems[] = {
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "Не указано"), ECGLeadSystems::Unknown },
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "Стандартная"), ECGLeadSystems::Standard },
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "По Кабрера"), ECGLeadSystems::Cabrera },
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "По Нэбу"), ECGLeadSystems::Nab },
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "По Франку"), ECGLeadSystems::Frank },
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "По Слопаку"), ECGLeadSystems::Slopak },
    { QT_TRANSLATE_NOOP("DBExtendedSearchDialog", "Пользовательская"), ECGLeadSystems::Custom },
};

} // namespace

DBExtendedSearchDialog::DBExtendedSearchDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DBExtendedSearchDialog)
{
    registerDatabaseMetaTypes();
    ui->setupUi(this);

    // A group of its own for each feature keeps the three choices independent: checking a button
    // unchecks only the others of its group. The dialog owns the groups as their parent.
    rheoGroup = new QButtonGroup(this);
    pacemakerGroup = new QButtonGroup(this);
    breaksGroup = new QButtonGroup(this);
    const struct
    {
        QButtonGroup* group;
        QRadioButton* no;
        QRadioButton* yes;
        QRadioButton* any;
    } groups[] = {
        { rheoGroup, ui->rdbRheoNo, ui->rdbRheoYes, ui->rdbRheoDontcare },
        { pacemakerGroup, ui->rdbPMNo, ui->rdbPMYes, ui->rdbPMDontcare },
        { breaksGroup, ui->rdbBreaksNo, ui->rdbBreaksYes, ui->rdbBreaksDontcare },
    };
    for (const auto& g : groups) {
        // The ids are the numeric values of TristateType. getTristate() and setTristate() work
        // with 0, 1 and 2, so changing the enumeration's numbers means changing both.
        g.group->addButton(g.no, static_cast<int>(TristateType::No));
        g.group->addButton(g.yes, static_cast<int>(TristateType::Yes));
        g.group->addButton(g.any, static_cast<int>(TristateType::Any));
        g.any->setChecked(true);
    }
    // Holds the dialog at the size it has after the form was set up; the user cannot resize it.
    setFixedSize(size());

    for (const auto& cable : kCables)
        ui->cmbCableType->addItem(tr(cable.text), QVariant::fromValue(cable.value));
    for (const auto& system : kLeadSystems)
        ui->cmbLeadSystem->addItem(tr(system.text), QVariant::fromValue(system.value));
    // Until the real lists arrive, each box offers just its first entry, which carries a null id.
    setAvailableUsers({});
    setAvailableDevices({});

    connect(ui->btnSearch, &QPushButton::clicked, this, &DBExtendedSearchDialog::onSearch);
    connect(ui->btnReset, &QPushButton::clicked, this, &DBExtendedSearchDialog::onReset);
    for (QDateEdit* edit : dateEditors()) {
        edit->setEnabled(false);
        edit->installEventFilter(this);
    }
    showWholeYears();
}

void DBExtendedSearchDialog::showWholeYears()
{
    for (QDateEdit* edit : dateEditors()) {
        const QSignalBlocker blocker(edit);
        edit->setDisplayFormat(ECGDBTableModel::dateFormat());
    }
}

// The form object is no QObject and has no parent, so it is deleted by hand; the widgets it points
// to are children of the dialog and go with it.
DBExtendedSearchDialog::~DBExtendedSearchDialog()
{
    delete ui;
}

// What is done to all the date editors goes through this list: the event filter, the display
// format and the reset. An editor added here gets these, but it still has to be read in
// searchCriteria() and shown in setSearchCriteria().
QList<QDateEdit*> DBExtendedSearchDialog::dateEditors() const
{
    return { ui->dtBirthDate, ui->dtStudyStart, ui->dtStudyEnd };
}

// Replaces the whole list, so a repeated call makes no duplicates, and goes back to the entry
// without a user.
void DBExtendedSearchDialog::setAvailableUsers(const QList<DBUserAccount>& users)
{
    ui->cmbUser->clear();
    ui->cmbUser->addItem(tr("Не указан"), QUuid());
    for (const DBUserAccount& user : users)
        ui->cmbUser->addItem(user.FullName, user.Id);
    ui->cmbUser->setCurrentIndex(0);
}

// Works as the user list does, with the serial number as the text and the device's id as the
// value.
void DBExtendedSearchDialog::setAvailableDevices(const QList<DBDevice>& devices)
{
    ui->cmdDevice->clear();
    ui->cmdDevice->addItem(tr("Не указано"), QUuid());
    for (const DBDevice& device : devices)
        ui->cmdDevice->addItem(device.DeviceSerial, device.Id);
    ui->cmdDevice->setCurrentIndex(0);
}

TristateType DBExtendedSearchDialog::getTristate(QButtonGroup* group) const
{
    // checkedId() is -1 when no button is checked, which falls into the default branch together
    // with 2.
    switch (group->checkedId()) {
    case 0:
        return TristateType::No;
    case 1:
        return TristateType::Yes;
    default:
        return TristateType::Any;
    }
}

void DBExtendedSearchDialog::setTristate(QButtonGroup* group, TristateType value)
{
    int id = static_cast<int>(value);
    // Any value besides 0 and 1 is taken as 2, so a number outside the enumeration checks the
    // "any" button instead of leaving the old choice.
    if (id != 0 && id != 1)
        id = 2;
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

ECGFullSearchCriteria DBExtendedSearchDialog::searchCriteria() const
{
    const PatientDBSearchCriteria patient(ui->txtSurname->text(), ui->txtGivenName->text(),
        ui->txtThirdName->text(),
        ui->dtBirthDate->isEnabled() ? ui->dtBirthDate->date() : QDate(), ui->txtIdent->text());
    const ECGDBSearchCriteria ecg(QString(),
        DateTimeRange(startOf(ui->dtStudyStart), endOf(ui->dtStudyEnd)),
        getComboBoxValue(ui->cmbCableType, ECGCableTypes::NotGiven),
        getComboBoxValue(ui->cmbLeadSystem, ECGLeadSystems::Unknown), getTristate(rheoGroup),
        getTristate(pacemakerGroup), getTristate(breaksGroup));
    // The user and the device are given by the id behind the chosen item; the form has no field
    // for the first argument.
    const UserDBSearchCriteria user(QString(), getComboBoxValue(ui->cmbUser, QUuid()));
    const DeviceDBSearchCriteria device(QString(), getComboBoxValue(ui->cmdDevice, QUuid()));
    return ECGFullSearchCriteria(patient, ecg, user, device);
}

// An invalid date leaves its editor as it is, even when it is on, so the form matches the criteria
// fully only when it starts fresh or after onReset().
void DBExtendedSearchDialog::setSearchCriteria(const ECGFullSearchCriteria& ecgSearchCriteria)
{
    const PatientDBSearchCriteria patient = ecgSearchCriteria.patientSearchCriteria();
    ui->txtSurname->setText(patient.familyName());
    ui->txtGivenName->setText(patient.givenName());
    ui->txtThirdName->setText(patient.middleName());
    showDate(ui->dtBirthDate, patient.birthDate());
    ui->txtIdent->setText(patient.ident());

    UserDBSearchCriteria user = ecgSearchCriteria.userSearchCriteria();
    setComboBoxValue(ui->cmbUser, user.id());
    setComboBoxValue(ui->cmdDevice, ecgSearchCriteria.deviceSearchCriteria().id());
    const ECGDBSearchCriteria ecg = ecgSearchCriteria.ecgSearchCriteria();
    setComboBoxValue(ui->cmbCableType, ecg.cableType());
    setComboBoxValue(ui->cmbLeadSystem, ecg.leadSystem());

    setTristate(rheoGroup, ecg.hasRheo());
    setTristate(pacemakerGroup, ecg.hasPM());
    setTristate(breaksGroup, ecg.hasBreaks());

    const DateTimeRange received = ecg.received();
    // Only the day is taken over. A start at 14:30 reads back from searchCriteria() as 00:00 of
    // that day, and an end at 14:30 as 23:59:59.
    showDate(ui->dtStudyStart, received.from().isValid() ? received.from().date() : QDate());
    showDate(ui->dtStudyEnd, received.to().isValid() ? received.to().date() : QDate());
}

// The widgets outlive the closing of the dialog, so the criteria can still be read after exec()
// has returned.
void DBExtendedSearchDialog::onSearch()
{
    accept();
}

void DBExtendedSearchDialog::onReset()
{
    ui->txtSurname->clear();
    ui->txtGivenName->clear();
    ui->txtThirdName->clear();
    ui->txtIdent->clear();
    // Switching the editors off is enough: they go on showing their dates, but searchCriteria()
    // reads a date only from an enabled editor.
    for (QDateEdit* edit : dateEditors())
        edit->setEnabled(false);
    ui->rdbRheoDontcare->setChecked(true);
    ui->rdbPMDontcare->setChecked(true);
    ui->rdbBreaksDontcare->setChecked(true);
    setComboBoxValue(ui->cmbUser, QUuid());
    setComboBoxValue(ui->cmdDevice, QUuid());
    setComboBoxValue(ui->cmbCableType, ECGCableTypes::NotGiven);
    setComboBoxValue(ui->cmbLeadSystem, ECGLeadSystems::Unknown);
}

bool DBExtendedSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (QDateEdit* edit : dateEditors()) {
            // A press on an editor that is already on passes through to it, so the calendar and
            // the date sections work as usual. Nothing is announced here because the criteria are
            // read only on demand.
            if (watched == edit && !edit->isEnabled()) {
                edit->setEnabled(true);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DBExtendedSearchDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The lists keep their order and values; only their texts change.
        for (int i = 0; i < ui->cmbCableType->count() && i < int(std::size(kCables)); ++i)
            ui->cmbCableType->setItemText(i, tr(kCables[i].text));
        // Bounded by both the box and the table, so neither is read past its end if their lengths
        // differ.
        for (int i = 0; i < ui->cmbLeadSystem->count() && i < int(std::size(kLeadSystems)); ++i)
            ui->cmbLeadSystem->setItemText(i, tr(kLeadSystems[i].text));
        // Only the first entry is a text of the program; the entries after it are names from the
        // list and stay as they are.
        if (ui->cmbUser->count() > 0)
            ui->cmbUser->setItemText(0, tr("Не указан"));
        if (ui->cmdDevice->count() > 0)
            ui->cmdDevice->setItemText(0, tr("Не указано"));
        // A new language brings another date format, so the editors take it anew.
        showWholeYears();
    }
    QDialog::changeEvent(event);
}
