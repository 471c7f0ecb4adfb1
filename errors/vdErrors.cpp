#include "errors/vdErrors.h"

namespace vd {

std::string errorText(int group, int code)
{
    if (group == 0 && code == 1)
        return "E: Встречена ошибка в файле @1 (строка - @2, колонка - @3)";
    return {};
}

}  // namespace vd
