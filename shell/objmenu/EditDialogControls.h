// The controls every edit dialog of value objects shares: its tool buttons (tooltip and picture from the
// resource library, the text when the library has no picture), the comment button and the sizing rule
// (never smaller than the dialog was the first time it opened, never larger than the screen).
#pragma once

#include <string>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QLineEdit;
class QPushButton;
class dmsPassport;

namespace objmenu {

// A tool button named "cNNN" after its command id, added to the bar; the text is shown when no picture is.
QPushButton* AddEditToolButton(QDialog* dialog, QBoxLayout* bar, int id, const char* text);

// The "Параметр агрегата" check box named objectName, added to the bar.
QCheckBox* AddParameterToggle(QDialog* dialog, QBoxLayout* bar, const char* objectName);

// The name row ("Имя:" and its field named objectName, stretched by stretch) added to the layout; its field.
QLineEdit* AddNameRow(QDialog* dialog, QBoxLayout* layout, const char* objectName, int stretch);

// The tooltip and the picture the edit dialogs give a command id (0 when none).
int EditToolTipId(int id);
int EditToolBitmapId(int id);
// The cell of the button's picture in its bitmap when the bitmap is a strip of square pictures.
int EditToolImageIndex(int id);

// The comment editor of the object (the same as the object menu's command 10030); true when it ran.
bool EditObjectComment(dmsPassport* object);

// The dialog's maximum size is the screen's; its minimum the size it had the first time a dialog of this
// kind opened.
void ApplyEditDialogSizing(QDialog* dialog, const std::string& kind);

}  // namespace objmenu
