/*
 * Tests the column that joins the basic, global and local parameter sections with the lead chooser
 * and the collapsible headers. Three view models share the fixture's editor, and each is bound
 * through its own overload of setViewModel(). Records get their complexes through the editor; the
 * models announce them, the panel fills its chooser and enables its controls, and edits run back
 * through the sections into the same editor. Several tests count signals or writes, to make sure
 * that refreshing the panel does not feed back into the model.
 */
#include "widgets/ecgparametersdatawidget.h"

#include "recordpaneltesting.h"
#include "support/guievents.h"
#include "viewmodels/ecgglobalcomplexvm.h"
#include "viewmodels/ecgglobalparametersvm.h"
#include "viewmodels/ecglocalcomplexvm.h"
#include "widgets/ecgbasicparameterswidget.h"
#include "widgets/ecgcomplexheaderwidget.h"
#include "widgets/ecgglobalparameterswidget.h"
#include "widgets/pqparameterswidget.h"
#include "widgets/qrsparameterswidget.h"
#include "widgets/stparameterswidget.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using C = ECGChannelNames;
constexpr ECGParameterSource User = ECGParameterSource::USER;

// Gives each parameter type its own value, 1000 * (n + 1) + type, so a comparison tells both which
// complex and which parameter it got: n = 0 starts at 1000, n = 102 at 103000.
ECGComplexLocalParameters localComplex(int n)
{
    ECGComplexLocalParameters complex;
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t)
        complex.setParameter(static_cast<ECGComplexLocalParameterTypes>(t), 1000.0 * (n + 1) + t);
    return complex;
}

// Binds the three models before a record is loaded, so the first test sees the panel in its closed
// and disabled state.
class EcgParametersDataWidgetTest : public RecordPanelTest
{
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        m_panel = showWidget(new EcgParametersDataWidget, QSize(420, 700));
        // The argument type selects the overload, so the three calls bind three different models
        // and do not replace each other.
        m_panel->setViewModel(&m_parametersVM);
        m_panel->setViewModel(&m_globalVM);
        m_panel->setViewModel(&m_localVM);
        m_combo = m_panel->findChild<QComboBox*>("leadCombo");
    }
    void TearDown() override
    {
        // One test sets a style sheet on the application, which outlives the panel; without the
        // reset it would colour the tests that run afterwards.
        qApp->setStyleSheet(QString());
        RecordPanelTest::TearDown();
    }

    // A loaded record whose user local complexes lie on the given leads, two
    // each, the automatic ones one each.
    void loadWithLeads(std::initializer_list<C> leads)
    {
        load(record(51));
        ECGComplexLocalMap users;
        ECGComplexLocalMap autos;
        int n = 0;
        for (const C lead : leads) {
            users[lead] = {localComplex(n), localComplex(n + 1)};
            autos[lead] = {localComplex(100 + n)};
            n += 2;
        }
        // The automatic complexes go in first, so they are already there when the user ones are
        // announced and a revert has something to return to.
        m_editor.setAutoComplexParameters(autos);
        m_editor.setUserComplexParameters(users);
        // Drops the writes of the preparation, so that a test counts from zero.
        clearWrites();
    }

    QStringList items()
    {
        QStringList texts;
        for (int i = 0; i < m_combo->count(); ++i)
            texts << m_combo->itemText(i);
        return texts;
    }
    // The controls that are enabled and disabled together, depending on whether the record has
    // user complexes.
    QList<QWidget*> localControls()
    {
        return {m_panel->findChild<QLabel*>("localTitle"), m_panel->findChild<QLabel*>("leadCaption"), m_combo,
            m_panel->findChild<QToolButton*>("removeButton"), m_panel->findChild<QToolButton*>("revertButton")};
    }
    ECGComplexHeaderWidget* header(const char* name) { return m_panel->findChild<ECGComplexHeaderWidget*>(name); }
    // Press and release at the centre make up one full click; the button is a parameter because
    // the headers react to the left one alone.
    void click(QWidget* widget, Qt::MouseButton button)
    {
        const QPoint centre = widget->rect().center();
        guievents::mousePress(widget, centre, button);
        guievents::mouseRelease(widget, centre, button);
    }

    EcgGlobalParametersVM m_parametersVM {nullptr, &m_editor};
    ECGGlobalComplexVM m_globalVM {&m_editor, nullptr};
    ECGLocalComplexVM m_localVM {&m_editor, nullptr};
    EcgParametersDataWidget* m_panel = nullptr;
    QComboBox* m_combo = nullptr;
};

