// The find and find-and-replace dialogs of the script editor: literal, case-sensitive search that wraps
// at the ends, and orange marks on every occurrence.
#pragma once

#include "shell/editors/Highlighter.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

class CodeEditor;
class MainWindow;

// The starts of the non-overlapping occurrences of `search` in `text`, in text order.
std::vector<qsizetype> findAllMatches(const QString& text, const QString& search);

class FindHighlighter : public Highlighter {
    Q_OBJECT
public:
    FindHighlighter(const QString& search, QTextDocument* document);
    ~FindHighlighter() override;
    QString searchText;

protected:
    void highlightBlock(const QString& text) override;
};

class FindDialog : public QDialog {
    Q_OBJECT
public:
    FindDialog(MainWindow* window, CodeEditor* editor, const QString& initial, QWidget* parent);

    CodeEditor* editor;
    MainWindow* mainWindow;
    QPushButton* findNextButton = nullptr;
    QPushButton* findPrevButton = nullptr;
    QLineEdit* findEdit = nullptr;
    QString lastFindText;
    FindHighlighter* findHighlighter = nullptr;

public slots:
    void findNextClicked();
    void findPrevClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the dialog as its title bar does (a dialog only hidden would keep its marks and the
    // window's find actions disabled).
    void keyPressEvent(QKeyEvent* event) override;
};

class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(MainWindow* window, CodeEditor* editor, const QString& initial, QWidget* parent);

    void setReplaceDisabled(bool disabled);

    CodeEditor* editor;
    MainWindow* mainWindow;
    QPushButton* findNextButton = nullptr;
    QPushButton* findPrevButton = nullptr;
    QPushButton* replaceButton = nullptr;
    QPushButton* replaceAllButton = nullptr;
    QLineEdit* findEdit = nullptr;
    QLineEdit* replaceEdit = nullptr;
    int currentMatch = -1;
    QString lastFindText;
    QString lastReplaceText;
    FindHighlighter* findHighlighter = nullptr;

public slots:
    void findNextClicked();
    void findPrevClicked();
    void replaceClicked();
    void replaceAllClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the dialog as its title bar does (a dialog only hidden would keep its marks and the
    // window's find actions disabled).
    void keyPressEvent(QKeyEvent* event) override;
};
