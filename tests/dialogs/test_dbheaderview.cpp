/*
 * Puts a DBHeaderView on an offscreen table of five columns and checks where its filter inputs sit
 * and which filterValueChanged signals they send. The fixture leaves the header without filters,
 * so a test calls setFilters() itself and then reaches an input through inputAt(), which goes by
 * the input's "column" property. Signals are caught by a QSignalSpy and turned into Emission
 * lists, and the small predicates tell a null value of the right type from a wrong one. Geometry
 * is read after flushEvents(), while the signals are read straight after the call that causes
 * them.
 */
#include "dialogs/dbheaderview.h"
#include "dialogs/datetimerangeedit.h"

#include "database/databasemetatypes.h"
#include "database/datetimerange.h"

#include "support/guievents.h"
#include "support/logcapture.h"
#include "support/offscreenwidgetfixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The first argument is the column the input belongs to. The label of column 1 differs from the
// model's header text there, so the placeholder check proves that the text comes from the
// descriptor and not from the model.
const QVector<DBFilterDescriptor> kBrowserFilters {
    DBFilterDescriptor(0, DBFilterType::DateTimeRange, QStringLiteral("Получено")),
    DBFilterDescriptor(1, DBFilterType::Text, QStringLiteral("Фамилия")),
    DBFilterDescriptor(2, DBFilterType::Date, QStringLiteral("Дата рождения")),
    DBFilterDescriptor(3, DBFilterType::Text, QStringLiteral("Полис")),
    DBFilterDescriptor(4, DBFilterType::Text, QStringLiteral("Устройство")),
};

class DBHeaderViewTest : public OffscreenWidgetFixture
{
protected:
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        registerDatabaseMetaTypes();
        model.setHorizontalHeaderLabels({ QStringLiteral("Получено"), QStringLiteral("ФИО"),
            QStringLiteral("Дата рождения"), QStringLiteral("Полис"), QStringLiteral("Устройство") });
        table = new QTableView;
        header = new DBHeaderView(table);
        // The header replaces the table's default one before the model is set, so setModel() hands
        // the model to this header.
        table->setHorizontalHeader(header);
        table->setModel(&model);
        showWidget(table, QSize(420, 300));
        // 256 plus four times 128 makes 768 pixels in a table 420 wide, so the columns overflow
        // and the scroll test has something to scroll.
        header->resizeSection(0, 256);
        for (int column = 1; column < 5; ++column)
            header->resizeSection(column, 128);
    }

    // The input under `column`.
    template <typename W> W* inputAt(int column) const
    {
        // Goes by the property and not by the place in the list, because a descriptor may make no
        // input and the two would then drift apart.
        for (QWidget* input : header->inputs()) {
            // The first input of the column ends the search. If it is not a W the cast gives null,
            // so null means either no input there or one of another class.
            if (input->property("column").toInt() == column)
                return qobject_cast<W*>(input);
        }
        return nullptr;
    }

    // Height of the header below its viewport.
    int bottomMargin() const { return header->height() - header->viewport()->geometry().bottom() - 1; }

    // Each input sits in its section's band below the plain header.
    void expectPlaced(const char* when) const
    {
        SCOPED_TRACE(when);
        const int band = header->inputMaxHeight();
        const int plain = header->QHeaderView::sizeHint().height();
        // With no inputs this loop checks nothing, so the caller asserts first that the band is
        // higher than 0.
        for (QWidget* input : header->inputs()) {
            const int column = input->property("column").toInt();
            const int h = input->sizeHint().height();
            // sectionPosition() counts from the start of all columns and ignores scrolling; taking
            // off offset() turns it into a place in the visible header.
            EXPECT_EQ(input->x(), header->sectionPosition(column) - header->offset() + 1) << column;
            EXPECT_EQ(input->width(), header->sectionSize(column) - 4) << column;
            // Centred in the band: with a band of 24 and an input 20 high the input starts 2
            // pixels below the plain header.
            EXPECT_EQ(input->y(), plain + (band - h) / 2) << column;
            EXPECT_EQ(input->height(), h) << column;
        }
    }

    QStandardItemModel model { 40, 5 };
    QTableView* table = nullptr;
    DBHeaderView* header = nullptr;
    // Captures from the construction of the fixture, so a count covers the whole test and not just
    // its last step.
    LogCapture log;
};

struct Emission
{
    int column;
    QVariant value;
};

// Copies what the spy holds at this moment; signals sent later do not appear in the list. The
// second argument is itself a QVariant, so it keeps the type the input sent.
QList<Emission> emissions(const QSignalSpy& spy)
{
    QList<Emission> list;
    for (const QList<QVariant>& signal : spy)
        list.append({ signal.at(0).toInt(), signal.at(1) });
    return list;
}

