/*
 * Lays out a grid of captions, read-only values and four edits, and keeps it in step with a view
 * model in both directions. A change signal of the model leads to a slot that pulls the value
 * through the getter and shows it; a keystroke that parses goes to the model's setter. While the
 * user types, the edits tolerate texts that differ from the stored number but read as it, and the
 * end of editing replaces them with the plain number. All of these paths do nothing while no model
 * is bound.
 */
#include "widgets/ecgbasicparameterswidget.h"

#include "model/decimalreader.h"
#include "viewmodels/ecgglobalparametersvm.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <optional>

EcgBasicParametersWidget::EcgBasicParametersWidget(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
    , m_title(new QLabel(this))
    , m_hrCaption(new QLabel(this))
    , m_rrMinCaption(new QLabel(this))
    , m_rrMaxCaption(new QLabel(this))
    , m_rrAvgCaption(new QLabel(this))
    , m_rrDeltaCaption(new QLabel(this))
    , m_rrMinMaxCaption(new QLabel(this))
    , m_respRateCaption(new QLabel(this))
    , m_anglePCaption(new QLabel(this))
    , m_angleQRSCaption(new QLabel(this))
    , m_angleTCaption(new QLabel(this))
    , m_hrValue(new QLabel(QStringLiteral("0"), this))
    , m_rrMinValue(new QLabel(QStringLiteral("0"), this))
    , m_rrMaxValue(new QLabel(QStringLiteral("0"), this))
    , m_rrAvgValue(new QLabel(QStringLiteral("0"), this))
    , m_rrDeltaValue(new QLabel(QStringLiteral("0"), this))
    , m_rrMinMaxValue(new QLabel(QStringLiteral("0"), this))
    , m_respRateEdit(new QLineEdit(this))
    , m_anglePEdit(new QLineEdit(this))
    , m_angleQRSEdit(new QLineEdit(this))
    , m_angleTEdit(new QLineEdit(this))
{
    // The object names let style sheet rules and findChild() reach the value labels and the edits.
    m_hrValue->setObjectName(QStringLiteral("hrValue"));
    m_rrMinValue->setObjectName(QStringLiteral("rrMinValue"));
    m_rrMaxValue->setObjectName(QStringLiteral("rrMaxValue"));
    m_rrAvgValue->setObjectName(QStringLiteral("rrAvgValue"));
    m_rrDeltaValue->setObjectName(QStringLiteral("rrDeltaValue"));
    m_rrMinMaxValue->setObjectName(QStringLiteral("rrMinMaxValue"));
    m_respRateEdit->setObjectName(QStringLiteral("respRateEdit"));
    m_anglePEdit->setObjectName(QStringLiteral("anglePEdit"));
    m_angleQRSEdit->setObjectName(QStringLiteral("angleQRSEdit"));
    m_angleTEdit->setObjectName(QStringLiteral("angleTEdit"));

    // The grid has four columns: the title spans them all, rows 1 to 3 hold two caption and value
    // pairs each, and from row 4 on a caption and its edit take two columns each.
    m_layout->addWidget(m_title, 0, 0, 1, 4, Qt::AlignCenter);
    m_layout->addWidget(m_hrCaption, 1, 0);
    m_layout->addWidget(m_hrValue, 1, 1);
    m_layout->addWidget(m_rrAvgCaption, 1, 2);
    m_layout->addWidget(m_rrAvgValue, 1, 3);
    m_layout->addWidget(m_rrMinCaption, 2, 0);
    m_layout->addWidget(m_rrMinValue, 2, 1);
    m_layout->addWidget(m_rrDeltaCaption, 2, 2);
    m_layout->addWidget(m_rrDeltaValue, 2, 3);
    m_layout->addWidget(m_rrMaxCaption, 3, 0);
    m_layout->addWidget(m_rrMaxValue, 3, 1);
    m_layout->addWidget(m_rrMinMaxCaption, 3, 2);
    m_layout->addWidget(m_rrMinMaxValue, 3, 3);
    m_layout->addWidget(m_respRateCaption, 4, 0, 1, 2);
    m_layout->addWidget(m_respRateEdit, 4, 2, 1, 2);
    m_layout->addWidget(m_anglePCaption, 5, 0, 1, 2);
    m_layout->addWidget(m_anglePEdit, 5, 2, 1, 2);
    m_layout->addWidget(m_angleQRSCaption, 6, 0, 1, 2);
    m_layout->addWidget(m_angleQRSEdit, 6, 2, 1, 2);
    m_layout->addWidget(m_angleTCaption, 7, 0, 1, 2);
    m_layout->addWidget(m_angleTEdit, 7, 2, 1, 2);

    // textEdited comes only from the user's typing, not from setText(), so a refresh from the
    // model is not written back to it.
    connect(m_respRateEdit, &QLineEdit::textEdited, this, &EcgBasicParametersWidget::onAutoRespRateEdited);
    connect(m_anglePEdit, &QLineEdit::textEdited, this, &EcgBasicParametersWidget::onAutoAnglePEdited);
    connect(m_angleQRSEdit, &QLineEdit::textEdited, this, &EcgBasicParametersWidget::onAutoAngleQRSEdited);
    connect(m_angleTEdit, &QLineEdit::textEdited, this, &EcgBasicParametersWidget::onAutoAngleTEdited);
    // One handler serves the four edits, so the lambda passes on which edit has finished. With
    // this as the context object, the destructor's disconnect() reaches these lambdas too.
    for (QLineEdit* edit : {m_respRateEdit, m_anglePEdit, m_angleQRSEdit, m_angleTEdit})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { onEditingFinished(edit); });

    setLayout(m_layout);
    // The captions are created empty and get their first texts here.
    updateTranslations();
}

