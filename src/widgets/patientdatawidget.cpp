#include "widgets/patientdatawidget.h"

#include "model/decimalreader.h"
#include "viewmodels/patientdatavm.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpacerItem>

#include <cmath>
#include <limits>

namespace {

// Centimetres and kilograms: digits with at most one decimal separator, ","
// or ".", whatever the interface language. A separator is never dropped, so
// a digit typed after it stays behind it; few enough digits before it to
// read as an int once rounded.
const QRegularExpression DecimalCount(QStringLiteral("[0-9]{0,9}([.,][0-9]{0,9})?"));

// The birth date in the short form of the current locale, with the whole year
// (a two-digit one could not tell 1905 from 2005).
QString birthDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

} // namespace

PatientDataWidget::PatientDataWidget(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
    , m_title(new QLabel(tr("Данные пациента"), this))
    , m_identCaption(new QLabel(tr("Номер полиса"), this))
    , m_familyNameCaption(new QLabel(tr("Фамилия"), this))
    , m_givenNameCaption(new QLabel(tr("Имя"), this))
    , m_middleNameCaption(new QLabel(tr("Отчество"), this))
    , m_sexCaption(new QLabel(tr("Пол"), this))
    , m_birthDateCaption(new QLabel(tr("Дата рождения"), this))
    , m_heightCaption(new QLabel(tr("Рост, см"), this))
    , m_weightCaption(new QLabel(tr("Вес, кг"), this))
    , m_medicationCaption(new QLabel(tr("Препараты"), this))
    , m_identEdit(new QLineEdit(this))
    , m_familyNameEdit(new QLineEdit(this))
    , m_givenNameEdit(new QLineEdit(this))
    , m_middleNameEdit(new QLineEdit(this))
    , m_sexGroup(new QButtonGroup(this))
    , m_maleButton(new QRadioButton(tr("Мужчина"), this))
    , m_femaleButton(new QRadioButton(tr("Женщина"), this))
    , m_birthDateEdit(new QDateEdit(QDate::currentDate(), this))
    , m_heightEdit(new QLineEdit(this))
    , m_weightEdit(new QLineEdit(this))
    , m_medicationEdit(new QLineEdit(this))
{
    m_identEdit->setObjectName(QStringLiteral("identEdit"));
    m_familyNameEdit->setObjectName(QStringLiteral("familyNameEdit"));
    m_givenNameEdit->setObjectName(QStringLiteral("givenNameEdit"));
    m_middleNameEdit->setObjectName(QStringLiteral("middleNameEdit"));
    m_maleButton->setObjectName(QStringLiteral("maleButton"));
    m_femaleButton->setObjectName(QStringLiteral("femaleButton"));
    m_birthDateEdit->setObjectName(QStringLiteral("birthDateEdit"));
    m_heightEdit->setObjectName(QStringLiteral("heightEdit"));
    m_weightEdit->setObjectName(QStringLiteral("weightEdit"));
    m_medicationEdit->setObjectName(QStringLiteral("medicationEdit"));

    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_sexGroup->setExclusive(true);
    m_sexGroup->addButton(m_maleButton, 0);
    m_sexGroup->addButton(m_femaleButton, 1);
    m_maleButton->setChecked(true);

    // A record without a birth date shows an empty field: the date edit's
    // minimum stands for "no date" and reads as a blank. A date the edit
    // cannot show (before its minimum) shows the same way.
    m_calendar = new QCalendarWidget(m_birthDateEdit);
    m_birthDateEdit->setCalendarPopup(true);
    m_birthDateEdit->setCalendarWidget(m_calendar);
    m_birthDateEdit->setSpecialValueText(QStringLiteral(" "));
    // The blank takes a typed date and opens its calendar at today's month.
    m_birthDateEdit->installEventFilter(this);
    m_calendar->installEventFilter(this);
    connect(m_birthDateEdit, &QDateEdit::editingFinished, this, &PatientDataWidget::dropUntypedDate);
    // A start in another language than Russian brings no language change.
    showDateFormat();

    for (QLineEdit* count : {m_heightEdit, m_weightEdit})
        count->setValidator(new QRegularExpressionValidator(DecimalCount, count));

    m_layout->addWidget(m_title, 0, 0, 1, 2, Qt::AlignCenter);
    m_layout->addWidget(m_identCaption, 1, 0);
    m_layout->addWidget(m_identEdit, 1, 1);
    m_layout->addWidget(m_familyNameCaption, 2, 0);
    m_layout->addWidget(m_familyNameEdit, 2, 1);
    m_layout->addWidget(m_givenNameCaption, 3, 0);
    m_layout->addWidget(m_givenNameEdit, 3, 1);
    m_layout->addWidget(m_middleNameCaption, 4, 0);
    m_layout->addWidget(m_middleNameEdit, 4, 1);
    m_layout->addWidget(m_sexCaption, 5, 0, 2, 1);
    m_layout->addWidget(m_maleButton, 5, 1);
    m_layout->addWidget(m_femaleButton, 6, 1);
    m_layout->addWidget(m_birthDateCaption, 7, 0);
    m_layout->addWidget(m_birthDateEdit, 7, 1);
    m_layout->addWidget(m_heightCaption, 8, 0);
    m_layout->addWidget(m_heightEdit, 8, 1);
    m_layout->addWidget(m_weightCaption, 9, 0);
    m_layout->addWidget(m_weightEdit, 9, 1);
    m_layout->addWidget(m_medicationCaption, 10, 0);
    m_layout->addWidget(m_medicationEdit, 10, 1);
    m_layout->addItem(new QSpacerItem(16, 64, QSizePolicy::Expanding, QSizePolicy::Expanding), 11, 0, 1, 2);

    connect(m_familyNameEdit, &QLineEdit::textEdited, this, &PatientDataWidget::onFamilyNameEdited);
    connect(m_givenNameEdit, &QLineEdit::textEdited, this, &PatientDataWidget::onGivenNameEdited);
    connect(m_middleNameEdit, &QLineEdit::textEdited, this, &PatientDataWidget::onMiddleNameEdited);
    connect(m_identEdit, &QLineEdit::textEdited, this, &PatientDataWidget::onIdentEdited);
    connect(m_sexGroup, &QButtonGroup::idPressed, this, &PatientDataWidget::onSexEdited);
    connect(m_birthDateEdit, &QDateEdit::userDateChanged, this, &PatientDataWidget::onBirthDateEdited);
    connect(m_heightEdit, &QLineEdit::textEdited, this, &PatientDataWidget::onHeightEdited);
    connect(m_weightEdit, &QLineEdit::textEdited, this, &PatientDataWidget::onWeightEdited);
    connect(m_medicationEdit, &QLineEdit::textEdited, this, &PatientDataWidget::onMedicationEdited);
}

PatientDataWidget::~PatientDataWidget()
{
    // The panel is hidden as it goes, which moves the focus: the date field
    // would then finish its editing into a panel that is no longer whole.
    disconnect(m_birthDateEdit, nullptr, this, nullptr);
    m_birthDateEdit->removeEventFilter(this);
    m_calendar->removeEventFilter(this);
}

void PatientDataWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_title->setText(tr("Данные пациента"));
        m_identCaption->setText(tr("Номер полиса"));
        m_familyNameCaption->setText(tr("Фамилия"));
        m_givenNameCaption->setText(tr("Имя"));
        m_middleNameCaption->setText(tr("Отчество"));
        m_sexCaption->setText(tr("Пол"));
        m_birthDateCaption->setText(tr("Дата рождения"));
        m_heightCaption->setText(tr("Рост, см"));
        m_weightCaption->setText(tr("Вес, кг"));
        m_medicationCaption->setText(tr("Препараты"));
        m_maleButton->setText(tr("Мужчина"));
        m_femaleButton->setText(tr("Женщина"));
        showDateFormat();
    }
    QWidget::changeEvent(event);
}

