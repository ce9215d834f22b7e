#include "widgets/colorcombobox.h"

#include "support/imageprobe.h"
#include "support/offscreenwidgetfixture.h"
#include "widgets/colordelegate.h"
#include "widgets/leadsystemcombobox.h"
#include "widgets/leadsystemdelegate.h"
#include "widgets/linewidthcombobox.h"
#include "widgets/linewidthdelegate.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>

namespace {

constexpr int ValueRole = Qt::UserRole + 1;

// The combo's edit field as its style places it.
QRect editField(QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.subControls = QStyle::SC_All;
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
}

// One list item painted by `delegate` into a white image of the item's size.
QImage paintItem(QStyledItemDelegate* delegate, const QModelIndex& index, QStyle::State state = {})
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 30);
    option.state = state;
    QImage image(200, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate->paint(&painter, option, index);
    painter.end();
    return image;
}

QStandardItemModel* valueModel(const QList<QVariant>& values)
{
    auto* model = new QStandardItemModel;
    for (const QVariant& value : values) {
        auto* item = new QStandardItem(QStringLiteral("x%1").arg(model->rowCount() + 1));
        if (value.isValid())
            item->setData(value, ValueRole);
        model->appendRow(item);
    }
    return model;
}

using PictureComboTest = OffscreenWidgetFixture;

TEST_F(PictureComboTest, TheColourComboShowsItsCurrentColourAsAFramedSwatchWithoutText)
{
    auto* combo = showWidget(new ColorComboBox, QSize(160, 30));
    combo->addItem(QStringLiteral("1"), QVariant());
    combo->setItemData(0, QColor(Qt::red), ValueRole);
    combo->addItem(QStringLiteral("2"));
    combo->setItemData(1, QStringLiteral("#0000ff"), ValueRole);
    combo->addItem(QStringLiteral("3"));
    combo->setCurrentIndex(0);
    const QRect field = editField(combo);
    const QRect swatch(QPoint(field.left(), field.top()), QPoint(field.right() + 5, field.bottom() - 2));

    QImage image = imageprobe::render(combo);
    const QRect red = imageprobe::bounds(image, image.rect(), imageprobe::nearColour(Qt::red, 20));
    // Red fills the swatch inside a one-pixel outline.
    EXPECT_EQ(red, swatch.adjusted(1, 1, -1, -1));
    const QColor outline = combo->palette().color(QPalette::WindowText);
    for (const QPoint& p : {swatch.topLeft(), swatch.bottomRight(), QPoint(swatch.center().x(), swatch.top()),
             QPoint(swatch.left(), swatch.center().y())})
        EXPECT_TRUE(imageprobe::near(image.pixel(p), outline, 30)) << p.x() << "," << p.y();
    // No text: nothing dark inside the swatch but its outline.
    EXPECT_EQ(imageprobe::count(image, swatch.adjusted(1, 1, -1, -1), imageprobe::darkerThan(60)), 0);

    // A value that converts to a colour.
    combo->setCurrentIndex(1);
    image = imageprobe::render(combo);
    EXPECT_EQ(imageprobe::bounds(image, image.rect(), imageprobe::nearColour(Qt::blue, 20)),
        swatch.adjusted(1, 1, -1, -1));

    // No value, and no item: the frame and arrow alone, as a plain empty combo.
    auto* plain = showWidget(new QComboBox, QSize(160, 30));
    const QImage empty = imageprobe::render(plain);
    for (int index : {2, -1}) {
        combo->setCurrentIndex(index);
        EXPECT_EQ(imageprobe::render(combo), empty) << index;
    }
}

TEST_F(PictureComboTest, TheWidthComboShowsABarAsHighAsTheWidthAndTheNumber)
{
    auto* combo = showWidget(new LineWidthComboBox, QSize(160, 30));
    for (int width = 1; width <= 5; ++width) {
        combo->addItem(QString::number(width));
        combo->setItemData(width - 1, width, ValueRole);
    }
    combo->addItem(QStringLiteral("none"));
    const QRect field = editField(combo);

    for (int width : {1, 3, 5}) {
        combo->setCurrentIndex(width - 1);
        const QImage image = imageprobe::render(combo);
        // The bar's column at the middle of the field, away from the number.
        const int x = field.left() + field.width() / 3;
        const QVector<int> dark = imageprobe::rowsInColumn(image, x, field.top(), field.bottom(), imageprobe::darkerThan(60));
        ASSERT_FALSE(dark.isEmpty()) << width;
        EXPECT_EQ(dark.first(), field.top()) << width;
        EXPECT_EQ(dark.size(), width) << width;
        EXPECT_EQ(dark.last(), field.top() + width - 1) << width;
        // The bar runs from 3 px left of the field to 3 px left of its end.
        const QVector<int> row =
            imageprobe::columnsInRow(image, field.top(), 0, field.left() + field.width() / 2, imageprobe::darkerThan(60));
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row.first(), field.left() - 3);
    }

    // The number, at the right end of the field, grows with its digits' ink.
    const QRect numberBox(QPoint(field.right() - 25, field.top() + 6), QPoint(field.right() + 9, field.bottom()));
    combo->setCurrentIndex(2);
    const int inkThree = imageprobe::count(imageprobe::render(combo), numberBox, imageprobe::darkerThan(128));
    EXPECT_GT(inkThree, 0);
    // No value: no bar, and the number 0.
    combo->setCurrentIndex(5);
    const QImage none = imageprobe::render(combo);
    EXPECT_TRUE(imageprobe::rowsInColumn(none, field.left() + field.width() / 3, field.top(), field.bottom(),
        imageprobe::darkerThan(60)).isEmpty());
    EXPECT_GT(imageprobe::count(none, numberBox, imageprobe::darkerThan(128)), 0);

    // A stored width between the listed ones: a bar of at least one pixel,
    // and its own number rather than the whole one below it.
    const struct {
        double width;
        int bar;
        int sameNumberAs; // the listed item whose number it must not show
    } between[] = {{0.3, 1, 5}, {2.5, 3, 1}};
    for (const auto& row : between) {
        combo->addItem(QString::number(row.width));
        combo->setItemData(combo->count() - 1, row.width, ValueRole);
        combo->setCurrentIndex(combo->count() - 1);
        const QImage image = imageprobe::render(combo);
        EXPECT_EQ(imageprobe::rowsInColumn(image, field.left() + field.width() / 3, field.top(), field.bottom(),
                      imageprobe::darkerThan(60)).size(),
            row.bar)
            << row.width;
        const QImage number = image.copy(numberBox);
        combo->setCurrentIndex(row.sameNumberAs);
        EXPECT_NE(number, imageprobe::render(combo).copy(numberBox)) << row.width;
    }
}