EcgBasicParametersWidget::~EcgBasicParametersWidget()
{
    // The base destructor hides the section, and the edit that has the focus
    // then announces the end of editing to a section that is gone.
    for (QLineEdit* edit : {m_respRateEdit, m_anglePEdit, m_angleQRSEdit, m_angleTEdit})
        disconnect(edit, nullptr, this, nullptr);
}

void EcgBasicParametersWidget::setVM(EcgGlobalParametersVM* pVM)
{
    // Drops all connections from the earlier model to this section; otherwise its signals would
    // still trigger the slots, which would then read the new model.
    if (m_vm)
        disconnect(m_vm, nullptr, this, nullptr);
    m_vm = pVM;
    // Unbinding leaves the last values on display; later typing reaches no model.
    if (!m_vm)
        return;
    connect(m_vm, &EcgGlobalParametersVM::autoHRChanged, this, &EcgBasicParametersWidget::onAutoHRChanged);
    connect(m_vm, &EcgGlobalParametersVM::autoRRMinChanged, this, &EcgBasicParametersWidget::onAutoRRMinChanged);
    connect(m_vm, &EcgGlobalParametersVM::autoRRMaxChanged, this, &EcgBasicParametersWidget::onAutoRRMaxChanged);
    connect(m_vm, &EcgGlobalParametersVM::autoRRAvgChanged, this, &EcgBasicParametersWidget::onAutoRRAvgChanged);
    connect(m_vm, &EcgGlobalParametersVM::autoRRDeltaChanged, this,
        &EcgBasicParametersWidget::onAutoRRDeltaChanged);
    connect(m_vm, &EcgGlobalParametersVM::autoRRMinMaxChanged, this,
        &EcgBasicParametersWidget::onAutoRRMinMaxChanged);
    connect(m_vm, &EcgGlobalParametersVM::autoRespRateChanged, this,
        &EcgBasicParametersWidget::onAutoRespRateChanged);
    connect(m_vm, &EcgGlobalParametersVM::autoAnglePChanged, this,
        &EcgBasicParametersWidget::onAutoAnglePChanged);
    connect(m_vm, &EcgGlobalParametersVM::autoAngleQRSChanged, this,
        &EcgBasicParametersWidget::onAutoAngleQRSChanged);
    connect(m_vm, &EcgGlobalParametersVM::autoAngleTChanged, this,
        &EcgBasicParametersWidget::onAutoAngleTChanged);
}

// The value labels are rewritten without comparing, since nobody types in them; only the edits
// need the checks in showInteger() and showAngle().
void EcgBasicParametersWidget::onAutoHRChanged()
{
    if (m_vm)
        m_hrValue->setText(QStringLiteral("%1").arg(m_vm->autoHR()));
}

void EcgBasicParametersWidget::onAutoRRMinChanged()
{
    if (m_vm)
        m_rrMinValue->setText(QStringLiteral("%1").arg(m_vm->autoRRMin()));
}

void EcgBasicParametersWidget::onAutoRRMaxChanged()
{
    if (m_vm)
        m_rrMaxValue->setText(QStringLiteral("%1").arg(m_vm->autoRRMax()));
}

void EcgBasicParametersWidget::onAutoRRAvgChanged()
{
    if (m_vm)
        m_rrAvgValue->setText(QStringLiteral("%1").arg(m_vm->autoRRAvg()));
}

void EcgBasicParametersWidget::onAutoRRDeltaChanged()
{
    if (m_vm)
        m_rrDeltaValue->setText(QStringLiteral("%1").arg(m_vm->autoRRDelta()));
}

void EcgBasicParametersWidget::onAutoRRMinMaxChanged()
{
    // Up to six significant digits without trailing zeros: 0.75 stays 0.75 and 0.8333333 becomes
    // 0.833333.
    if (m_vm)
        m_rrMinMaxValue->setText(QStringLiteral("%1").arg(m_vm->autoRRMinMax(), 0, 'g', 6));
}

void EcgBasicParametersWidget::onAutoRespRateChanged()
{
    if (m_vm)
        showInteger(m_respRateEdit, m_vm->autoRespRate());
}