TEST_F(EcgParametersDataWidgetTest, TheColumnStartsClosedAndDisabledInItsOrder)
{
    const QScrollArea* scroll = m_panel->findChild<QScrollArea*>("scrollArea");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->minimumWidth(), 392);
    EXPECT_EQ(scroll->maximumWidth(), 392);
    EXPECT_FALSE(scroll->widgetResizable());

    // Top to bottom.
    const QLayout* column = scroll->widget()->layout();
    // Two sections, the title, the row with the lead chooser, and three pairs of a header and the
    // section it opens.
    ASSERT_EQ(column->count(), 10);
    const QStringList expected = {"EcgBasicParametersWidget", "ECGGlobalParametersWidget", "QLabel", "QWidget",
        "ECGComplexHeaderWidget", "PQParametersWidget", "ECGComplexHeaderWidget", "QRSParametersWidget",
        "ECGComplexHeaderWidget", "STParametersWidget"};
    for (int i = 0; i < column->count(); ++i)
        EXPECT_EQ(column->itemAt(i)->widget()->metaObject()->className(), expected.at(i)) << i;
    // The three headers share a class, so the class names above cannot show their order; the
    // object names do.
    EXPECT_EQ(column->itemAt(4)->widget(), header("pqHeader"));
    EXPECT_EQ(column->itemAt(6)->widget(), header("qrsHeader"));
    EXPECT_EQ(column->itemAt(8)->widget(), header("stHeader"));

    for (QWidget* control : localControls())
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(m_combo->count(), 0);
    for (const char* name : {"pqHeader", "qrsHeader", "stHeader"})
        EXPECT_FALSE(header(name)->isOpen()) << name;
    // A closed header keeps its section hidden even though the panel itself is shown.
    EXPECT_FALSE(m_panel->findChild<PQParametersWidget*>()->isVisible());
    EXPECT_FALSE(m_panel->findChild<QRSParametersWidget*>()->isVisible());
    EXPECT_FALSE(m_panel->findChild<STParametersWidget*>()->isVisible());
    EXPECT_EQ(m_panel->findChild<QLabel*>("localTitle")->text(), QStringLiteral("Локальные параметры ЭКГ:"));
    EXPECT_EQ(m_panel->findChild<QLabel*>("leadCaption")->text(), QStringLiteral("Отведение:"));
}

TEST_F(EcgParametersDataWidgetTest, TheChooserListsStandardLeadsAndFollowsTheModelWithoutCallingItBack)
{
    // Set up before the load, so the announcements caused by loading are counted too and can be
    // subtracted below.
    QSignalSpy leadChoices(&m_localVM, &ECGLocalComplexVM::currentLeadChanged);
    loadWithLeads({C::II, C::aVL, C::invAVR});
    // Three leads have complexes, but invAVR is not offered.
    EXPECT_EQ(items(), QStringList({"II", "aVL"}));
    // The item carries the lead itself as data, so a choice does not depend on parsing the visible
    // text.
    EXPECT_EQ(m_combo->itemData(1).value<C>(), C::aVL);
    EXPECT_EQ(m_combo->currentIndex(), 0);
    for (QWidget* control : localControls())
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    // Each reset of the model announces its lead once; the panel adds none.
    const int announced = leadChoices.count();

    // A user's choice sets the lead once.
    m_combo->setFocus();
    guievents::pressKey(m_combo, Qt::Key_Down);
    // Exactly one more: a panel that set the lead again while following the model would raise the
    // count further.
    EXPECT_EQ(leadChoices.count(), announced + 1);
    EXPECT_EQ(m_localVM.currentLead(), C::aVL);
    EXPECT_EQ(m_combo->currentIndex(), 1);

    // The model's own choice selects without a call back.
    m_localVM.setLead(C::II);
    // The model's own change is the second announcement, and moving the combo box to match it adds
    // none.
    EXPECT_EQ(leadChoices.count(), announced + 2);
    EXPECT_EQ(m_combo->currentIndex(), 0);
    EXPECT_EQ(writes(), 0);

    // No user complexes: an empty chooser and disabled controls.
    m_editor.removeAllLocalComplexes(User);
    // Removing the user complexes empties the chooser although the automatic ones are still in the
    // record.
    EXPECT_EQ(m_combo->count(), 0);
    for (QWidget* control : localControls())
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
}

