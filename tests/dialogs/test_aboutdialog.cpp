/*
 * Shows the About dialog offscreen, checks its title, texts and logo, and closes it in two ways:
 * the OK button accepts, Escape rejects.
 */
#include "dialogs/aboutdialog.h"

#include "support/offscreenwidgetfixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// At global scope because Q_INIT_RESOURCE declares an external function and would not link from
// inside a namespace.
static void initAboutResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

using AboutDialogTest = OffscreenWidgetFixture;

TEST_F(AboutDialogTest, ShowsTheLogoNameAndVersionAndClosesAcceptedByOk)
{
    initAboutResources();
    auto* dialog = showWidget(new AboutDialog, QSize(475, 211));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("О программе \"Просмотр ЭКГ Нелво\""));
    auto* version = dialog->findChild<QLabel*>(QStringLiteral("versionValueLabel"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("1.0.0"));
    auto* logo = dialog->findChild<QLabel*>(QStringLiteral("logoLabel"));
    ASSERT_NE(logo, nullptr);
    // ReturnByValue selects the overload that returns a pixmap instead of a pointer, so a missing
    // logo shows as a null pixmap.
    EXPECT_FALSE(logo->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("nameLabel"))->text(),
        QStringLiteral("Просмотрщик ЭКГ Нелво"));

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(AboutDialogTest, EscapeClosesItRejected)
{
    auto* dialog = showWidget(new AboutDialog, QSize(475, 211));
    // A new QDialog already has the result Rejected; starting from Accepted proves that Escape set
    // it.
    dialog->setResult(QDialog::Accepted);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

} // namespace
