// The failures of kernel-backed contact evaluation. They carry no data; the minimisers turn them into failed
// evaluations, elsewhere the command that started the work reports what() as a message.
#pragma once

#include <exception>

class RGKPositionEvaluationException : public std::exception {
public:
    const char* what() const noexcept override { return "E: Ошибка расчета положения точки в ядре RGK"; }
};

class RGKNormalEvaluationException : public std::exception {
public:
    const char* what() const noexcept override { return "E: Ошибка расчета нормали на поверхности в ядре RGK"; }
};

class RGKTangentEvaluationException : public std::exception {
public:
    const char* what() const noexcept override { return "E: Ошибка расчета касательной в ядре RGK"; }
};
