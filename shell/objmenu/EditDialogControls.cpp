/*
 * Builds the pieces the edit dialogs are put together from and maps command ids to what is shown
 * for them. AddEditToolButton ties most of it together: it asks the id tables for a tooltip, a
 * bitmap and a cell, gets the resources from the library, and keeps the caption when no usable
 * picture comes out. The widgets get the dialog as parent, so Qt deletes them with it.
 * ApplyEditDialogSizing keeps the one lasting state here, a size per dialog kind, and belongs
 * after the dialog has been given its opening size.
 */
#include "shell/objmenu/EditDialogControls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <map>

#include "base/TextCodec.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/ResourceLibrary.h"

namespace objmenu {

int EditToolTipId(int id)
{
    switch (id) {
    case 1:
    case 300: return 251;
    case 2:
    case 301: return 187;
    case 302: return 248;
    case 101: return 196;
    case 102: return 253;
    case 103: return 252;
    case 106: return 358;
    case 211: return 196;
    case 212: return 251;
    case 213: return 187;
    case 214: return 253;
    default: return 0;
    }
}

int EditToolBitmapId(int id)
{
    switch (id) {
    case 1:
    case 300: return 1416;
    case 2:
    case 301: return 1417;
    case 302:
    case 102: return 238;
    case 101: return 132;
    case 103: return 1421;
    case 106: return 239;
    case 211: return 132;
    case 212: return 1416;
    case 213: return 1417;
    case 214: return 238;
    default: return 0;
    }
}

// Cells count from 0, left to right. An id without a case gets cell 0; the index plays no part
// when the picture is not a strip.
int EditToolImageIndex(int id)
{
    switch (id) {
    case 302: return 1;
    case 106: return 11;
    default: return 0;
    }
}

QCheckBox* AddParameterToggle(QDialog* dialog, QBoxLayout* bar, const char* objectName)
{
    auto* toggle = new QCheckBox(QString::fromUtf8("Параметр агрегата"), dialog);
    toggle->setObjectName(objectName);
    bar->addWidget(toggle);
    return toggle;
}

QLineEdit* AddNameRow(QDialog* dialog, QBoxLayout* layout, const char* objectName, int stretch)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("Имя:"), dialog));
    auto* name = new QLineEdit(dialog);
    name->setObjectName(objectName);
    row->addWidget(name, stretch);
    layout->addLayout(row);
    return name;
}

QPushButton* AddEditToolButton(QDialog* dialog, QBoxLayout* bar, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), dialog);
    button->setObjectName(QStringLiteral("c%1").arg(id));
    // Qt makes push buttons in a dialog auto-default, so Enter in a field could otherwise press
    // one of these.
    button->setAutoDefault(false);
    const vdwin::ResourceLibrary& library = vdwin::resourceLibrary();
    if (const int tip = EditToolTipId(id); tip != 0)
        if (const auto tipText = library.String(tip))
            button->setToolTip(QString::fromStdString(toUtf8(*tipText)));
    if (const int bitmap = EditToolBitmapId(id); bitmap != 0) {
        const QString path = library.BitmapPath(bitmap);
        if (!path.isEmpty()) {
            // A strip of square pictures gives the button its own cell: the whole strip, squeezed into the
            // button, showed as an empty button.
            QPixmap picture(path);
            // A picture wider than it is high is cut into cells as wide as its height. At 16
            // pixels high, index 11 copies x 176 to 191 and so needs a width of at least 192; a
            // narrower strip gives a null picture and the caption stays.
            if (const int cell = picture.height(); cell > 0 && picture.width() > cell) {
                const int index = EditToolImageIndex(id);
                picture = (index + 1) * cell <= picture.width() ? picture.copy(index * cell, 0, cell, cell) : QPixmap();
            }
            const QIcon icon(picture);
            if (!picture.isNull() && !icon.isNull()) {
                button->setIcon(icon);
                button->setText(QString());
                // The caption has just been cleared, so it moves to the tooltip when the library
                // gave none.
                if (button->toolTip().isEmpty())
                    button->setToolTip(QString::fromUtf8(text));
            }
        }
    }
    // With a null bar the button is only a child of the dialog, and the caller has to place it.
    if (bar)
        bar->addWidget(button);
    return button;
}

bool EditObjectComment(dmsPassport* object) { return object && RunObjectCommandFor(10030, object); }

void ApplyEditDialogSizing(QDialog* dialog, const std::string& kind)
{
    static std::map<std::string, QSize> smallest;
    // try_emplace keeps the first size stored for a kind, so a later opening gets the old minimum
    // although a new size is worked out for the argument. The map lasts as long as the program
    // runs.
    dialog->setMinimumSize(
        smallest.try_emplace(kind, dialog->size().expandedTo(dialog->minimumSizeHint())).first->second);
    if (QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen())
        dialog->setMaximumSize(screen->size());
}

}  // namespace objmenu
