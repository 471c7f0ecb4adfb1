// What the monitor window's files share: the counters and the current monitor, the background given to all
// monitors, the small text and model look-ups, and the picture widget the diagram is painted into.
#pragma once

#include <optional>

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsSensor.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/vdManager_5s.h"

namespace vdmon::monitor_internal {

inline int gLive = 0;
inline int gUntitled = 0;
inline QPointer<MonitorWindow> gCurrent;
// The background every monitor takes once one was given to all of them.
inline std::optional<std::uint32_t> gBackground;
inline constexpr int kScrollBarSize = 16;

inline QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

inline std::string resourceText(int id, const char* fallbackUtf8)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    std::string text = shell ? shell->LoadResourceString(id) : std::string();
    return text.empty() ? fromUtf8(fallbackUtf8) : text;
}

inline dmsPassport* findObject(const std::string& name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    assembly* root = store ? store->Root() : nullptr;
    return root ? static_cast<dmsPassport*>(root)->FindChild(name) : nullptr;
}

// A column's unit is the quantity's unit in the current unit system (unitInCurrentSystem).
inline Unit timeUnit()
{
    Unit u;
    parseUnit(u, "s");
    return unitInCurrentSystem(u);
}

inline Unit sensorUnit(dmsPassport* object)
{
    auto* sensor = dynamic_cast<dmsSensor*>(object);
    return sensor ? unitInCurrentSystem(sensor->VariableUnit()) : Unit{};
}

inline bool modelFixed()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

// The first default curve colour set against the monitors' background.
void AdaptFirstCurveColour();
// The window of a request; see MonitorOpening.cpp.
MonitorWindow* openRequested(const MonitorRequest& request, bool keep);

}  // namespace vdmon::monitor_internal

namespace vdmon {

class MonitorPicture : public QWidget {
public:
    explicit MonitorPicture(QWidget* parent) : QWidget(parent)
    {
        setObjectName("MonitorPicture");
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }
    monitor* owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (owner && owner->diagram && !owner->diagram->BackingImage().isNull())
            painter.drawImage(0, 0, owner->diagram->BackingImage());
        else
            painter.fillRect(rect(), Qt::white);
    }
    void resizeEvent(QResizeEvent*) override
    {
        // The picture is painted again at its new size over the ranges it shows: a run's widening ahead of its
        // newest point is no reason to change them.
        if (owner && owner->diagram)
            owner->Redraw();
    }
    void mousePressEvent(QMouseEvent* event) override { window()->PictureMouse(*event); }
    void mouseMoveEvent(QMouseEvent* event) override { window()->PictureMouse(*event); }
    void mouseReleaseEvent(QMouseEvent* event) override { window()->PictureMouse(*event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { window()->PictureMouse(*event); }
    // The monitor window handles the wheel.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    MonitorWindow* window() const { return static_cast<MonitorWindow*>(parentWidget()); }
};

}  // namespace vdmon
