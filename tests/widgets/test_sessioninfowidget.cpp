/*
 * Drives the session info block through an ECGDocumentEditor and reads back the texts, geometry
 * and tool tips of its labels. The usual path is to build the widget on the fixture's editor, open
 * a record through openRecord, and compare the labels with literal texts, so the widget has to
 * pick the values up from the editor's events. Later tests narrow the block to force elision and
 * then measure the texts in the block's coordinates. The default locale, the application font and
 * the translators are shared by the whole process, so they have to be put back after a test that
 * changes them.
 */
#include "widgets/sessioninfowidget.h"

#include "devices/recordedsamplebuffer.h"
#include "model/devicerecord.h"
#include "model/ecgdocument.h"
#include "model/recordedsamplearray.h"
#include "session/ecgdocumenteditor.h"
#include "support/offscreenwidgetfixture.h"
#include "support/plaintextlabel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QTranslator>
#include <QUrl>

// Kept outside the unnamed namespace because Q_INIT_RESOURCE declares an external function and
// does not work from inside a namespace.
static void initSessionInfoResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Holds one editor for the widgets of a test. The widgets are built on its address, so a widget
// must not be used after the fixture is gone.
class SessionInfoWidgetTest : public OffscreenWidgetFixture
{
protected:
    // Dates are written in the interface language's form: Russian unless a
    // test says otherwise.
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override
    {
        // The default locale belongs to the process, so leaving it Russian would carry over into
        // later tests.
        QLocale::setDefault(m_savedLocale);
        OffscreenWidgetFixture::TearDown();
    }

    // The order is session, date, name, age, sex; the expected lists are compared by position and
    // must keep it.
    QStringList values(SessionInfoWidget* widget) const
    {
        return {widget->sessionLabel()->text(), widget->dateLabel()->text(), widget->nameLabel()->text(),
            widget->ageLabel()->text(), widget->sexLabel()->text()};
    }
    // Opens a fresh document first, so that the ident, patient and study land in it and not in the
    // one before. The ident is set on the document itself, while the patient and the study go
    // through the editor. The ten samples make the record non-empty; their values play no part
    // here.
    void openRecord(const PatientRecord& patient, const QDateTime& acquired, const QString& ident)
    {
        m_editor.NewDocument(
            RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(10), 500, 1),
            DeviceRecord());
        m_editor.currentDocument()->setIdentCode(ident);
        m_editor.setPatientRecord(patient);
        m_editor.setEcgStudy(ECGStudy(acquired, QString()));
    }

    // The horizontal extent of a label's text in the widget's coordinates.
    static QPair<int, int> textSpan(QWidget* widget, QLabel* label)
    {
        // The span begins at the left of the contents rectangle, which is where left-aligned text
        // starts. The advance of the text is used, not the label's width, so a stretched label
        // does not count as text.
        const int left = label->mapTo(widget, label->contentsRect().topLeft()).x();
        return {left, left + label->fontMetrics().horizontalAdvance(label->text())};
    }
    // Finds a label by its exact text, so a value that reads the same as a caption could be
    // returned instead. A miss is recorded as a non-fatal failure and gives null, which the caller
    // has to check before using the pointer.
    static QLabel* caption(QWidget* widget, const QString& text)
    {
        for (QLabel* label : widget->findChildren<QLabel*>()) {
            if (label->text() == text)
                return label;
        }
        ADD_FAILURE() << "no caption " << text.toStdString();
        return nullptr;
    }

    // A default-constructed QLocale copies the default of that moment. The fixture is constructed
    // before SetUp runs, so this is the locale from before the switch to Russian.
    QLocale m_savedLocale;
    // Declared before the editor, which takes its address: members are built in this order and
    // destroyed in reverse, so the buffer outlives the editor.
    RecordedSampleBuffer m_buffer {1000, nullptr};
    ECGDocumentEditor m_editor {&m_buffer, nullptr};
};

