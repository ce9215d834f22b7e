/*
 * Builds the objects a settings dialog works on and offers helpers that find its widgets by object
 * name, operate them, and change settings or connect a device from outside. SetUp creates the
 * objects in order of dependency, and TearDown removes them in reverse, the dialog first. SetUp
 * makes no dialog, so a test calls open() before it uses child() or a helper built on it. Posted
 * events are delivered explicitly after steps that may queue some.
 */
#pragma once

// A settings dialog over the real user settings (in a temporary directory),
// the real lead visibility manager over an editor, and a device manager in
// the GUI thread that a fake device can connect to.

#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/recordedsamplebuffer.h"
#include "dialogs/settingsdialog.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/sessionmetatypes.h"
#include "support/fakecompounddevice.h"
#include "support/offscreenwidgetfixture.h"
#include "support/postedevents.h"
#include "support/usersettingsfixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QCoreApplication>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <memory>

// Only declared here; a source file linked into the test has to define it.
void initSettingsDialogResources();

class SettingsDialogRig : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        // Must come first: m_manager belongs to the base fixture and is handed to m_plots below.
        UserSettingsFixture::SetUp();
        initSettingsDialogResources();
        OffscreenWidgetFixture::applyTestLook();
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        // These constructors take raw pointers, so each object has to exist before the one that
        // receives it. The null parents leave ownership to the unique_ptrs alone.
        m_buffer = std::make_unique<RecordedSampleBuffer>(1000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        m_devices = std::make_unique<DefaultDeviceManager>();
        m_plots = std::make_unique<PlotVisualizationSettingsManager>(
            m_editor.get(), m_devices.get(), m_manager.get());
    }

    void TearDown() override
    {
        // Set only if followLanguage() ran. Removing a translator that is not installed does
        // nothing.
        if (m_english)
            QCoreApplication::removeTranslator(m_english.get());
        // The dialog holds pointers to the managers, so it goes before them.
        m_dialog.reset();
        deliverPostedEvents();
        if (m_devices->connectedDevice())
            m_devices->disconnectDevice();
        // Lets anything the disconnect posted arrive while the managers still exist.
        deliverPostedEvents();
        m_plots.reset();
        m_devices.reset();
        // m_buffer is left to the fixture's destructor and so outlives the editor that was given
        // its pointer.
        m_editor.reset();
    }

    // A new dialog, shown and exposed (the earlier one is deleted first).
    SettingsDialog* open()
    {
        // Without this line the assignment below would construct the new dialog while the old one
        // is still alive.
        m_dialog.reset();
        m_dialog = std::make_unique<SettingsDialog>(
            nullptr, m_manager.get(), m_plots.get(), m_devices.get());
        m_dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        deliverPostedEvents();
        // m_dialog keeps ownership; the pointer is valid until the next open() or TearDown.
        return m_dialog.get();
    }

    template <typename T> T* child(const char* name) const
    {
        // A miss records a failure but does not end the test, and the caller receives null.
        T* found = m_dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QStringList listNames(const char* name) const
    {
        auto* model = qobject_cast<QStringListModel*>(child<QListView>(name)->model());
        // The placeholder entry keeps a wrong model type from looking like an empty list.
        return model ? model->stringList() : QStringList { "<no model>" };
    }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void apply() { click(buttonOf(QDialogButtonBox::Apply)); }
    QPushButton* buttonOf(QDialogButtonBox::StandardButton which) const
    {
        return child<QDialogButtonBox>("buttonBox")->button(which);
    }
    void choose(const char* comboName, const QString& text)
    {
        QComboBox* box = combo(comboName);
        const int index = box->findText(text);
        // Inside a helper ASSERT leaves only this function, so the test itself runs on after a
        // missing entry.
        ASSERT_GE(index, 0) << comboName << " has no " << text.toStdString();
        // Emits currentIndexChanged but not activated, which Qt reserves for a choice by the user.
        box->setCurrentIndex(index);
    }

    void changeSettings(const std::function<void(UserSettings&)>& change)
    {
        // Edits a copy and hands it back in one call, however many values `change` alters.
        UserSettings settings = m_manager->userSettings();
        change(settings);
        m_manager->setUserSettings(settings);
    }
    void changePreferences(const std::function<void(ECGPreferenceSettings&)>& change)
    {
        // Two nested copies: the preferences return into the settings copy before that goes to the
        // manager, so the other settings keep their values.
        changeSettings([&](UserSettings& settings) {
            ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
            change(preferences);
            settings.setECGPreferenceSettings(preferences);
        });
    }

    void connectDevice(FakeCompoundDevice& device)
    {
        // The device stays the caller's property.
        m_devices->connectDevice(&device);
        deliverPostedEvents();
        ASSERT_EQ(m_devices->connectedDevice(), &device);
    }

    // Reloads the interface translation on every settings announcement, as
    // the program does: English for "en", none otherwise.
    void followLanguage()
    {
        m_english = std::make_unique<QTranslator>();
        // Loading alone changes no text; English is installed at the next settingsChanged, even if
        // the language is already "en".
        ASSERT_TRUE(m_english->load(QStringLiteral(":/viewer_en.qm")));
        QTranslator* english = m_english.get();
        UserSettingsManager* manager = m_manager.get();
        QObject::connect(manager, &UserSettingsManager::settingsChanged, manager,
            [manager, english] {
                // Removed first, so repeated announcements don't install the translator twice.
                QCoreApplication::removeTranslator(english);
                if (manager->userSettings().uiSettings().language() == QLatin1String("en"))
                    QCoreApplication::installTranslator(english);
            });
    }

    // Members are destroyed in reverse order, so this declaration order also puts the dialog first
    // and the buffer last.
    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    std::unique_ptr<DefaultDeviceManager> m_devices;
    std::unique_ptr<PlotVisualizationSettingsManager> m_plots;
    std::unique_ptr<QTranslator> m_english;
    std::unique_ptr<SettingsDialog> m_dialog;
};