void PatientDataWidget::showDateFormat()
{
    // The form of the interface language; a new form is no edit of the record.
    const QSignalBlocker blocker(m_birthDateEdit);
    m_birthDateEdit->setDisplayFormat(birthDateFormat());
    m_calendar->setLocale(QLocale());
}

void PatientDataWidget::setViewModel(PatientDataVM* pVM)
{
    if (m_vm)
        disconnect(m_vm, nullptr, this, nullptr);
    m_vm = pVM;
    if (!m_vm)
        return;
    connect(m_vm, &PatientDataVM::givenNameChanged, this, &PatientDataWidget::onGivenNameChanges);
    connect(m_vm, &PatientDataVM::familyNameChanged, this, &PatientDataWidget::onFamilyNameChanges);
    connect(m_vm, &PatientDataVM::middleNameChanged, this, &PatientDataWidget::onMiddleNameChanges);
    connect(m_vm, &PatientDataVM::identChanged, this, &PatientDataWidget::onIdentChanges);
    connect(m_vm, &PatientDataVM::sexChanged, this, &PatientDataWidget::onSexChanges);
    connect(m_vm, &PatientDataVM::birthDateChanged, this, &PatientDataWidget::onBirthDateChanges);
    connect(m_vm, &PatientDataVM::heightChanged, this, &PatientDataWidget::onHeightChanges);
    connect(m_vm, &PatientDataVM::weightChanged, this, &PatientDataWidget::onWeightChanges);
    connect(m_vm, &PatientDataVM::medicationChanged, this, &PatientDataWidget::onMedicationChanges);
}

bool PatientDataWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool blank = m_birthDateEdit->date() == m_birthDateEdit->minimumDate();
    if (watched == m_birthDateEdit && event->type() == QEvent::KeyPress && blank) {
        // The blank has no sections to type into: a digit starts from
        // today's date, first section selected, and overwrites it. Nothing
        // is written before the typed keys change the date.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.at(0).isDigit()) {
            const QSignalBlocker blocker(m_birthDateEdit);
            m_untypedDate = QDate::currentDate();
            m_birthDateEdit->setDate(m_untypedDate);
            m_birthDateEdit->setSelectedSection(m_birthDateEdit->sectionAt(0));
        }
    } else if (watched == m_calendar && event->type() == QEvent::Show && blank) {
        // Shown, not selected: a selection would be taken for the user's.
        const QDate today = QDate::currentDate();
        m_calendar->setCurrentPage(today.year(), today.month());
    }
    return QWidget::eventFilter(watched, event);
}

