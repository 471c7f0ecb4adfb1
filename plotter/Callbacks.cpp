/*
 * Holds one function pointer per host service in static storage and forwards the library's calls
 * through it, turning QString arguments into UTF-8 std::string on the way out and host text into
 * QString on the way back. A wrapper whose pointer is still null does not fail: it answers false
 * or null, empties the result, or does nothing. The host therefore has to store its pointers
 * before the library needs real answers. The two free functions at the end do the decoding, and
 * the unit check uses one of them for its message.
 */
#include "plotter/Callbacks.h"
#include "plotter/HostText.h"

#include "base/TextCodec.h"

#include <QCoreApplication>
#include <QString>

namespace vdPlotter {

// Null is a constant initialiser, so a pointer stored during another file's static initialisation
// is not wiped later.
Callbacks::AreUnitsEqualFunc Callbacks::m_p_are_units_equal_func = nullptr;
Callbacks::ConvertValueFunc Callbacks::m_p_convert_value_to_new_units_func = nullptr;
Callbacks::IsCorrectUnitsFunc Callbacks::m_p_is_correct_units_func = nullptr;
Callbacks::CreateSingleGraphWindowFunc Callbacks::m_p_create_single_graph_window_func = nullptr;
Callbacks::NotifyFunc Callbacks::m_p_modal_dialog_about_to_open_func = nullptr;
Callbacks::NotifyFunc Callbacks::m_p_modal_dialog_closed_func = nullptr;
Callbacks::WindowResizeRequestFunc Callbacks::m_p_window_resize_request_func = nullptr;
Callbacks::ComputeFunctionFunc Callbacks::m_p_compute_function_on_point_set_func = nullptr;

void Callbacks::setAreUnitsEqualFuncPtr(const AreUnitsEqualFunc f) { m_p_are_units_equal_func = f; }
void Callbacks::setConvertValueToNewUnitsFuncPtr(const ConvertValueFunc f) { m_p_convert_value_to_new_units_func = f; }
void Callbacks::setIsCorrectUnitsFuncPtr(const IsCorrectUnitsFunc f) { m_p_is_correct_units_func = f; }
void Callbacks::setCreateSingleGraphWindowFuncPtr(const CreateSingleGraphWindowFunc f)
{
    m_p_create_single_graph_window_func = f;
}
void Callbacks::setModalDialogAboutToOpenFuncPtr(const NotifyFunc f) { m_p_modal_dialog_about_to_open_func = f; }
void Callbacks::setModalDialogClosedFuncPtr(const NotifyFunc f) { m_p_modal_dialog_closed_func = f; }
void Callbacks::setWindowResizeRequestFuncPtr(const WindowResizeRequestFunc f) { m_p_window_resize_request_func = f; }
void Callbacks::setComputeFunctionOnPointSetFuncPtr(const ComputeFunctionFunc f)
{
    m_p_compute_function_on_point_set_func = f;
}

bool Callbacks::areUnitsEqual(const QString& units1, const QString& units2)
{
    if (!m_p_are_units_equal_func)
        return false;
    return m_p_are_units_equal_func(units1.toStdString(), units2.toStdString());
}

bool Callbacks::convertValueToNewUnits(double value, const QString& from, const QString& to, double& result)
{
    // Without a hook the result keeps whatever the caller had in it, so only the returned flag
    // tells whether it may be used.
    if (!m_p_convert_value_to_new_units_func)
        return false;
    return m_p_convert_value_to_new_units_func(value, from.toStdString(), to.toStdString(), result);
}

bool Callbacks::isCorrectUnits(const QString& quantityName, const QString& units, QString& message)
{
    if (!m_p_is_correct_units_func) {
        message = QCoreApplication::translate("vdPlotter", "Test function is unavailable");
        return false;
    }
    // The host writes into a std::string first because its bytes may not be UTF-8. The message is
    // overwritten on success too, so an earlier text does not survive the call.
    std::string text;
    const bool ok = m_p_is_correct_units_func(quantityName.toStdString(), units.toStdString(), text);
    message = hostTextToQString(text);
    return ok;
}

Window* Callbacks::createSingleGraphWindow(const QString& abscissaName, const QString& plotName)
{
    if (!m_p_create_single_graph_window_func)
        return nullptr;
    return m_p_create_single_graph_window_func(abscissaName.toStdString(), plotName.toStdString());
}

void Callbacks::notifyAboutModalDialogOpen()
{
    if (m_p_modal_dialog_about_to_open_func)
        m_p_modal_dialog_about_to_open_func();
}

void Callbacks::notifyAboutModalDialogClose()
{
    if (m_p_modal_dialog_closed_func)
        m_p_modal_dialog_closed_func();
}

void Callbacks::sendWindowResizeRequest(Window* window, int width, int height)
{
    if (m_p_window_resize_request_func)
        m_p_window_resize_request_func(window, width, height);
}

void Callbacks::computeFunctionOnPointSet(const QString& name, const std::vector<double>& first,
                                          const std::vector<double>& second, unsigned int count, double value,
                                          std::vector<double>* result)
{
    // With no hook the output is emptied, so values from an earlier call cannot be taken for fresh
    // ones.
    if (m_p_compute_function_on_point_set_func)
        m_p_compute_function_on_point_set_func(name.toStdString(), first, second, count, value, result);
    else if (result)
        result->clear();
}

}  // namespace vdPlotter

// Texts that are not valid UTF-8 are Windows-1251 on the host's side; Qt's local 8-bit codec is
// UTF-8 here, so the one project codec decodes them.
QString hostTextToQString(const std::string& text)
{
    // Decoding as UTF-8 puts U+FFFD in place of malformed bytes, which serves as the test here.
    // The bytes CF F0, for example, are two Cyrillic letters in Windows-1251 but a broken UTF-8
    // sequence, so they go on to the second decoding. Plain ASCII returns at once.
    const QString utf = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (!utf.contains(QChar(0xFFFD), Qt::CaseSensitive))
        return utf;
    const std::string converted = toUtf8(text);
    return QString::fromUtf8(converted.data(), static_cast<qsizetype>(converted.size()));
}

// Each text is decoded by itself, so one list may mix both encodings. Order and count are kept,
// and empty texts stay as empty entries.
QList<QString> hostTextsToQStringList(const std::vector<std::string>& texts)
{
    QList<QString> list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& t : texts)
        list.append(hostTextToQString(t));
    return list;
}
