// Pieces that the analysis command dialogs build alike: the small tool buttons of their tables, a table over its
// four row buttons, the accept and reject row at their foot, the broadcast to the main frame and the lines of a
// report.
#pragma once

#include <QString>

#include <cstdint>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

namespace vd::window {

// A 28x28 tool button with a 24x24 icon from the resources.
QToolButton* toolButton(QWidget* parent, const QString& name, const char* icon, const QString& tip);
QToolButton* toolButton(QWidget* parent, const char* name, const char* icon, const QString& tip);

// A table in a box of its own above its row buttons: add, up, down and remove, named prefix + "Add", "Up",
// "Down", "Remove" and carrying the four tips in that order. The box goes into `into` and is returned.
QWidget* addTableWithRowButtons(QWidget* parent, QLayout* into, QTableView*& table, QToolButton* (&buttons)[4],
                                const char* tableName, const QString& prefix, const QString (&tips)[4]);

// The "Да" (default) and "Отмена" buttons, right-aligned in a row added to `main`, clicked into the dialog's
// accept and reject. The row is returned for a caller that names it.
QHBoxLayout* addAcceptRejectRow(QDialog* dialog, QBoxLayout* main, QPushButton*& accept, QPushButton*& reject,
                                const QString& acceptName = QStringLiteral("button_accept"),
                                const QString& rejectName = QStringLiteral("button_reject"));

// Sends a message to every window of the main frame, when there is one.
void broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam);

// Appends a non-empty line to a report, one line a row.
void addLine(QString& report, const QString& line);

}  // namespace vd::window
