/*
 * Each tool operation clears all three flags, sets its own and lets updateToolSettings() derive
 * drag, so switching one tool on switches the other off. The coordinate setters share one template
 * that stores and announces.
 */
#include "viewmodels/maingraphvm.h"

MainGraphVM::MainGraphVM(QObject* parent)
    : QObject(parent)
{ }

void MainGraphVM::resetTools()
{
    m_dragActive = false;
    m_rulerActive = false;
    m_magnifierActive = false;
}

void MainGraphVM::updateToolSettings()
{
    // With the ruler off and the magnifier on, drag is !true = false; with both off it is !false =
    // true.
    m_dragActive = m_rulerActive ? false : !m_magnifierActive;
    emit toolSettingsChanged();
}

void MainGraphVM::toggleRuler()
{
    // Read before resetTools() clears it; otherwise the toggle would find false each time and
    // could only switch the ruler on.
    const bool wasActive = m_rulerActive;
    resetTools();
    m_rulerActive = !wasActive;
    updateToolSettings();
}

void MainGraphVM::setRulerActive(bool active)
{
    // This runs for false as well, so setRulerActive(false) also ends an active magnifier and
    // leaves panning.
    resetTools();
    m_rulerActive = active;
    updateToolSettings();
}

void MainGraphVM::toggleMagnifier()
{
    const bool wasActive = m_magnifierActive;
    resetTools();
    m_magnifierActive = !wasActive;
    updateToolSettings();
}

void MainGraphVM::setMagnifierActive(bool active)
{
    resetTools();
    m_magnifierActive = active;
    updateToolSettings();
}

template <typename T> void MainGraphVM::setPointerValue(T& field, T value)
{
    // One signal per coordinate: moving a point by X and then Y announces twice, the first time
    // with the new X and the old Y.
    field = value;
    emit pointerChanged();
}

void MainGraphVM::setCurrentChannel(ECGChannelNames value)
{
    setPointerValue(m_currentChannel, value);
}

void MainGraphVM::setRulerChannel(ECGChannelNames value)
{
    setPointerValue(m_rulerChannel, value);
}

void MainGraphVM::setCurrentX(double value)
{
    setPointerValue(m_currentX, value);
}

void MainGraphVM::setCurrentY(double value)
{
    setPointerValue(m_currentY, value);
}

void MainGraphVM::setRulerAX(double value)
{
    setPointerValue(m_rulerAX, value);
}

void MainGraphVM::setRulerAY(double value)
{
    setPointerValue(m_rulerAY, value);
}

void MainGraphVM::setRulerBX(double value)
{
    setPointerValue(m_rulerBX, value);
}

void MainGraphVM::setRulerBY(double value)
{
    setPointerValue(m_rulerBY, value);
}

void MainGraphVM::setDrawAX(double value)
{
    setPointerValue(m_drawAX, value);
}

void MainGraphVM::setDrawAY(double value)
{
    setPointerValue(m_drawAY, value);
}

void MainGraphVM::setDrawBX(double value)
{
    setPointerValue(m_drawBX, value);
}

void MainGraphVM::setDrawBY(double value)
{
    setPointerValue(m_drawBY, value);
}