TEST_F(SessionInfoWidgetTest, ShowsTheOpenRecordsSummary)
{
    auto* widget = new SessionInfoWidget(nullptr, &m_editor);
    // Before a record is opened the session reads "0" and the other four values are empty.
    EXPECT_EQ(values(widget), QStringList({"0", "", "", "", ""}));
    auto* grid = qobject_cast<QGridLayout*>(widget->layout());
    ASSERT_NE(grid, nullptr);
    const QStringList captions = {"Сессия №", "Дата", "ФИО", "Возраст", "Пол"};
    for (const QString& caption : captions) {
        bool found = false;
        for (QLabel* label : widget->findChildren<QLabel*>())
            found = found || label->text() == caption;
        EXPECT_TRUE(found) << caption.toStdString();
    }

    // A birth date exactly 42 years before today gives the age 42 on whatever day the test runs.
    // The study itself is dated 2024, so the expected age is counted to the current day and not to
    // the acquisition.
    const QDate today = QDate::currentDate();
    struct Row
    {
        int sex;
        const char* letter;
    };
    // The codes 1 and 2 both give "Ж"; only 0 among these gives "М".
    for (const Row& row : {Row {0, "М"}, Row {1, "Ж"}, Row {2, "Ж"}}) {
        PatientRecord patient;
        patient.setFamilyName(QStringLiteral("Иванова"));
        patient.setGivenName(QStringLiteral("Анна"));
        patient.setSex(row.sex);
        patient.setBirthDate(today.addYears(-42));
        openRecord(patient, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), QStringLiteral("A-17"));
        // The day, month and hour are padded to two digits: 5 March 2024, 9:07:03 becomes
        // "05.03.2024 09:07:03".
        EXPECT_EQ(values(widget),
            QStringList({"A-17", "05.03.2024 09:07:03", patient.fullName(), "42", row.letter}));
    }
    // The expected name above comes from fullName() itself, so this check is what would catch both
    // sides being empty.
    EXPECT_FALSE(widget->nameLabel()->text().isEmpty());

    // A null document empties the values and keeps the captions.
    widget->OnDocumentChanges(&m_editor, nullptr);
    EXPECT_EQ(values(widget), QStringList({"", "", "", "", ""}));
    // The widget has no parent to delete it, and it has to go while the editor it was built on
    // still exists.
    delete widget;
}

// A patient's name read from a record that looks like markup is shown as it
// stands, whole in the tool tip of the elided name too: no tag renders and
// no picture is loaded.
TEST_F(SessionInfoWidgetTest, ANameThatLooksLikeMarkupIsShownAsItStands)
{
    // The picture really exists on disk, so the img tag in the name below points at something that
    // could be loaded if the label treated the name as markup.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString picturePath = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(picturePath));

    auto* widget = new SessionInfoWidget(nullptr, &m_editor);
    PatientRecord patient;
    // Entities are included as well as tags: rendered as markup, "&amp;" would shrink to "&" and
    // the text would no longer match.
    patient.setFamilyName(QStringLiteral("<b>Константинопольская</b> &amp; &lt;"));
    patient.setGivenName(
        QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(picturePath).toString()));
    patient.setMiddleName(QStringLiteral("<i>Владимировна</i>"));
    openRecord(patient, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), QStringLiteral("<u>A-17</u>"));
    // The block has not been shown at a narrow width yet, so the name is still expected unelided.
    EXPECT_EQ(widget->nameLabel()->text(), patient.fullName());
    EXPECT_EQ(widget->sessionLabel()->text(), QStringLiteral("<u>A-17</u>"));
    for (QLabel* label : widget->findChildren<QLabel*>())
        EXPECT_TRUE(showsTextAsItStands(*label)) << label->text().toStdString();

    // Narrow, the name is elided and its tool tip holds it whole.
    showWidget(widget, QSize(widget->minimumSizeHint().width(), widget->sizeHint().height()));
    // A precondition for the next check: if the name still fitted, the tool tip would not be the
    // one of an elided name.
    ASSERT_NE(widget->nameLabel()->text(), patient.fullName());
    EXPECT_EQ(shownToolTip(widget->nameLabel()), patient.fullName());
}

