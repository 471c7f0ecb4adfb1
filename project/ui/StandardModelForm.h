// The dialog that edits the parameters of an assembly made from a standard model: headings, scalar
// parameters with their units and string parameters naming a library model, filtered by a search text.
#pragma once

#include "project/library/StandardModelParameters.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <memory>
#include <string_view>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace vd::window {

struct StandardModelFormUi {
    QFrame* frame = nullptr;
    QFrame* frame_2 = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QScrollArea* parameters = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* button_accept = nullptr;
    QPushButton* button_reject = nullptr;
};

class StandardModelForm : public QDialog {
    Q_OBJECT
public:
    explicit StandardModelForm(QWidget* parent = nullptr);
    ~StandardModelForm() override;

    // Reads the parameter block of the model text (Windows-1251) and builds the rows.
    void setModelText(std::string_view cp1251Text);

    std::unique_ptr<StandardModelFormUi> ui;
    std::vector<StandardModelParameter> parameters;
    QTimer* searchTimer = nullptr;

public slots:
    void searchText();
    void createWidgets();

protected slots:
    void chooseModel();
    void updateParameter(const QString& value);
    void checkParameter(bool is_assembly_parameter);

private:
    StandardModelParameter* senderEntry();
};

}  // namespace vd::window