void PatientDataWidget::dropUntypedDate()
{
    // Left without a date of the user's own: the field is blank again, as
    // the record has no date.
    if (!m_untypedDate.isValid())
        return;
    m_untypedDate = QDate();
    const QSignalBlocker blocker(m_birthDateEdit);
    m_birthDateEdit->setDate(m_birthDateEdit->minimumDate());
}

void PatientDataWidget::showText(QLineEdit* edit, const QString& value)
{
    // setText moves the cursor to the end even for an equal text.
    if (edit->text() != value)
        edit->setText(value);
}

std::optional<int> PatientDataWidget::readCount(const QString& text)
{
    // The nearest whole number, a half up: "72,5" is 73, "72,4" 72.
    const std::optional<double> value = DecimalReader::read(text);
    if (!value || std::fabs(*value) >= double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(std::lround(*value));
}

int PatientDataWidget::countOf(const QString& text)
{
    return readCount(text).value_or(0);
}

void PatientDataWidget::showCount(QLineEdit* edit, int value)
{
    // A text that reads as the stored number stays as typed ("017", "72,",
    // "72,5" for 73).
    if (readCount(edit->text()) == value)
        return;
    showText(edit, value > 0 ? QStringLiteral("%1").arg(value) : QString());
}

void PatientDataWidget::onGivenNameChanges()
{
    if (m_vm)
        showText(m_givenNameEdit, m_vm->givenName());
}

void PatientDataWidget::onFamilyNameChanges()
{
    if (m_vm)
        showText(m_familyNameEdit, m_vm->familyName());
}

void PatientDataWidget::onMiddleNameChanges()
{
    if (m_vm)
        showText(m_middleNameEdit, m_vm->middleName());
}

void PatientDataWidget::onIdentChanges()
{
    if (m_vm)
        showText(m_identEdit, m_vm->ident());
}

void PatientDataWidget::onSexChanges()
{
    if (!m_vm)
        return;
    if (m_vm->sex() == 0)
        m_maleButton->setChecked(true);
    else
        m_femaleButton->setChecked(true);
}

void PatientDataWidget::onBirthDateChanges()
{
    if (!m_vm)
        return;
    // QDateEdit announces a programmatic date as a user one, clamps a date
    // before its minimum and ignores an invalid one: none of that may reach
    // the record.
    const QSignalBlocker blocker(m_birthDateEdit);
    m_untypedDate = QDate();
    const QDate date = m_vm->birthDate();
    if (date.isValid() && date > m_birthDateEdit->minimumDate() && date <= m_birthDateEdit->maximumDate())
        m_birthDateEdit->setDate(date);
    else
        m_birthDateEdit->setDate(m_birthDateEdit->minimumDate());
}

void PatientDataWidget::onHeightChanges()
{
    if (m_vm)
        showCount(m_heightEdit, m_vm->height());
}

void PatientDataWidget::onWeightChanges()
{
    if (m_vm)
        showCount(m_weightEdit, m_vm->weight());
}

void PatientDataWidget::onMedicationChanges()
{
    if (m_vm)
        showText(m_medicationEdit, m_vm->medication());
}

void PatientDataWidget::onFamilyNameEdited(const QString& value)
{
    if (m_vm)
        m_vm->setFamilyName(value);
}

void PatientDataWidget::onGivenNameEdited(const QString& value)
{
    if (m_vm)
        m_vm->setGivenName(value);
}

void PatientDataWidget::onMiddleNameEdited(const QString& value)
{
    if (m_vm)
        m_vm->setMiddleName(value);
}

void PatientDataWidget::onIdentEdited(const QString& value)
{
    if (m_vm)
        m_vm->setIdent(value);
}

void PatientDataWidget::onSexEdited(int value)
{
    if (m_vm)
        m_vm->setSex(value);
}

void PatientDataWidget::onBirthDateEdited(const QDate& value)
{
    // The date put up for typing is no date of the user's until a key has
    // changed it (Return announces it unchanged).
    if (m_untypedDate.isValid() && value == m_untypedDate)
        return;
    m_untypedDate = QDate();
    // The minimum is the blank "no date": choosing it writes no date.
    if (m_vm)
        m_vm->setBirthDate(value > m_birthDateEdit->minimumDate() ? value : QDate());
}

void PatientDataWidget::onHeightEdited(const QString& value)
{
    if (m_vm)
        m_vm->setHeight(countOf(value));
}

void PatientDataWidget::onWeightEdited(const QString& value)
{
    if (m_vm)
        m_vm->setWeight(countOf(value));
}

void PatientDataWidget::onMedicationEdited(const QString& value)
{
    if (m_vm)
        m_vm->setMedication(value);
}
