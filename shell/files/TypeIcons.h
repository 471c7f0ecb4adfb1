// The pictures of model-object types in the Qt trees and lists, and the help opener of the Qt dialogs.
#pragma once

#include <QIcon>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The icon of a type code (a copy of the table's); a null icon for a code without a picture.
QIcon objectTypeIcon(int typeCode);
// The table's rows in their order: the type code, its keyword in the vocabulary (empty for the program's own
// picture, -1) and its resource name (below ":/icons/dms_Objects/" unless it starts with ':').
struct TypeIconRow {
    int code;
    const char* keyword;
    const char* file;
};
const std::vector<TypeIconRow>& objectTypeIconTable();

// The help opener of the Qt dialogs: looks the marker's page up and keeps the marker as the help key of the
// frame. No help viewer exists, so nothing is shown; the page's address, empty when the marker is unknown.
std::string_view openHelp(std::string_view marker);
