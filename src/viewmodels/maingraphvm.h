#pragma once

#include "model/ecgenumerations.h"

#include <QObject>

// The graph tool state shared by the graphs, the main window and the
// recording toolbar, and the coordinates the graph tools report: the lead and
// value under the pointer, the two ruler points and the two ruler points as
// last drawn.
//
// Exactly one tool is active: the ruler, the magnifier, or panning (drag)
// when neither of the others is. Every tool operation announces the state
// once by toolSettingsChanged(), also when nothing changed; every coordinate
// setter announces pointerChanged(), also for the value already held.
// GUI thread only.
class MainGraphVM : public QObject
{
    Q_OBJECT
public:
    explicit MainGraphVM(QObject* parent = nullptr);

    ECGChannelNames currentChannel() const { return m_currentChannel; }
    ECGChannelNames rulerChannel() const { return m_rulerChannel; }
    bool dragActive() const { return m_dragActive; }
    bool rulerActive() const { return m_rulerActive; }
    bool magnifierActive() const { return m_magnifierActive; }
    // Seconds from the start of the drawn data under the pointer.
    double currentX() const { return m_currentX; }
    // The value under the pointer: raw sample / 1000 (mV; ohms for
    // respiration).
    double currentY() const { return m_currentY; }
    // Ruler points in plot millimetres.
    double rulerAX() const { return m_rulerAX; }
    double rulerAY() const { return m_rulerAY; }
    double rulerBX() const { return m_rulerBX; }
    double rulerBY() const { return m_rulerBY; }
    // The ruler points as the overlay last painted them.
    double drawAX() const { return m_drawAX; }
    double drawAY() const { return m_drawAY; }
    double drawBX() const { return m_drawBX; }
    double drawBY() const { return m_drawBY; }

signals:
    void toolSettingsChanged();
    void pointerChanged();

public slots:
    void toggleRuler();
    void setRulerActive(bool active);
    void toggleMagnifier();
    void setMagnifierActive(bool active);

    void setCurrentChannel(ECGChannelNames value);
    void setRulerChannel(ECGChannelNames value);
    void setCurrentX(double value);
    void setCurrentY(double value);
    void setRulerAX(double value);
    void setRulerAY(double value);
    void setRulerBX(double value);
    void setRulerBY(double value);
    void setDrawAX(double value);
    void setDrawAY(double value);
    void setDrawBX(double value);
    void setDrawBY(double value);

private:
    // All three tools off; announces nothing.
    void resetTools();
    // Derives drag from the other two tools and announces the state.
    void updateToolSettings();
    template <typename T> void setPointerValue(T& field, T value);

    ECGChannelNames m_currentChannel = ECGChannelNames::None;
    ECGChannelNames m_rulerChannel = ECGChannelNames::None;
    bool m_dragActive = true;
    bool m_rulerActive = false;
    bool m_magnifierActive = false;
    double m_currentX = 0.0;
    double m_currentY = 0.0;
    double m_rulerAX = 0.0;
    double m_rulerAY = 0.0;
    double m_rulerBX = 0.0;
    double m_rulerBY = 0.0;
    double m_drawAX = 0.0;
    double m_drawAY = 0.0;
    double m_drawBX = 0.0;
    double m_drawBY = 0.0;
};
