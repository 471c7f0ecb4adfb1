// Hooks through which the plotting library asks its host what only the host knows: unit
// comparison and conversion, unit checks, new one-graph windows, modal-dialog and resize notices.
#pragma once

#include "plotter/Export.h"

#include <string>
#include <vector>

// A forward declaration is enough, as the class takes QString only by reference.
class QString;

namespace vdPlotter {

class Window;

// Everything is static, so there is one set of hooks for the whole process. The hooks are plain
// function pointers and cannot carry captured state: a lambda fits only without captures. Calls
// run directly on the caller's thread, and nothing here locks the pointers.
class VDPLOTTER_EXPORT Callbacks {
public:
    using AreUnitsEqualFunc = bool (*)(const std::string& units1, const std::string& units2);
    using ConvertValueFunc = bool (*)(double value, const std::string& fromUnits, const std::string& toUnits,
                                      double& result);
    using IsCorrectUnitsFunc = bool (*)(const std::string& quantityName, const std::string& units,
                                        std::string& message);
    using CreateSingleGraphWindowFunc = Window* (*)(const std::string& abscissaName, const std::string& plotName);
    using NotifyFunc = void (*)();
    using WindowResizeRequestFunc = void (*)(Window* window, int width, int height);
    using ComputeFunctionFunc = void (*)(const std::string& name, const std::vector<double>& first,
                                         const std::vector<double>& second, unsigned int count, double value,
                                         std::vector<double>* result);

    // Each setter overwrites the previous pointer, and passing null brings back the wrapper's
    // fallback answer.
    static void setAreUnitsEqualFuncPtr(const AreUnitsEqualFunc f);
    static void setConvertValueToNewUnitsFuncPtr(const ConvertValueFunc f);
    static void setIsCorrectUnitsFuncPtr(const IsCorrectUnitsFunc f);
    static void setCreateSingleGraphWindowFuncPtr(const CreateSingleGraphWindowFunc f);
    static void setModalDialogAboutToOpenFuncPtr(const NotifyFunc f);
    static void setModalDialogClosedFuncPtr(const NotifyFunc f);
    static void setWindowResizeRequestFuncPtr(const WindowResizeRequestFunc f);
    static void setComputeFunctionOnPointSetFuncPtr(const ComputeFunctionFunc f);

    // False means either that the units differ or that no hook is set; the caller cannot tell the
    // two apart.
    static bool areUnitsEqual(const QString& units1, const QString& units2);
    static bool convertValueToNewUnits(double value, const QString& from, const QString& to, double& result);
    static bool isCorrectUnits(const QString& quantityName, const QString& units, QString& message);
    // Returns null when no hook is set, so the caller has to test the window before using it.
    static Window* createSingleGraphWindow(const QString& abscissaName, const QString& plotName);
    static void notifyAboutModalDialogOpen();
    static void notifyAboutModalDialogClose();
    static void sendWindowResizeRequest(Window* window, int width, int height);
    // The count goes to the host as given, without a comparison with the sizes of the two vectors.
    // A null result is accepted while no hook is set; otherwise it is passed on as it is.
    static void computeFunctionOnPointSet(const QString& name, const std::vector<double>& first,
                                          const std::vector<double>& second, unsigned int count, double value,
                                          std::vector<double>* result);

    // Assignment has nothing to copy because no object holds state of its own. Declaring the move
    // assignment also deletes the implicit copy constructor.
    Callbacks& operator=(const Callbacks&) { return *this; }
    Callbacks& operator=(Callbacks&&) { return *this; }

    static AreUnitsEqualFunc m_p_are_units_equal_func;
    static ConvertValueFunc m_p_convert_value_to_new_units_func;
    static IsCorrectUnitsFunc m_p_is_correct_units_func;
    static CreateSingleGraphWindowFunc m_p_create_single_graph_window_func;
    static NotifyFunc m_p_modal_dialog_about_to_open_func;
    static NotifyFunc m_p_modal_dialog_closed_func;
    static WindowResizeRequestFunc m_p_window_resize_request_func;
    static ComputeFunctionFunc m_p_compute_function_on_point_set_func;
};

}  // namespace vdPlotter