TEST_F(SessionInfoWidgetTest, FollowsEveryRecordEventOfTheEditor)
{
    // Built before the record is opened, so what it shows later must have arrived through the
    // editor's events.
    auto* widget = new SessionInfoWidget(nullptr, &m_editor);
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Петров"));
    openRecord(patient, QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), QStringLiteral("7"));
    EXPECT_EQ(widget->dateLabel()->text(), QStringLiteral("31.12.2023 23:59:59"));

    // An edit of the patient through the editor shows at once.
    PatientRecord edited = m_editor.patientRecord();
    // This is a copy; the document changes only when it is handed back through setPatientRecord.
    edited.setFamilyName(QStringLiteral("Сидоров"));
    m_editor.setPatientRecord(edited);
    EXPECT_EQ(widget->nameLabel()->text(), edited.fullName());
    // Checks the literal name too, since the comparison above would also hold if fullName() left
    // the family name out.
    EXPECT_TRUE(widget->nameLabel()->text().contains(QStringLiteral("Сидоров")));

    // Closing shows the editor's new empty record.
    m_editor.CloseDocument();
    // The session is empty here, unlike the "0" of a widget that has not followed a record yet.
    EXPECT_EQ(widget->sessionLabel()->text(), QString());
    EXPECT_EQ(widget->nameLabel()->text(), PatientRecord().fullName());
    // A record without a birth date reads as age 0, and the untouched sex code as "М".
    EXPECT_EQ(widget->ageLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(widget->sexLabel()->text(), QStringLiteral("М"));
    delete widget;
}

TEST_F(SessionInfoWidgetTest, AgeAndSexStandApartWhateverTheRecordHolds)
{
    // In the window's tool bar the block has the width it asks for.
    auto* widget = showWidget(new SessionInfoWidget(nullptr, &m_editor), QSize(256, 120));
    QLabel* age = caption(widget, QStringLiteral("Возраст"));
    QLabel* sex = caption(widget, QStringLiteral("Пол"));
    // caption() only records a failure, so the test has to stop here before a null label is
    // measured.
    ASSERT_TRUE(age && sex);

    struct Row
    {
        const char* what;
        QDateTime acquired;
        const char* familyName;
        int yearsOld;
    };
    const QDate today = QDate::currentDate();
    const Row rows[] = {
        {"no date, no name, age 0", QDateTime(), "", 0},
        {"no date, short name", QDateTime(), "Ли", 7},
        {"a date and a name", QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), "Иванова", 42},
        {"age of three digits", QDateTime(), "", 104},
    };
    // One widget serves all the rows, so each row also checks that the layout adapts to texts of
    // another length than the row before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PatientRecord patient;
        patient.setFamilyName(QString::fromUtf8(row.familyName));
        // For age 0 the birth date stays unset, and the label must still read "0".
        if (row.yearsOld > 0)
            patient.setBirthDate(today.addYears(-row.yearsOld));
        openRecord(patient, row.acquired, QStringLiteral("1"));
        // The first activate brings the layout up to date with the new texts before sizeHint is
        // read. The second applies the new size to the labels at once, where it would otherwise
        // wait for a posted layout request.
        widget->layout()->activate();
        widget->setFixedSize(widget->sizeHint());
        widget->layout()->activate();
        // Makes sure the age is present whole before its extent is measured.
        ASSERT_EQ(widget->ageLabel()->text(), QString::number(row.yearsOld));

        // Left to right: "Возраст", the age, "Пол", the sex letter, each
        // text at least a few pixels clear of the one before.
        const QList<QLabel*> order {age, widget->ageLabel(), sex, widget->sexLabel()};
        for (int i = 1; i < order.size(); ++i) {
            const auto before = textSpan(widget, order.at(i - 1));
            const auto after = textSpan(widget, order.at(i));
            // If the text before ends at x = 60, the next one must start at 64 or later; an
            // overlap gives a negative gap and fails too.
            EXPECT_GE(after.first - before.second, 4)
                << order.at(i - 1)->text().toStdString() << " | " << order.at(i)->text().toStdString();
        }
        // Nothing of the row is cut off by its label.
        for (QLabel* label : order)
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
    }
}

