// The file spaces that the library browsers show: the computer's files, built-in models and the user library.
#pragma once

#include <QMetaType>
#include <QObject>

namespace vd::window {
Q_NAMESPACE

enum class FileSpace { Unset = 0, Computer = 1, Model = 2, UserModel = 3 };
Q_ENUM_NS(FileSpace)

}  // namespace vd::window
