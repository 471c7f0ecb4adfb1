// The program's exception without data: thrown after a (group, code) message was logged (or when
// nothing is to be said), and caught where the work was started, which then answers "no value".
#pragma once

#include <exception>

class MekvoraException : public std::exception {
public:
    const char* what() const noexcept override { return "MekvoraException"; }
};
