#pragma once

#include "viewmodels/commandtype_s.h"

#include <QMap>
#include <QPointer>
#include <QString>

class ApplicationCommandVM;
class DefaultDeviceManager;
class ECGDocumentEditor;
class QAction;
class SampleRecorder;

// The private part of ApplicationCommandVM: the map of registered actions
// (not owned: they are children of the view model) and what the enabling
// handlers read.
class ApplicationCommandVMPrivate
{
public:
    explicit ApplicationCommandVMPrivate(ApplicationCommandVM* owner);

    // Registers `action` under the number with an icon of the normal picture
    // (normal mode, "on" state) and the disabled picture (disabled mode, "off"
    // state), both at 64 by 64, and the given enabled and visible state.
    // Throws std::logic_error "Такая команда уже существует" when the number
    // is registered already; nothing changes then.
    void AddAction(commandtype_s commandType, QAction* action, const QString& normalImage,
        const QString& disabledImage, bool enabled, bool visible);

    QMap<commandtype_s, QAction*> commands;
    QPointer<DefaultDeviceManager> manager;
    ApplicationCommandVM* owner;
    QPointer<ECGDocumentEditor> editor;
    QPointer<SampleRecorder> recorder;
};
