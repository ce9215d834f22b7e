// Loaded into the real program by a process test. After the main window is
// shown, clicks the push button whose text ECG_PROBE_CLICK names (in UTF-8)
// and writes one line in ASCII to the standard error:
//   "probe: clicked; docks shown: <count>; done"
//   "probe: no button; done"                     (none after 30 s)

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

namespace {

constexpr int GiveUpMs = 30000;

void report(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

QMainWindow* shownMainWindow()
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        auto* window = qobject_cast<QMainWindow*>(widget);
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Looks for the window and the button of its right-hand tool bar (the side
// bar) on every tick until it has clicked or given up.
class WindowProbe : public QObject
{
public:
    explicit WindowProbe(const QString& buttonText)
        : m_text(buttonText)
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
        m_elapsed.start();
    }

private:
    void tick()
    {
        if (m_elapsed.elapsed() > GiveUpMs) {
            m_timer.stop();
            report(QStringLiteral("probe: no button; done"));
            return;
        }
        QMainWindow* window = shownMainWindow();
        if (!window)
            return;
        if (!m_resized) {
            // The size of a common screen, where the side bar shows all its
            // buttons.
            m_resized = true;
            window->resize(1600, 1000);
            return;
        }
        for (QToolBar* bar : window->findChildren<QToolBar*>()) {
            if (window->toolBarArea(bar) != Qt::RightToolBarArea)
                continue;
            for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
                if (button->text() != m_text || !button->isVisible())
                    continue;
                m_timer.stop();
                button->click();
                // The docks show on the next turn of the loop at the latest.
                QTimer::singleShot(100, this, [this] { reportDocks(); });
                return;
            }
        }
    }

    void reportDocks()
    {
        int shown = 0;
        QMainWindow* window = shownMainWindow();
        const QList<QDockWidget*> docks
            = window ? window->findChildren<QDockWidget*>() : QList<QDockWidget*>();
        for (QDockWidget* dock : docks) {
            if (dock->isVisible())
                ++shown;
        }
        report(QStringLiteral("probe: clicked; docks shown: %1; done").arg(shown));
    }

    QString m_text;
    bool m_resized = false;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
};

} // namespace

class WindowProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "windowprobe.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QLatin1String("windowprobe"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new WindowProbe(QString::fromUtf8(qgetenv("ECG_PROBE_CLICK")));
    }
};

#include "windowprobe.moc"