TEST_F(EcgParametersDataWidgetTest, RemoveAndRevertActOnTheChosenLead)
{
    loadWithLeads({C::I, C::V3});
    m_combo->setFocus();
    guievents::pressKey(m_combo, Qt::Key_Down);
    ASSERT_EQ(m_localVM.currentLead(), C::V3);

    m_panel->findChild<QToolButton*>("revertButton")->click();
    EXPECT_EQ(m_editor.complexCount(User, C::V3), 1);
    EXPECT_EQ(m_editor.getComplexParameters(User, C::V3, 0), localComplex(102));
    EXPECT_EQ(m_editor.complexCount(User, C::I), 2);

    // Chosen again by key: V3 is the last item, so Down ends there whether or not the revert moved
    // the choice.
    m_combo->setFocus();
    guievents::pressKey(m_combo, Qt::Key_Down);
    ASSERT_EQ(m_localVM.currentLead(), C::V3);
    m_panel->findChild<QToolButton*>("removeButton")->click();
    EXPECT_EQ(m_editor.complexCount(User, C::V3), 0);
    // A lead without user complexes left drops out of the chooser.
    EXPECT_EQ(items(), QStringList({"I"}));

    // Without a model the buttons do nothing.
    m_panel->setViewModel(static_cast<ECGLocalComplexVM*>(nullptr));
    clearWrites();
    // The slots are called directly, so the check does not depend on whether the buttons are
    // enabled.
    m_panel->onRemove();
    m_panel->onRevert();
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(m_editor.complexCount(User, C::I), 2);
}

TEST_F(EcgParametersDataWidgetTest, HeadersOpenTheirOwnSectionOnALeftClickOnly)
{
    loadWithLeads({C::II});
    ECGComplexHeaderWidget* pq = header("pqHeader");
    QSignalSpy pqToggles(pq, &ECGComplexHeaderWidget::openChanged);
    // The right button must neither open the section nor send the signal.
    click(pq, Qt::RightButton);
    EXPECT_EQ(pqToggles.count(), 0);
    EXPECT_FALSE(pq->isOpen());

    click(pq, Qt::LeftButton);
    ASSERT_EQ(pqToggles.count(), 1);
    // The first argument of the first signal, the new state of the header.
    EXPECT_EQ(pqToggles.at(0).at(0), QVariant(true));
    EXPECT_TRUE(m_panel->findChild<PQParametersWidget*>()->isVisible());
    EXPECT_FALSE(m_panel->findChild<QRSParametersWidget*>()->isVisible());
    EXPECT_FALSE(m_panel->findChild<STParametersWidget*>()->isVisible());

    click(header("stHeader"), Qt::LeftButton);
    EXPECT_TRUE(m_panel->findChild<PQParametersWidget*>()->isVisible());
    // Opening the third section leaves the first one open: the headers work independently of each
    // other.
    EXPECT_TRUE(m_panel->findChild<STParametersWidget*>()->isVisible());
    // Another record leaves the sections as they are.
    loadWithLeads({C::V1});
    EXPECT_TRUE(pq->isOpen());

    click(pq, Qt::LeftButton);
    // The second signal in the spy's list belongs to the click that closes the section again.
    EXPECT_EQ(pqToggles.at(1).at(0), QVariant(false));
    EXPECT_FALSE(m_panel->findChild<PQParametersWidget*>()->isVisible());
    EXPECT_TRUE(m_panel->findChild<STParametersWidget*>()->isVisible());
}

