// The window's message boxes show the names they quote as they stand.

#include "app/mainwindowprompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs each kind of prompt with one text and inspects its box from a timer, since the call returns
// only after the modal box closes. The timer callback copies the box's format and text into locals
// and dismisses it; the checks follow.
struct BoxCase {
    const char* name;
    std::function<void(MainWindowPrompts&, const QString&)> show;
};

} // namespace

TEST(MainWindowPromptsTest, BoxesShowAMarkupLikeNameAsItStands)
{
    // Under Qt::AutoText the <b> pair would make this rich text and the tags would vanish on
    // screen.
    const QString text = QStringLiteral("Невозможно прочитать файл <b>x</b>.iecg");
    const BoxCase cases[] = {
        { "information", [](MainWindowPrompts& p, const QString& t) { p.information(nullptr, QString(), t); } },
        { "warning", [](MainWindowPrompts& p, const QString& t) { p.warning(nullptr, QString(), t); } },
        { "question", [](MainWindowPrompts& p, const QString& t) { p.question(nullptr, QString(), t); } },
        { "confirm", [](MainWindowPrompts& p, const QString& t) { p.confirm(nullptr, QString(), t); } },
        { "critical", [](MainWindowPrompts& p, const QString& t) { p.critical(nullptr, QString(), t); } },
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        // Starts as AutoText, so a box that was never seen fails the format check too.
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No message box is up yet; the repeating timer looks again 10 ms later.
            if (!box)
                return;
            closer.stop();
            seen = true;
            format = box->textFormat();
            shown = box->text();
            box->done(QMessageBox::No);
        });
        closer.start();
        MainWindowPrompts prompts;
        c.show(prompts, text);
        EXPECT_TRUE(seen);
        // text() returns the string as set even when it is rendered as rich text, so the format
        // needs its own check.
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(shown, text);
    }
}
