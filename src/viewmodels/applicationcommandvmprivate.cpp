/*
 * Builds each command's two-picture icon, applies its start state to the action and files it under
 * its number.
 */
#include "viewmodels/applicationcommandvmprivate.h"

#include <QAction>
#include <QIcon>

#include <stdexcept>

ApplicationCommandVMPrivate::ApplicationCommandVMPrivate(ApplicationCommandVM* owner)
    : owner(owner)
{
}

void ApplicationCommandVMPrivate::AddAction(commandtype_s commandType, QAction* action,
    const QString& normalImage, const QString& disabledImage, bool enabled, bool visible)
{
    // The check precedes every change to the action; QMap::insert() further down would silently
    // replace the action registered earlier.
    if (commands.contains(commandType))
        throw std::logic_error("Такая команда уже существует");
    const QSize size(64, 64);
    QIcon icon;
    icon.addFile(normalImage, size, QIcon::Normal, QIcon::On);
    icon.addFile(disabledImage, size, QIcon::Disabled, QIcon::Off);
    action->setIcon(icon);
    action->setEnabled(enabled);
    action->setVisible(visible);
    commands.insert(commandType, action);
}
