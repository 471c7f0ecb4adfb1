#include "solver/nlsolver/NLSolverMessages.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <memory>
#include <string>

namespace Mekvora::NLSolver {
namespace {

// Independent reference for the stored bytes: the C library's own converter.
std::string ToCp1251(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8;
    std::string out(in.size() * 2, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<std::size_t>(-1));
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(NLSolverMessages, TextsAreTheFixedCp1251Texts)
{
    const char* expected[13] = {
        "I: Расчет успешно завершен, найдена оптимальная точка",
        "E: Не удалось достигнуть требуемой точности оптимизируемых параметров",
        "E: Не удалось достигнуть требуемой точности выполнения ограничений",
        "E: Определитель матрицы Гёссе равен нулю",
        "E: Для метода IPOPT начальная точка должна удовлетворять ограничениям типа неравенство",
        "I: Расчет успешно завершен",
        "E: Не удалось достигнуть требуемой точности решения системы нелинейных уравнений",
        "E: Расчет остановлен пользователем",
        "E: Выход за допустимые границы при решении системы нелинейных уравнений",
        "E: Невозможно рассчитать целевую функцию",
        "E: Невозможно рассчитать функцию невязки",
        "E: Невозможно рассчитать производную функции невязки",
        "E: Метод IPOPT может быть использован только для решения задачи с ограничениями",
    };
    for (int m = 0; m < 13; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(std::string(NLSolverMessageText[m]), ToCp1251(expected[m]));
        const bool information = NLSolverMessageText[m].substr(0, 3) == "I: ";
        EXPECT_EQ(information, m == NLSolverMessages::OptimumFound || m == NLSolverMessages::Success);
    }
}

TEST(NLSolverMessages, ExceptionsCarryTheirCodeAndTheTableText)
{
    const std::unique_ptr<NLException> all[] = {
        std::make_unique<ObjectiveFunctionException>(), std::make_unique<ResidualFunctionException>(),
        std::make_unique<DerivativeFunctionException>(), std::make_unique<StopException>()};
    const NLSolverMessages::Message codes[] = {
        NLSolverMessages::ObjectiveFunctionFailed, NLSolverMessages::ResidualFunctionFailed,
        NLSolverMessages::DerivativeFunctionFailed, NLSolverMessages::StoppedByUser};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(all[k]->Code(), codes[k]);
        EXPECT_EQ(std::string(all[k]->what()), std::string(NLSolverMessageText[codes[k]]));
    }
    try {
        throw StopException();
    } catch (const NLException& e) {
        EXPECT_EQ(std::string(e.what()), ToCp1251("E: Расчет остановлен пользователем"));
    }
}

}  // namespace
}  // namespace Mekvora::NLSolver
