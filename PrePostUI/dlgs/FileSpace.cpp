// The meta-object data of the file spaces (the enumeration is declared with Q_NAMESPACE in its header).
#include "PrePostUI/dlgs/FileSpace.h"