// The acquisition date is written as the rest of the window writes dates,
// in the short form of the interface language with the whole year, and is
// written anew when the language changes.
TEST_F(SessionInfoWidgetTest, TheDateFollowsTheInterfaceLanguage)
{
    auto* widget = new SessionInfoWidget(nullptr, &m_editor);
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Иванова"));
    openRecord(patient, QDateTime(QDate(2026, 12, 18), QTime(9, 7, 3)), QStringLiteral("7"));
    EXPECT_EQ(widget->dateLabel()->text(), QStringLiteral("18.12.2026 09:07:03"));

    // Changing the default locale does not notify widgets by itself, so the language change event
    // is sent by hand.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so the event can live on the stack and the
    // label can be read straight away.
    QCoreApplication::sendEvent(widget, &change);
    // Day 18 cannot be taken for a month, so swapped fields would show.
    EXPECT_EQ(widget->dateLabel()->text(), QStringLiteral("12/18/2026 09:07:03"));

    // A record opened in English is written in English at once.
    openRecord(patient, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)), QStringLiteral("8"));
    // The English form has no leading zeros in the date and keeps the 24-hour clock: "3/5/2024"
    // with "23:59:59".
    EXPECT_EQ(widget->dateLabel()->text(), QStringLiteral("3/5/2024 23:59:59"));
    delete widget;
}

// A name wider than the screen shows in a tool tip that stays on the screen
// and wraps only between words.
TEST_F(SessionInfoWidgetTest, ALongToolTipWrapsBetweenWords)
{
    auto* widget = new SessionInfoWidget(nullptr, &m_editor);
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Константинопольская Петропавловская Верхнеднепровская"));
    patient.setGivenName(QStringLiteral("Александра Анастасия Елизавета Маргарита"));
    patient.setMiddleName(QStringLiteral("Владимировна Вячеславовна Константиновна"));
    openRecord(patient, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), QStringLiteral("7"));
    showWidget(widget, QSize(widget->minimumSizeHint().width(), widget->sizeHint().height()));
    QLabel* name = widget->nameLabel();
    ASSERT_NE(name->text(), patient.fullName());

    const QPoint at = name->rect().center();
    // The event is sent straight to the label, with its centre in local and global coordinates, so
    // the test depends on neither the mouse nor the hover delay.
    QHelpEvent event(QEvent::ToolTip, at, name->mapToGlobal(at));
    QApplication::sendEvent(name, &event);
    QLabel* tip = nullptr;
    // QToolTip gives no access to its window, so the tip is looked up among the top-level widgets
    // by the object name Qt gives it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(window);
        if (label && label->isVisible() && label->objectName() == QLatin1String("qtooltip_label"))
            tip = label;
    }
    ASSERT_NE(tip, nullptr);
    tip->grab(); // lays the text out at the tool tip's width
    // The lines are read from the text document inside the label, because that is where the
    // wrapping is worked out.
    const QTextDocument* document = tip->findChild<QTextDocument*>();
    ASSERT_NE(document, nullptr);
    EXPECT_LE(tip->width(), name->screen()->geometry().width());

    QStringList lines;
    // A block is a paragraph and may be laid out as several lines. A line's start counts from its
    // own block, so the text is cut from block.text() and not from the whole document.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength());
        }
    }
    // On a screen wide enough for a single line the checks below would pass without a break to
    // look at.
    ASSERT_GT(lines.size(), 1) << "the name was meant to be wider than the screen";
    // The lines are joined with nothing between them, so the breaks may neither drop nor add a
    // character: the space at a break stays at the end of its line.
    EXPECT_EQ(lines.join(QString()), patient.fullName());
    // The last line is left out, as it ends the name and not a break.
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(QLatin1Char(' '))) << lines[i].toStdString();
    QToolTip::hideText();
    // Deleted here so that a later search of the top-level windows cannot find this tip.
    delete tip;
    delete widget;
}