// The type is checked first, since value() on another type gives a default range, which could pass
// for an empty one.
bool isEmptyRange(const QVariant& value)
{
    if (value.userType() != qMetaTypeId<DateTimeRange>())
        return false;
    const DateTimeRange range = value.value<DateTimeRange>();
    return !range.from().isValid() && !range.to().isValid();
}

// Stricter than isEmpty(): an empty but non-null string fails. The type check keeps out an invalid
// QVariant, whose toString() is null as well.
bool isNullString(const QVariant& value)
{
    return value.userType() == QMetaType::QString && value.toString().isNull();
}

bool isNullDate(const QVariant& value)
{
    return value.userType() == QMetaType::QDate && value.toDate().isNull();
}

} // namespace

TEST_F(DBHeaderViewTest, WithoutInputsTheHeaderIsPlain)
{
    EXPECT_TRUE(header->inputs().isEmpty());
    EXPECT_EQ(header->inputMaxHeight(), 0);
    EXPECT_EQ(header->sizeHint(), header->QHeaderView::sizeHint());
    EXPECT_EQ(bottomMargin(), 0);
    EXPECT_EQ(header->height(), header->QHeaderView::sizeHint().height());
}

TEST_F(DBHeaderViewTest, TheBrowsersFiltersAnnounceTheirEmptyValuesInOrder)
{
    // Must exist before setFilters(), because the empty values are announced during that call; no
    // events are flushed before they are counted.
    QSignalSpy spy(header, &DBHeaderView::filterValueChanged);
    header->setFilters(kBrowserFilters);
    const QList<Emission> sent = emissions(spy);
    ASSERT_EQ(sent.size(), 5);
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(sent[column].column, column);
    EXPECT_TRUE(isEmptyRange(sent[0].value));
    EXPECT_TRUE(isNullString(sent[1].value));
    EXPECT_TRUE(isNullDate(sent[2].value));
    EXPECT_TRUE(isNullString(sent[3].value));
    EXPECT_TRUE(isNullString(sent[4].value));

    EXPECT_NE(inputAt<DateTimeRangeEdit>(0), nullptr);
    EXPECT_EQ(inputAt<QLineEdit>(1)->placeholderText(), QStringLiteral("Фамилия"));
    EXPECT_FALSE(inputAt<QDateEdit>(2)->isEnabled());
    EXPECT_EQ(inputAt<QLineEdit>(4)->placeholderText(), QStringLiteral("Устройство"));

    // Replacing the filters drops the old inputs.
    header->setFilters({ DBFilterDescriptor(3, DBFilterType::Text, QString()) });
    // Gives the old inputs the chance to be really destroyed; until then they would still be found
    // as children of the header.
    flushEvents();
    ASSERT_EQ(header->inputs().size(), 1);
    // Direct children only: a date edit contains a line edit of its own, which a recursive search
    // would count too.
    EXPECT_EQ(header->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(DBHeaderViewTest, InputsFollowTheirSectionsThroughResizeAndScroll)
{
    header->setFilters(kBrowserFilters);
    flushEvents();
    const int band = header->inputMaxHeight();
    ASSERT_GT(band, 0);
    // The hint is 4 pixels more than header and band together: a plain height of 25 and a band of
    // 24 give 53.
    EXPECT_EQ(header->sizeHint().height(), header->QHeaderView::sizeHint().height() + band + 4);
    EXPECT_EQ(header->height(), header->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1 in bottomMargin().
    // The viewport gives up exactly the band, without the 4 spare pixels.
    EXPECT_EQ(bottomMargin(), band);
    expectPlaced("at first");

    // Widening section 1 from 128 to 200 also pushes the sections after it 72 pixels to the right,
    // so their inputs have to move as well.
    header->resizeSection(1, 200);
    flushEvents();
    expectPlaced("after a resize");
    EXPECT_EQ(inputAt<QLineEdit>(1)->width(), 196);

    QScrollBar* bar = table->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    flushEvents();
    // Without a real offset the last check would just repeat the unscrolled one.
    ASSERT_GT(header->offset(), 0);
    expectPlaced("after scrolling");
}

// An input sits under its own column's section: a descriptor that makes no
// input does not move the inputs after it.
TEST_F(DBHeaderViewTest, ADescriptorWithoutInputShiftsNothing)
{
    // Column 0 asks for no input and column 2 has no descriptor at all. The inputs still belong at
    // sections 1 and 3, which start at 256 and 512, so at x 257 and 513.
    header->setFilters({ DBFilterDescriptor(0, DBFilterType::None, QString()),
        DBFilterDescriptor(1, DBFilterType::Text, QString()),
        DBFilterDescriptor(3, DBFilterType::Date, QString()) });
    flushEvents();
    ASSERT_EQ(header->inputs().size(), 2);
    EXPECT_EQ(inputAt<QLineEdit>(1)->x(), header->sectionPosition(1) + 1);
    EXPECT_EQ(inputAt<QDateEdit>(3)->x(), header->sectionPosition(3) + 1);
}

TEST_F(DBHeaderViewTest, TypingAnnouncesEveryKeystroke)
{
    header->setFilters(kBrowserFilters);
    QLineEdit* family = inputAt<QLineEdit>(1);
    family->setFocus();
    // Created after setFilters(), so the five empty values sent there do not count among the
    // keystrokes.
    QSignalSpy spy(header, &DBHeaderView::filterValueChanged);
    guievents::typeText(family, QStringLiteral("Ёлк"));
    const QList<Emission> sent = emissions(spy);
    ASSERT_EQ(sent.size(), 3);
    const QStringList texts { QStringLiteral("Ё"), QStringLiteral("Ёл"), QStringLiteral("Ёлк") };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].column, 1);
        EXPECT_EQ(sent[i].value.toString(), texts[i]);
    }
}

