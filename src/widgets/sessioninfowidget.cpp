#include "widgets/sessioninfowidget.h"

#include "model/ecgdocument.h"
#include "model/recorddateformat.h"
#include "session/ecgdocumenteditor.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QSpacerItem>
#include <QTextDocument>

#include <cmath>

namespace {

// Pixels between neighbouring columns.
constexpr int ColumnGap = 8;

// The acquisition time as the rest of the window writes dates (the
// database browser's date: the short form of the interface language with
// the whole year), then the time to the second.
QString dateTimeText(const QDateTime& when)
{
    return QLocale().toString(when, RecordDateFormat::date() + QLatin1String(" HH:mm:ss"));
}

// The captions in the order of the form.
const char* const kCaptions[] = {
    QT_TRANSLATE_NOOP("SessionInfoWidget", "Сессия №"),
    QT_TRANSLATE_NOOP("SessionInfoWidget", "Дата"),
    QT_TRANSLATE_NOOP("SessionInfoWidget", "ФИО"),
    QT_TRANSLATE_NOOP("SessionInfoWidget", "Возраст"),
    QT_TRANSLATE_NOOP("SessionInfoWidget", "Пол"),
};

// A value of the record on one line: what does not fit the label's width is
// cut with "…" and shown whole in the tool tip. The label asks for its whole
// text, or, with `dateWide`, for no more than a date and time take, so that
// a long name does not widen the block; it takes any width down to "…".
class ElidingLabel : public QLabel
{
public:
    ElidingLabel(QWidget* parent, bool dateWide)
        : QLabel(parent)
        , m_dateWide(dateWide)
    {
        setTextFormat(Qt::PlainText);
    }

    void setWholeText(const QString& text)
    {
        m_whole = text;
        updateGeometry();
        showFitting();
    }

    QSize sizeHint() const override
    {
        int width = advance(m_whole);
        if (m_dateWide) {
            const QString widest = dateTimeText(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)));
            width = qMin(width, advance(widest));
        }
        return QSize(width + chrome(), QLabel::sizeHint().height());
    }

    QSize minimumSizeHint() const override
    {
        return QSize(advance(QStringLiteral("…")) + chrome(), QLabel::minimumSizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        showFitting();
    }

    void showEvent(QShowEvent* event) override
    {
        QLabel::showEvent(event);
        showFitting();
    }

    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        // The date a value is held to is written in the interface language.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
            updateGeometry();
            showFitting();
        }
    }

private:
    // Whole pixels a text takes: a width rounded down would elide it.
    int advance(const QString& text) const
    {
        return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
    }

    int chrome() const
    {
        const QMargins margins = contentsMargins();
        return margins.left() + margins.right() + 2 * margin();
    }

    void showFitting()
    {
        // Unseen, the label has no width of its own yet: the text is whole.
        const QString shown = !isVisible()
            ? m_whole
            : fontMetrics().elidedText(m_whole, Qt::ElideRight, contentsRect().width());
        if (text() != shown)
            QLabel::setText(shown);
        // A tool tip that looks like markup is shown as rich text: the
        // value, a name from a record, is made markup that shows it as it
        // stands (no tags rendered, no pictures loaded). A value wider than
        // the screen wraps between its words.
        setToolTip(shown == m_whole ? QString()
                                    : Qt::convertFromPlainText(m_whole, Qt::WhiteSpaceNormal));
    }

    QString m_whole;
    bool m_dateWide = false;
};

} // namespace

SessionInfoWidget::SessionInfoWidget(QWidget* parent, ECGDocumentEditor* editor)
    : QWidget(parent)
{
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    // Captions and values stand apart also when a short or missing value
    // leaves the spanning rows nothing to widen the columns with.
    m_layout->setHorizontalSpacing(ColumnGap);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The captions keep their whole width; the long values give way.
    m_captions << addLabel(new QLabel(this), tr(kCaptions[0]), 0, 0);
    m_session = addLabel(new ElidingLabel(this, true), QStringLiteral("0"), 0, 1, 3);
    m_captions << addLabel(new QLabel(this), tr(kCaptions[1]), 1, 0);
    m_date = addLabel(new ElidingLabel(this, false), QString(), 1, 1, 3);
    m_captions << addLabel(new QLabel(this), tr(kCaptions[2]), 2, 0);
    m_name = addLabel(new ElidingLabel(this, true), QString(), 2, 1, 3);
    m_captions << addLabel(new QLabel(this), tr(kCaptions[3]), 3, 0);
    m_age = addLabel(new QLabel(this), QString(), 3, 1);
    m_captions << addLabel(new QLabel(this), tr(kCaptions[4]), 3, 2);
    m_sex = addLabel(new QLabel(this), QString(), 3, 3);
    m_layout->addItem(new QSpacerItem(8, 32, QSizePolicy::Minimum, QSizePolicy::Minimum), 4, 0, 1, -1);

    ECGDocumentEditor* source = editor ? editor : ECGDocumentEditor::Instance();
    connect(source, &ECGDocumentEditor::documentClosed, this, &SessionInfoWidget::OnDocumentChanges);
    connect(source, &ECGDocumentEditor::documentLoaded, this, &SessionInfoWidget::OnDocumentChanges);
    connect(source, &ECGDocumentEditor::documentCreated, this, &SessionInfoWidget::OnDocumentChanges);
    connect(source, &ECGDocumentEditor::documentModified, this, &SessionInfoWidget::OnDocumentChanges);
    connect(
        source, &ECGDocumentEditor::identityChanged, this, &SessionInfoWidget::OnDocumentChanges);
}

QLabel* SessionInfoWidget::addLabel(
    QLabel* label, const QString& text, int row, int column, int columnSpan)
{
    // The values come from the record (a patient's name): never markup.
    label->setTextFormat(Qt::PlainText);
    setValue(label, text);
    m_layout->addWidget(label, row, column, 1, columnSpan, Qt::AlignLeft);
    return label;
}

void SessionInfoWidget::setValue(QLabel* label, const QString& text)
{
    if (auto* eliding = dynamic_cast<ElidingLabel*>(label))
        eliding->setWholeText(text);
    else
        label->setText(text);
}

void SessionInfoWidget::OnDocumentChanges(ECGDocumentEditor*, ECGDocument* pDocument)
{
    if (!pDocument) {
        m_shown = false;
        for (QLabel* label : {m_session, m_date, m_name, m_age, m_sex})
            setValue(label, QString());
        return;
    }
    const PatientRecord patient = pDocument->patientRecord();
    m_shown = true;
    m_sexValue = patient.sex();
    setValue(m_session, QStringLiteral("%1").arg(pDocument->identCode()));
    m_acquired = pDocument->study().acquired();
    setValue(m_name, patient.fullName());
    setValue(m_age, QStringLiteral("%1").arg(patient.age()));
    showLanguageTexts();
}

void SessionInfoWidget::showLanguageTexts()
{
    if (!m_shown)
        return;
    setValue(m_date, m_acquired.isValid() ? dateTimeText(m_acquired) : QString());
    m_sex->setText(m_sexValue == 0 ? tr("М") : tr("Ж"));
}

void SessionInfoWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        for (int i = 0; i < m_captions.size(); ++i)
            m_captions[i]->setText(tr(kCaptions[i]));
        showLanguageTexts();
    }
    QWidget::changeEvent(event);
}
