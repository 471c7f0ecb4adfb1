#include "PrePostUI/dlgs/legacy/NativeBridge.h"

#include <QWidget>
#include <QWindow>

#include <memory>

#include "cosim/ui/ObjectTreeHooks.h"
#include "mechanics/sensors/ListItemServices.h"
#include "plotter/Window.h"

namespace vd::window {

namespace {

void describeObject(dmsPassport* object, ObjectCaption& caption)
{
    ObjectRowWithIcon row;
    row.wantUnit = caption.wantUnit;
    row.fullNames = caption.fullName;
    DescribeObjectRowWithIcon(object, row, nullptr);
    caption.text = row.shownName;
    caption.icon = row.icon;
    caption.toolTip = row.description;
    if (caption.wantUnit) {
        caption.unitText = row.unitText;
        caption.unit = row.unit ? new Unit(*row.unit) : nullptr;
        caption.valueText = row.valueText;
    }
}

void collectTreeChildren(std::vector<dmsPassport*>& list, dmsPassport* object, int mode, int kind, int level,
                         const Unit* unit, int method)
{
    TreeUnitFilter filter;
    if (unit) {
        filter.unit = *unit;
        filter.match = true;
    }
    CollectTreeObjects(list, object, mode, kind, level, unit ? &filter : nullptr, method);
}

bool isObjectOfKind(int kind, dmsPassport* object) { return object && IsTypeAllowed(kind, object); }

bool applyObjectChange(dmsPassport* object) { return object && UpdateAndNotify(object); }

dmsPassport* findOrCreateDllVariable(const std::string& name, dmsPassport* scope)
{
    return ::FindOrCreateDllVariable(name, scope);
}

bool checkObjectName(const std::string& name, dmsPassport* object) { return IsValidObjectName(name, object); }

bool checkUnitText(const Unit* reference, const std::string& text) { return ::CheckUnitText(reference, text); }

bool parseUnitText(const std::string& text, Unit** unit)
{
    std::shared_ptr<Unit> parsed;
    if (!::ParseUnitText(text, &parsed) || !parsed)
        return false;
    if (unit) {
        if (*unit)
            **unit = *parsed;
        else
            *unit = new Unit(*parsed);
    }
    return true;
}

}  // namespace

NativeCallbacks& nativeCallbacks()
{
    static NativeCallbacks callbacks;
    return callbacks;
}

void InstallNativeCallbacks()
{
    NativeCallbacks& c = nativeCallbacks();
    c.DescribeObject = &describeObject;
    c.CollectTreeChildren = &collectTreeChildren;
    c.IsObjectOfKind = &isObjectOfKind;
    c.ApplyObjectChange = &applyObjectChange;
    c.FindOrCreateDllVariable = &findOrCreateDllVariable;
    c.CheckObjectName = &checkObjectName;
    c.CheckUnitText = &checkUnitText;
    c.ParseUnitText = &parseUnitText;
}

vdPlotter::Window* CreatePlotterInNativeWindow(std::uintptr_t nativeWindow)
{
    QWidget* parent = QWidget::find(static_cast<WId>(nativeWindow));
    vdPlotter::Window* window = vdPlotter::Window::create(parent);
    if (!window)
        return nullptr;
    if (!parent && window->view()) {
        // A window that is not Qt's: the view becomes a native child of it.
        QWidget* view = window->view();
        view->setAttribute(Qt::WA_NativeWindow);
        if (QWindow* foreign = QWindow::fromWinId(static_cast<WId>(nativeWindow)))
            if (QWindow* own = view->windowHandle())
                own->setParent(foreign);
    }
    window->setVisible(true);
    return window;
}

void DestroyPlotter(vdPlotter::Window*& window) { vdPlotter::Window::destroy(window); }

std::uint64_t PlotterNativeWindow(vdPlotter::Window* window)
{
    if (!window || !window->view())
        return 0;
    return static_cast<std::uint64_t>(window->view()->winId());
}

}  // namespace vd::window