void EcgBasicParametersWidget::onAutoAnglePChanged()
{
    if (m_vm)
        showAngle(m_anglePEdit, m_vm->autoAngleP());
}

void EcgBasicParametersWidget::onAutoAngleQRSChanged()
{
    if (m_vm)
        showAngle(m_angleQRSEdit, m_vm->autoAngleQRS());
}

void EcgBasicParametersWidget::onAutoAngleTChanged()
{
    if (m_vm)
        showAngle(m_angleTEdit, m_vm->autoAngleT());
}

void EcgBasicParametersWidget::showInteger(QLineEdit* edit, int value)
{
    // setText puts the cursor at the end even for an equal text: rewriting the
    // edit being typed in would scramble the typing.
    bool ok = false;
    // A failed toInt() also returns 0, so ok is needed to tell an empty edit from a typed 0. A
    // text such as "016" reads as 16 and stays.
    const int shown = edit->text().toInt(&ok, 10);
    if (ok && shown == value)
        return;
    edit->setText(QStringLiteral("%1").arg(value));
}

void EcgBasicParametersWidget::showAngle(QLineEdit* edit, int value)
{
    // "12." and "12.7" read as the stored 12: they stay while being typed.
    const std::optional<double> shown = DecimalReader::read(edit->text());
    // Truncation goes towards zero, so "-12.7" matches a stored -12, where rounding down would
    // give -13. A text that does not read, such as an empty one, is replaced by the stored value.
    if (shown && std::trunc(*shown) == value)
        return;
    edit->setText(QStringLiteral("%1").arg(value));
}

// Brings the edit back to the stored number: "12.7" over a stored 12 becomes "12", and a text that
// never parsed gives way to the last stored value.
void EcgBasicParametersWidget::onEditingFinished(QLineEdit* edit)
{
    if (!m_vm)
        return;
    int value = 0;
    // The last branch stands for the T angle edit, so a further edit connected to this handler
    // needs a branch of its own.
    if (edit == m_respRateEdit)
        value = m_vm->autoRespRate();
    else if (edit == m_anglePEdit)
        value = m_vm->autoAngleP();
    else if (edit == m_angleQRSEdit)
        value = m_vm->autoAngleQRS();
    else
        value = m_vm->autoAngleT();
    const QString text = QStringLiteral("%1").arg(value);
    // Here the texts themselves are compared, not the numbers they read as, since "12." has to
    // become "12".
    if (edit->text() != text)
        edit->setText(text);
}

void EcgBasicParametersWidget::onAutoRespRateEdited(const QString& rawValue)
{
    if (!m_vm)
        return;
    bool ok = false;
    // Each intermediate text that parses is stored: typing 16 writes 1 and then 16. An empty text
    // or "16." is no integer, so the model keeps its earlier value.
    const int value = rawValue.toInt(&ok, 10);
    if (ok)
        m_vm->setAutoRespRate(value);
}

void EcgBasicParametersWidget::onAutoAnglePEdited(const QString& rawValue)
{
    if (!m_vm)
        return;
    // The value is passed on with its fraction, and nothing is written while the text does not
    // read as a number. The QRS and T angles follow the same path.
    if (const std::optional<double> value = DecimalReader::read(rawValue))
        m_vm->setAutoAngleP(*value);
}

void EcgBasicParametersWidget::onAutoAngleQRSEdited(const QString& rawValue)
{
    if (!m_vm)
        return;
    if (const std::optional<double> value = DecimalReader::read(rawValue))
        m_vm->setAutoAngleQRS(*value);
}

void EcgBasicParametersWidget::onAutoAngleTEdited(const QString& rawValue)
{
    if (!m_vm)
        return;
    if (const std::optional<double> value = DecimalReader::read(rawValue))
        m_vm->setAutoAngleT(*value);
}

void EcgBasicParametersWidget::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed, so the captions follow a
    // language switch at run time.
    if (event->type() == QEvent::LanguageChange)
        updateTranslations();
    QWidget::changeEvent(event);
}

// Sets the title and captions only; tr() looks up the translation at the time of the call, while
// the values and a text being typed stay as they are.
void EcgBasicParametersWidget::updateTranslations()
{
    m_title->setText(tr("Результаты измерений"));
    m_hrCaption->setText(tr("ЧСС, уд/мин.:"));
    m_rrMinCaption->setText(tr("RRMin, мс:"));
    m_rrMaxCaption->setText(tr("RRMax, мс:"));
    m_rrAvgCaption->setText(tr("RRср, мс:"));
    m_rrDeltaCaption->setText(tr("dRR, мс:"));
    m_rrMinMaxCaption->setText(tr("RRmin/max:"));
    m_respRateCaption->setText(tr("Частота дыхания, ед/мин:"));
    m_anglePCaption->setText(tr("Угол наклона зубца P, град:"));
    m_angleQRSCaption->setText(tr("Угол наклона оси QRS, град:"));
    m_angleTCaption->setText(tr("Угол наклона зубца T, град:"));
}
