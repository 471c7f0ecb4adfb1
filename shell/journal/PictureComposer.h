// Picture items and the picture composer: a page whose proportions are those of the chosen printer's paper,
// on which pictures of the open windows and blocks of text are placed, moved and sized with the mouse,
// previewed without their frames and printed in the chosen number of copies.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/ElementList.h"
#include "shell/journal/TextDialogs.h"

class QListWidget;
class QPainter;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace vdjournal {

// The record of the picture request (message 6045): where and how a window draws itself.
struct DrawArea {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int16_t printing = 0;
    std::int16_t coordinateMode = 0;
    std::int16_t areaFlag = 0;
    std::int16_t framed = 0;
    std::int16_t reserved1 = 0, reserved2 = 1;
    std::int16_t reserved3 = 1;
    double scaleX = 1, scaleY = 1;
};

// A window that draws itself into a painter on a picture request (the monitors and diagrams implement it).
// Windows without it are pictured as they are on the screen.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual void DrawPicture(QPainter& painter, const DrawArea& area) = 0;
};

// The picture of a window as it is on the screen, at the size of its client area (of the MDI child's own
// widget for an MDI window; the 3-D view's picture comes from its OpenGL frame buffer).
QImage PictureOf(QWidget* source);
// Draws the source window into the painter's rectangle of the area (white when the window is gone).
void RequestPicture(QWidget* source, QPainter& painter, const DrawArea& area);

// Modes of the composer.
enum ComposerMode { kLayout = 0, kPreview = 1, kPrinting = 2 };

// The text block layout of an item of W x H: line height, spacing, character width, left margin, and the
// reference heights of the lines (the tops of their characters) measured from the bottom (the first line
// highest).
struct TextLayout {
    double lineHeight = 0, spacing = 0, charWidth = 0, margin = 0;
    std::vector<double> baselines;
};
TextLayout LayoutTextBlock(double width, double height, const TextLines& lines);

// The page inside the placeholder rectangle for paper of aspect a = height / width (integers, truncated).
QRect LayoutPage(const QRect& placeholder, double aspect);
// The first size of a window picture placed on a page.
QSize PlacedPictureSize(const QSize& page, const QSize& sourceClient);

class IllustrateWindow;

class dmsIllustrate : public listElement {
public:
    dmsIllustrate(std::string name, int kind, QWidget* source);
    ~dmsIllustrate() override;
    // Draws the item into the painter over the rectangle (device units) in the composer's mode.
    void Draw(QPainter& painter, const QRect& target, int mode, const DrawArea& area);

    QPointer<QWidget> source;
    QPointer<IllustrateWindow> itemWindow;
    int kind = 0;  // 0 text block, 1 window picture
    TextLines lines;
    std::string faceName;
    bool framed = true;
};

class PictureComposer;

// The item's window on the page ("Illustrate"): dragged and sized with the mouse in layout mode; its menu
// edits the text (701), switches the frame (702), takes it off the page (703) and chooses the font (1410).
class IllustrateWindow : public QWidget {
    Q_OBJECT
public:
    IllustrateWindow(dmsIllustrate& item, PictureComposer& composer, QWidget* page);
    dmsIllustrate& item() const { return item_; }
    // The item menu's commands.
    void Command(int id);
    // Whether the menu would be shown (layout mode only).
    bool MenuAllowed() const;
    // The menu as it would be shown (the caller owns it).
    class QMenu* MakeMenu();
    void SetThickFrame(bool on);
    bool thickFrame() const { return thick_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    dmsIllustrate& item_;
    PictureComposer& composer_;
    QPoint pressAt_;
    QRect startGeometry_;
    int edges_ = 0;
    bool thick_ = true;
};

class PictureComposer : public QDialog {
    Q_OBJECT
    friend void RunPictureComposer();

public:
    explicit PictureComposer(QWidget* parent);
    ~PictureComposer() override;

    // The print dialog and the page layout; false when the print dialog was cancelled (nothing changes).
    bool PreparePage();
    void PlaceItem(dmsIllustrate& item);
    // Places every selected name's item (105).
    void PlaceSelected();
    // A new text block (106); false when the text editor was cancelled.
    bool NewTextBlock();
    void SetMode(int mode);
    // Prints the page in the chosen number of copies (505); false when the printer refused the document.
    bool Print();
    // Takes the item off the page: its name returns to the list.
    void ReturnItemToList(dmsIllustrate& item);
    // Redraws every item for layout, preview or printing (into the painter for printing).
    void DrawAllItems(int mode, QPainter* printer = nullptr);

    int mode() const { return mode_; }
    QWidget* page() const { return page_; }
    QListWidget* itemList() const { return list_; }
    QPrinter* printer() const { return printer_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    int copies() const { return copies_; }
    int textCounter() const { return textCounter_; }
    dmsIllustrate* FindItem(const std::string& name) const;
    std::vector<dmsIllustrate*> Items() const;
    // The item windows on the page, the topmost first.
    std::vector<IllustrateWindow*> PlacedWindows() const;
    QPushButton* button(int id) const;
    QRadioButton* layoutRadio() const { return layoutRadio_; }
    QRadioButton* previewRadio() const { return previewRadio_; }

    // Chooses the printer (the print dialog); tests and the frame may install their own. True when chosen.
    using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;
    static void SetPrinterChooser(PrinterChooser chooser);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void SetEditingEnabled(bool enabled);
    void AddName(const std::string& name);

    ElementList items_;
    QWidget* placeholder_ = nullptr;
    QWidget* shadow_ = nullptr;
    QWidget* page_ = nullptr;
    QListWidget* list_ = nullptr;
    QRadioButton* layoutRadio_ = nullptr;
    QRadioButton* previewRadio_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> buttons_;
    QPrinter* printer_ = nullptr;
    int copies_ = 1;
    double scaleX_ = 1, scaleY_ = 1;
    int mode_ = kLayout;
    int textCounter_ = 0;
};

// The composer of frame command 1209: lists the visible MDI windows as pictures; nothing when the print
// dialog is cancelled at opening.
void RunPictureComposer();
// The composer open now (tests reach it from the modal hook); null when none.
PictureComposer* ComposerInstance();

}  // namespace vdjournal
