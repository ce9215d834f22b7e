/*
 * Checks which widget the provider picks as the topmost window: an active modal dialog before its
 * main window, a main window even when hidden, and null with one logged line when there is none.
 * The tests depend on the application's global list of top-level widgets, so a widget left over
 * from another test would upset them.
 */
#include "viewmodels/topwindowprovider.h"

#include "support/logcapture.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kNoWindowLine = QStringLiteral("cannot find topmost window!\n");

TEST(TopWindowProvider, IsOneInstanceOwnedByTheApplication)
{
    TopWindowProvider* provider = TopWindowProvider::instance();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider, TopWindowProvider::instance());
    EXPECT_EQ(provider->parent(), QCoreApplication::instance());
}

TEST(TopWindowProvider, WithNoWindowAtAllGivesNullAndOneLinePerCall)
{
    ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty());
    LogCapture log;
    TopWindowProvider provider;
    EXPECT_EQ(provider.topLevelWidget(), nullptr);
    EXPECT_EQ(log.count(kNoWindowLine), 1);
    EXPECT_EQ(provider.topLevelWidget(), nullptr);
    EXPECT_EQ(log.count(kNoWindowLine), 2);
}

TEST(TopWindowProvider, FindsAHiddenMainWindowAmongOtherTopLevelWidgets)
{
    QWidget plain;   // a top-level widget that is not a main window comes first
    QMainWindow window;
    // With no active window, the answer has to come from a search of the top-level widgets.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    LogCapture log;
    EXPECT_EQ(TopWindowProvider().topLevelWidget(), &window);
    EXPECT_EQ(log.count(kNoWindowLine), 0);
}

TEST(TopWindowProvider, PrefersTheModalDialogOverTheMainWindow)
{
    QMainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(TopWindowProvider().topLevelWidget(), &window);

    QDialog dialog(&window);
    QWidget* seen = nullptr;
    // exec() blocks, so the question is asked from a timer that fires inside the dialog's own
    // event loop; reject() then ends that loop.
    QTimer::singleShot(0, &dialog, [&]() {
        seen = TopWindowProvider().topLevelWidget();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(seen, &dialog);
}

} // namespace