TEST_F(PictureComboTest, DelegatesPaintSwatchesAndBarsInItemsOfOneSize)
{
    std::unique_ptr<QStandardItemModel> colours(
        valueModel({QColor(Qt::red), QVariant(), QStringLiteral("green")}));
    std::unique_ptr<QStandardItemModel> widths(valueModel({5, QVariant(), 3}));
    ColorDelegate colour;
    LineWidthDelegate width;
    LeadSystemDelegate lead;
    QStyleOptionViewItem option;
    for (QStyledItemDelegate* delegate : {static_cast<QStyledItemDelegate*>(&colour),
             static_cast<QStyledItemDelegate*>(&width), static_cast<QStyledItemDelegate*>(&lead)}) {
        option.rect = QRect(0, 0, 5, 5);
        EXPECT_EQ(delegate->sizeHint(option, colours->index(0, 0)), QSize(200, 30));
        option.font.setPointSize(40);
        EXPECT_EQ(delegate->sizeHint(option, widths->index(1, 0)), QSize(200, 30));
    }

    // Colour: a swatch inset 8, 5, 10 and 7 px, outlined in black.
    const QRect swatch(QPoint(8, 5), QPoint(189, 22));
    QImage image = paintItem(&colour, colours->index(0, 0));
    EXPECT_EQ(imageprobe::bounds(image, image.rect(), imageprobe::nearColour(Qt::red, 20)), swatch.adjusted(1, 1, -1, -1));
    EXPECT_EQ(imageprobe::bounds(image, image.rect(), imageprobe::darkerThan(40)), swatch);
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white));
    image = paintItem(&colour, colours->index(2, 0), QStyle::State_Selected);
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(146, 194, 232));
    EXPECT_EQ(imageprobe::bounds(image, image.rect(), imageprobe::nearColour(QColor("green"), 20)),
        swatch.adjusted(1, 1, -1, -1));
    // No value: black.
    image = paintItem(&colour, colours->index(1, 0), QStyle::State_MouseOver);
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(146, 194, 232));
    EXPECT_EQ(imageprobe::count(image, swatch, imageprobe::darkerThan(40)), swatch.width() * swatch.height());

    // Width: a bar w px high from 3 px below the top, and the number.
    const QRect numberBox(QPoint(200 - 1 - 53, 0), QPoint(200 - 1 - 19, 29));
    image = paintItem(&width, widths->index(0, 0));
    const QVector<int> column = imageprobe::rowsInColumn(image, 50, 0, 29, imageprobe::darkerThan(60));
    EXPECT_EQ(column, QVector<int>({3, 4, 5, 6, 7}));
    const QVector<int> row = imageprobe::columnsInRow(image, 4, 0, 199, imageprobe::darkerThan(60));
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.first(), 5);
    EXPECT_EQ(row.last(), 200 - 1 - 32);
    EXPECT_GT(imageprobe::count(image, numberBox, imageprobe::darkerThan(128)), 0);
    image = paintItem(&width, widths->index(1, 0));
    EXPECT_TRUE(imageprobe::rowsInColumn(image, 50, 0, 29, imageprobe::darkerThan(60)).isEmpty());
    EXPECT_GT(imageprobe::count(image, numberBox, imageprobe::darkerThan(128)), 0);

    // The lead system pair paints nothing.
    image = paintItem(&lead, colours->index(0, 0), QStyle::State_Selected);
    EXPECT_EQ(imageprobe::count(image, image.rect(), imageprobe::notWhite()), 0);
    auto* leadCombo = showWidget(new LeadSystemComboBox, QSize(100, 30));
    leadCombo->addItem(QStringLiteral("12"));
    auto* blank = showWidget(new QWidget, QSize(100, 30));
    EXPECT_EQ(imageprobe::render(leadCombo), imageprobe::render(blank));
}

} // namespace
