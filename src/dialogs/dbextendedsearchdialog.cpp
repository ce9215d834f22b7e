#include "dialogs/dbextendedsearchdialog.h"

#include "database/databasemetatypes.h"
#include "dialogs/comboboxvalue.h"
#include "ui_dbextendedsearchdialog.h"

#include <QButtonGroup>
#include <QEvent>
#include <QUuid>

namespace {

// The last second of the day: "По:" takes its whole day.
const QTime kEndOfDay(23, 59, 59);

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

} // namespace

DBExtendedSearchDialog::DBExtendedSearchDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DBExtendedSearchDialog)
{
    registerDatabaseMetaTypes();
    ui->setupUi(this);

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
        g.group->addButton(g.no, static_cast<int>(TristateType::No));
        g.group->addButton(g.yes, static_cast<int>(TristateType::Yes));
        g.group->addButton(g.any, static_cast<int>(TristateType::Any));
        g.any->setChecked(true);
    }
    setFixedSize(size());

    // Fixed texts, not translated.
    const struct
    {
        const char* text;
        ECGCableTypes value;
    } cables[] = {
        { "Не указано", ECGCableTypes::NotGiven },
        { "10-проводной", ECGCableTypes::TenWire },
        { "5-проводной", ECGCableTypes::FiveWire },
        { "3-проводной", ECGCableTypes::ThreeWire },
    };
    for (const auto& cable : cables)
        ui->cmbCableType->addItem(QString::fromUtf8(cable.text), QVariant::fromValue(cable.value));
    const struct
    {
        const char* text;
        ECGLeadSystems value;
    } leadSystems[] = {
        { "Не указано", ECGLeadSystems::Unknown },
        { "Стандартная", ECGLeadSystems::Standard },
        { "По Кабрера", ECGLeadSystems::Cabrera },
        { "По Нэбу", ECGLeadSystems::Nab },
        { "По Франку", ECGLeadSystems::Frank },
        { "По Слопаку", ECGLeadSystems::Slopak },
        { "Пользовательская", ECGLeadSystems::Custom },
    };
    for (const auto& system : leadSystems)
        ui->cmbLeadSystem->addItem(QString::fromUtf8(system.text), QVariant::fromValue(system.value));
    setAvailableUsers({});
    setAvailableDevices({});

    connect(ui->btnSearch, &QPushButton::clicked, this, &DBExtendedSearchDialog::onSearch);
    connect(ui->btnReset, &QPushButton::clicked, this, &DBExtendedSearchDialog::onReset);
    for (QDateEdit* edit : dateEditors()) {
        edit->setEnabled(false);
        edit->installEventFilter(this);
    }
}

DBExtendedSearchDialog::~DBExtendedSearchDialog()
{
    delete ui;
}

QList<QDateEdit*> DBExtendedSearchDialog::dateEditors() const
{
    return { ui->dtBirthDate, ui->dtStudyStart, ui->dtStudyEnd };
}

void DBExtendedSearchDialog::setAvailableUsers(const QList<DBUserAccount>& users)
{
    ui->cmbUser->clear();
    ui->cmbUser->addItem(QStringLiteral("Не указан"), QUuid());
    for (const DBUserAccount& user : users)
        ui->cmbUser->addItem(user.FullName, user.Id);
    ui->cmbUser->setCurrentIndex(0);
}

void DBExtendedSearchDialog::setAvailableDevices(const QList<DBDevice>& devices)
{
    ui->cmdDevice->clear();
    ui->cmdDevice->addItem(QStringLiteral("Не указано"), QUuid());
    for (const DBDevice& device : devices)
        ui->cmdDevice->addItem(device.DeviceSerial, device.Id);
    ui->cmdDevice->setCurrentIndex(0);
}

TristateType DBExtendedSearchDialog::getTristate(QButtonGroup* group) const
{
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
    const UserDBSearchCriteria user(QString(), getComboBoxValue(ui->cmbUser, QUuid()));
    const DeviceDBSearchCriteria device(QString(), getComboBoxValue(ui->cmdDevice, QUuid()));
    return ECGFullSearchCriteria(patient, ecg, user, device);
}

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
    showDate(ui->dtStudyStart, received.from().isValid() ? received.from().date() : QDate());
    showDate(ui->dtStudyEnd, received.to().isValid() ? received.to().date() : QDate());
}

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
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}