TEST_F(EcgParametersDataWidgetTest, AHeaderDrawsTheStyleSheetsBackgroundBehindItsBannerAndArrow)
{
    QFile sheet(QStringLiteral(":/stylesheet/palvenor.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // Lets the style sheet change take effect before the header is measured and painted.
    flushEvents();
    ECGComplexHeaderWidget* qrs = header("qrsHeader");
    // Without the window background that rendering would add: only what the
    // header paints itself lands on the white.
    QImage image(qrs->size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it needs a known colour for the painted background
    // to stand out against.
    image.fill(Qt::white);
    qrs->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The spacer between banner and arrow shows the background.
    const QLabel* arrow = qrs->findChild<QLabel*>("arrow");
    const QLabel* banner = qrs->findChild<QLabel*>("banner");
    // Stops the test here if no picture was loaded, because the checks that follow depend on it.
    ASSERT_FALSE(banner->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(banner->pixmap(Qt::ReturnByValue).size(), QSize(186, 32));
    EXPECT_EQ(arrow->size(), QSize(16, 16));
    // The middle between the banner's right edge and the arrow's left edge, a column neither of
    // them covers.
    const int gapX = (banner->geometry().right() + arrow->geometry().left()) / 2;
    EXPECT_EQ(QColor(image.pixel(gapX, image.height() / 2)), QColor(0xe0, 0xe0, 0xe0));
    // The banner is the QRS one, not the PQ one it starts with.
    EXPECT_EQ(banner->pixmap(Qt::ReturnByValue).toImage(), QPixmap(QStringLiteral(":/pictures/banner-qrs")).toImage());
}

TEST_F(EcgParametersDataWidgetTest, EditsGoThroughTheSectionsIntoTheOpenRecord)
{
    loadWithLeads({C::II, C::V1});
    // One empty complex is enough to enable the global section; without a user complex it is
    // disabled and could not take the keys.
    ECGComplexGlobalList globals = {ECGComplexGlobalParameters()};
    m_editor.setUserComplexParameters(globals);
    // The section has to be open first, since a hidden input cannot take the focus.
    click(header("qrsHeader"), Qt::LeftButton);

    QLineEdit* qrs = m_panel->findChild<QRSParametersWidget*>()->findChild<QLineEdit*>("txtQRS");
    qrs->setFocus();
    qrs->selectAll();
    guievents::typeText(qrs, QStringLiteral("88"));
    // II comes first in the chooser, so the edit goes to the first complex of II without a choice
    // being made.
    EXPECT_DOUBLE_EQ(m_editor.getComplexParameters(User, C::II, 0).getParameter(ECGComplexLocalParameterTypes::QRS), 88);
    QLineEdit* gdp = m_panel->findChild<ECGGlobalParametersWidget*>()->findChild<QLineEdit*>("txtGdP");
    gdp->selectAll();
    guievents::typeText(gdp, QStringLiteral("7"));
    // The global complexes have no lead, so the editor is asked by index alone.
    EXPECT_DOUBLE_EQ(m_editor.getComplexParameters(User, 0).getParameter(ECGComplexGlobalParameterTypes::GdP), 7);
    QLineEdit* angle = m_panel->findChild<EcgBasicParametersWidget*>()->findChild<QLineEdit*>("angleTEdit");
    angle->selectAll();
    guievents::typeText(angle, QStringLiteral("-5"));
    // The angle belongs to the record as a whole and not to a complex, so it is read from the
    // automatic global parameters. The lone minus typed first is not a number and stores nothing;
    // "-5" does.
    EXPECT_EQ(m_editor.autoGlobalEcgParameters().angleT(), -5);
}

TEST_F(EcgParametersDataWidgetTest, TheEnglishCatalogueTranslatesTheCaptionsButNotTheLeads)
{
    loadWithLeads({C::aVR, C::V6});
    switchToEnglish();
    EXPECT_EQ(m_panel->findChild<QLabel*>("localTitle")->text(), "ECG local parameters:");
    EXPECT_EQ(m_panel->findChild<QLabel*>("leadCaption")->text(), "ECG Lead:");
    // Lead names are the same in both languages, and the switch must neither empty nor reorder the
    // chooser.
    EXPECT_EQ(items(), QStringList({"aVR", "V6"}));
}

} // namespace