// The first press switches a date filter on and announces the date it shows,
// without opening the calendar; the reset switches it off again.
TEST_F(DBHeaderViewTest, APressSwitchesADateFilterOn)
{
    header->setFilters(kBrowserFilters);
    QDateEdit* birth = inputAt<QDateEdit>(2);
    QSignalSpy spy(header, &DBHeaderView::filterValueChanged);
    guievents::mousePress(birth, birth->rect().center());
    guievents::mouseRelease(birth, birth->rect().center());
    flushEvents();
    EXPECT_TRUE(birth->isEnabled());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    // The date the edit shows before anyone has changed it; switching on announces it as the
    // filter's value.
    EXPECT_EQ(spy.at(0).at(1).toDate(), QDate(2000, 1, 1));

    // Switched on, its changes count at once.
    birth->setDate(QDate(1961, 10, 11));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(1).toDate(), QDate(1961, 10, 11));

    // Each end of the range switches on by itself.
    DateTimeRangeEdit* received = inputAt<DateTimeRangeEdit>(0);
    // Starts the count again, so index 0 below is the signal of the range and not that of the
    // birth date.
    spy.clear();
    guievents::mousePress(received->toEdit(), QPoint(5, 5));
    ASSERT_EQ(spy.count(), 1);
    const DateTimeRange range = spy.at(0).at(1).value<DateTimeRange>();
    EXPECT_FALSE(range.from().isValid());
    EXPECT_EQ(range.to(), received->toEdit()->dateTime());
    EXPECT_FALSE(received->fromEdit()->isEnabled());
    // One log line for the one switch: the start is still off, the end is on.
    EXPECT_EQ(log.count(QStringLiteral("date time range: false / true\n")), 1);
}

TEST_F(DBHeaderViewTest, ResetAnnouncesEveryColumnInItsOrder)
{
    header->setFilters(kBrowserFilters);
    DateTimeRangeEdit* received = inputAt<DateTimeRangeEdit>(0);
    // Switches on one end of the range and the date, and the text is filled below, so the reset
    // meets both changed and untouched inputs.
    guievents::mousePress(received->fromEdit(), QPoint(5, 5));
    guievents::mousePress(inputAt<QDateEdit>(2), QPoint(5, 5));
    inputAt<QLineEdit>(1)->setText(QStringLiteral("Ив"));

    QSignalSpy spy(header, &DBHeaderView::filterValueChanged);
    header->resetFilterValues();
    const QList<Emission> sent = emissions(spy);
    ASSERT_EQ(sent.size(), 7);
    // Five columns but seven signals: 0 and 1 announce twice, while column 2 announces once
    // although it was switched on.
    const int columns[] = { 0, 0, 1, 1, 2, 3, 4 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(sent[i].column, columns[i]) << i;
    EXPECT_TRUE(isEmptyRange(sent[0].value));
    EXPECT_TRUE(isEmptyRange(sent[1].value));
    // The first signal of column 1 need only be empty; the one after it must carry a null string.
    EXPECT_TRUE(sent[2].value.toString().isEmpty());
    EXPECT_TRUE(isNullString(sent[3].value));
    EXPECT_TRUE(isNullDate(sent[4].value));
    EXPECT_TRUE(isNullString(sent[5].value));
    EXPECT_TRUE(isNullString(sent[6].value));
    EXPECT_FALSE(received->fromEdit()->isEnabled());
    EXPECT_FALSE(received->toEdit()->isEnabled());
    EXPECT_FALSE(inputAt<QDateEdit>(2)->isEnabled());
}