// The block at the width it asks for, at the 256 pixels the window's tool
// bar once held it to, and at the least it takes: every caption whole, every
// value whole or cut with "…" and whole in its tool tip, nothing past the
// block's edge; in both languages, with and without a date, in the tests'
// font and in the program's monospaced one.
TEST_F(SessionInfoWidgetTest, EveryCaptionShowsWholeAndALongValueIsElidedAtAnyWidth)
{
    initSessionInfoResources();
    // Undoes the font and translator changes on any way out of the test, including the early
    // return of a failed ASSERT. The font is saved when the object is built, before the loop
    // changes it, and the translator is removed before the member itself is destroyed. The locale
    // is left to TearDown.
    struct Back
    {
        QFont font = QApplication::font();
        QTranslator english;
        ~Back()
        {
            QCoreApplication::removeTranslator(&english);
            QApplication::setFont(font);
        }
    } back;
    ASSERT_TRUE(back.english.load(QStringLiteral(":/viewer_en.qm")));

    struct Record
    {
        const char* what;
        QDateTime acquired;
        const char* ident;
        const char* familyName;
        const char* givenName;
        const char* middleName;
    };
    // From shortest to longest: no date and two-letter names, ordinary values, then a name and
    // number too long for a narrow block.
    const Record records[] = {
        { "no date", QDateTime(), "12", "Ли", "Ян", "" },
        { "a date", QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), "A-17", "Иванова", "Анна",
            "Петровна" },
        { "a date, long name and number", QDateTime(QDate(2026, 12, 28), QTime(23, 58, 59)),
            "2026-000123-ABCDEFGHIJKLMNOPQRSTUV", "Константинопольская", "Александра",
            "Владимировна" },
    };
    const QDate today = QDate::currentDate();
    // The first pass uses the font saved in back, which is the one the application had at the
    // start.
    for (const QFont& font : { back.font, QFont(QStringLiteral("DejaVu Sans Mono"), 12) }) {
        SCOPED_TRACE(font.family().toStdString());
        QApplication::setFont(font);
        for (const bool english : { false, true }) {
            SCOPED_TRACE(english ? "English" : "Russian");
            // The interface language sets the locale before its texts.
            QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                        : QLocale(QLocale::Russian, QLocale::Russia));
            // Russian comes first for each font. In the second font's Russian pass the translator
            // is still installed from the English pass before it, so it has to be removed; in the
            // very first pass there is nothing to remove.
            if (english)
                QCoreApplication::installTranslator(&back.english);
            else
                QCoreApplication::removeTranslator(&back.english);
            const QStringList captions = english
                ? QStringList { "Session No.", "Date", "Name", "Age", "Sex" }
                : QStringList { "Сессия №", "Дата", "ФИО", "Возраст", "Пол" };
            for (const Record& record : records) {
                SCOPED_TRACE(record.what);
                PatientRecord patient;
                patient.setFamilyName(QString::fromUtf8(record.familyName));
                patient.setGivenName(QString::fromUtf8(record.givenName));
                patient.setMiddleName(QString::fromUtf8(record.middleName));
                patient.setSex(1);
                // Three digits make the age wide as well.
                patient.setBirthDate(today.addYears(-104));
                // A new widget for each record creates its captions under the font and language
                // just set.
                auto* widget = new SessionInfoWidget(nullptr, &m_editor);
                openRecord(patient, record.acquired, QString::fromUtf8(record.ident));
                // Both sizes are read after the record is opened, so they are what the block asks
                // for with these values.
                const QSize asked = widget->sizeHint();
                const int least = widget->minimumSizeHint().width();
                // What the record holds, as the block shows it whole.
                const QList<QPair<QLabel*, QString>> values {
                    { widget->sessionLabel(), QString::fromUtf8(record.ident) },
                    { widget->dateLabel(),
                        record.acquired.isValid()
                            ? record.acquired.toString(english
                                    ? QStringLiteral("M/d/yyyy HH:mm:ss")
                                    : QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                            : QString() },
                    { widget->nameLabel(), patient.fullName() },
                    { widget->ageLabel(), QStringLiteral("104") },
                    { widget->sexLabel(), english ? QStringLiteral("F") : QStringLiteral("Ж") },
                };
                showWidget(widget, asked);
                // The same widget goes through the three widths, so a value elided at one width
                // has to be worked out again for the next.
                for (const int width : { asked.width(), 256, least }) {
                    SCOPED_TRACE(width);
                    widget->setFixedSize(width, asked.height());
                    widget->layout()->activate();
                    // Lets events posted by the resize run before the labels are read.
                    flushEvents();
                    for (const QString& text : captions) {
                        QLabel* label = caption(widget, text);
                        ASSERT_NE(label, nullptr);
                        // The rectangle the text takes up, in the block's coordinates, starting at
                        // the top left of the label's contents.
                        const QRect inBlock(label->mapTo(widget, label->contentsRect().topLeft()),
                            QSize(label->fontMetrics().horizontalAdvance(text),
                                label->fontMetrics().height()));
                        // This catches a caption cut by its own label; the check after it catches
                        // a label that reaches past the block's edge.
                        EXPECT_GE(label->contentsRect().width(), inBlock.width())
                            << text.toStdString();
                        EXPECT_TRUE(widget->rect().contains(inBlock)) << text.toStdString();
                    }
                    for (const auto& value : values) {
                        QLabel* label = value.first;
                        const QString whole = value.second;
                        const QString shown = label->text();
                        SCOPED_TRACE(whole.toStdString());
                        const QRect inBlock(label->mapTo(widget, label->contentsRect().topLeft()),
                            QSize(label->fontMetrics().horizontalAdvance(shown),
                                label->fontMetrics().height()));
                        EXPECT_GE(label->contentsRect().width(), inBlock.width())
                            << shown.toStdString();
                        EXPECT_TRUE(widget->rect().contains(inBlock)) << shown.toStdString();
                        if (shown == whole) {
                            // A value shown whole must have no tool tip, including one left from a
                            // narrower width.
                            EXPECT_EQ(label->toolTip(), QString());
                        } else {
                            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                            // Without its last character, the "…", the shown text must be a
                            // beginning of the whole one: "Конст…" leaves "Конст".
                            EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
                            EXPECT_EQ(shownToolTip(label), whole);
                        }
                    }
                    // At the width it asks for, the block shows the date
                    // whole and any value no wider than the date.
                    if (width == asked.width()) {
                        // The sample is the longest date form, with two digits in the day and the
                        // month, so the limit is the same whether or not the record has a date.
                        const QFontMetrics metrics(widget->font());
                        const int dateWidth = metrics.horizontalAdvance(english
                                ? QStringLiteral("12/28/2026 23:58:59")
                                : QStringLiteral("28.12.2026 23:58:59"));
                        for (const auto& value : values) {
                            // In the monospaced font the date takes 19 characters: "A-17" must be
                            // whole, while the number of 34 characters may be elided and is
                            // skipped.
                            if (metrics.horizontalAdvance(value.second) <= dateWidth) {
                                EXPECT_EQ(value.first->text(), value.second);
                            }
                        }
                        // Entry 1 is the date; without a date both sides are empty. The local list
                        // hides the fixture's values() here.
                        EXPECT_EQ(widget->dateLabel()->text(), values[1].second);
                    }
                }
                // Deleted before the next record is opened, so the old widget no longer follows
                // the editor.
                delete widget;
            }
        }
    }
}

} // namespace
