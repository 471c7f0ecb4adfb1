/*
 * Holds the thirteen outcome texts as constant byte arrays and hands them out in two ways: as a
 * table of views indexed by message value, and as the what() texts of the four exceptions. Both
 * refer to the same static arrays, so nothing is allocated at run time and a what() pointer stays
 * valid after its exception is gone. A text is tied to its code by position alone, so t0 to t12
 * must keep the order of the enum.
 */
#include "solver/nlsolver/NLSolverMessages.h"

#include <cstddef>

namespace Mekvora::NLSolver {
namespace {

// The texts are written here in UTF-8 for readability and turned into the core's Windows-1251 bytes at
// compile time; only ASCII and the Russian alphabet occur in them.
template <std::size_t N>
struct Cp1251Text {
    // Two UTF-8 bytes become one here, so the output never outgrows N - 1 bytes and the
    // zero-filled rest terminates the string.
    char bytes[N]{};
    std::size_t size = 0;

    constexpr explicit Cp1251Text(const char (&utf8)[N])
    {
        std::size_t i = 0;
        while (i + 1 < N) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                bytes[size++] = static_cast<char>(c);
                ++i;
                continue;
            }
            // Joins the low five bits of the lead byte with the low six of the next: D0 9F gives
            // 0x41F, which the alphabet range below maps to 0xCF. A longer sequence would be
            // misread.
            const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            unsigned out = '?';
            if (code >= 0x410 && code <= 0x44F)
                out = code - 0x410 + 0xC0;
            else if (code == 0x401)
                out = 0xA8;
            else if (code == 0x451)
                out = 0xB8;
            bytes[size++] = static_cast<char>(out);
            i += 2;
        }
    }
    constexpr std::string_view view() const { return {bytes, size}; }
};

constexpr Cp1251Text t0("I: Расчет успешно завершен, найдена оптимальная точка");
constexpr Cp1251Text t1("E: Не удалось достигнуть требуемой точности оптимизируемых параметров");
constexpr Cp1251Text t2("E: Не удалось достигнуть требуемой точности выполнения ограничений");
constexpr Cp1251Text t3("E: Определитель матрицы Гёссе равен нулю");
constexpr Cp1251Text t4("E: Для метода IPOPT начальная точка должна удовлетворять ограничениям типа неравенство");
constexpr Cp1251Text t5("I: Расчет успешно завершен");
constexpr Cp1251Text t6("E: Не удалось достигнуть требуемой точности решения системы нелинейных уравнений");
constexpr Cp1251Text t7("E: Расчет остановлен пользователем");
constexpr Cp1251Text t8("E: Выход за допустимые границы при решении системы нелинейных уравнений");
constexpr Cp1251Text t9("E: Невозможно рассчитать целевую функцию");
constexpr Cp1251Text t10("E: Невозможно рассчитать функцию невязки");
constexpr Cp1251Text t11("E: Невозможно рассчитать производную функции невязки");
constexpr Cp1251Text t12("E: Метод IPOPT может быть использован только для решения задачи с ограничениями");

}  // namespace

const std::array<std::string_view, 13> NLSolverMessageText = {t0.view(),  t1.view(),  t2.view(), t3.view(), t4.view(),
                                                              t5.view(),  t6.view(),  t7.view(), t8.view(), t9.view(),
                                                              t10.view(), t11.view(), t12.view()};

const char* ObjectiveFunctionException::what() const noexcept { return t9.bytes; }
const char* ResidualFunctionException::what() const noexcept { return t10.bytes; }
const char* DerivativeFunctionException::what() const noexcept { return t11.bytes; }
const char* StopException::what() const noexcept { return t7.bytes; }

}  // namespace Mekvora::NLSolver
