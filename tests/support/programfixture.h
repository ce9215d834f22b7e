#pragma once

#include "app/applicationshell.h"
#include "app/mainwindow.h"
#include "app/mainwindowprompts.h"
#include "database/ecgdbstorage.h"
#include "database/ecglocaldbstorage.h"
#include "settings/environmentsettingssource.h"
#include "support/onestartup.h"

#include <QApplication>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The program started in this process, as its `main` starts it, over a
// temporary settings root: the real shell, window, editor, recorder, threads
// and local storage, with the window's modal prompts behind their seam. The
// program starts once per process (see onestartup.h), so a test of a binary
// that runs several skips. Header-only, for the in-process program suites.
class ProgramFixture : public ::testing::Test
{
protected:
    using PromptsMaker = std::function<std::unique_ptr<MainWindowPrompts>()>;

    ~ProgramFixture() override
    {
        if (shell.threadsLeftBehind())
            onestartup::endsWithoutTeardown() = true;
    }

    void SetUp() override
    {
        if (!onestartup::runsAlone())
            GTEST_SKIP() << onestartup::SkipReason;
        ASSERT_TRUE(m_dir.isValid());
    }

    // Starts the program with `arguments` after its name; the window takes
    // the prompts `make` builds as it is prepared (without `make` it keeps
    // the toolkit's own dialogs and boxes). Answers the prompts made.
    MainWindowPrompts* startProgram(
        const QStringList& arguments = {}, const PromptsMaker& make = {})
    {
        if (make) {
            shell.setWindowPreparation([this, make](MainWindow& window) {
                std::unique_ptr<MainWindowPrompts> made = make();
                m_prompts = made.get();
                window.setPrompts(std::move(made));
            });
        }
        shell.startUp(QStringList { QStringLiteral("nelvoecgviewer") } + arguments);
        return m_prompts;
    }
    // Starts the program with prompts of the type given, built as the window
    // is prepared; answers them.
    template <typename Prompts>
    Prompts* startProgramWith(const QStringList& arguments = {})
    {
        const PromptsMaker make = [] { return std::make_unique<Prompts>(); };
        return static_cast<Prompts*>(startProgram(arguments, make));
    }
    // Starts the program like startProgramWith() and waits until its
    // database is open; null when it did not open within 10 s.
    template <typename Prompts>
    Prompts* startProgramOverOpenDatabase(const QStringList& arguments = {})
    {
        QSignalSpy opened(ECGLocalDBStorage::instance(), &ECGDBStorage::opened);
        Prompts* prompts = startProgramWith<Prompts>(arguments);
        return QTest::qWaitFor([&] { return opened.count() >= 1; }, 10000) ? prompts : nullptr;
    }

    // The critical boxes the shell shows, as "title|text", instead of showing
    // them.
    QStringList& captureCriticalBoxes()
    {
        shell.setCriticalBox([this](QWidget*, const QString& title, const QString& text) {
            m_criticalBoxes.append(title + QLatin1Char('|') + text);
        });
        return m_criticalBoxes;
    }

    // Closes the window from the event loop and takes the program down;
    // answers the exit code.
    int runAndClose()
    {
        QTimer::singleShot(0, shell.mainWindow(), [this] { shell.mainWindow()->close(); });
        return shell.shutDown(shell.run());
    }

    QTemporaryDir m_dir;
    EnvironmentSettingsSource::ScopedPathRoot m_root { m_dir.path() };
    // See captureCriticalBoxes(); it outlives the shell.
    QStringList m_criticalBoxes;
    ApplicationShell shell { *qApp };

private:
    MainWindowPrompts* m_prompts = nullptr;
};
