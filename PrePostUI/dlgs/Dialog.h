// The base of the program's own dialogs. The system keeps the window's frame and title; the dialog paints a strip
// of the title-bar height across the top of its client area holding a help button and a close button at its
// right end (46 pixels wide each). A click on close rejects the dialog; a click on help is answered from the event
// loop by the next tick of a 250 ms timer, which calls openHelp once however often help was clicked before it.
#pragma once

#include <QDialog>

namespace vd::window {

class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    // Height of the painted title strip: the style's title-bar height, asked anew each time.
    static int titleHeight();
    static constexpr int kButtonWidth = 46;
    QRect closeButtonRect() const;
    QRect helpButtonRect() const;

    bool helpRequested() const { return helpRequested_; }
    bool helpHovered() const { return helpHovered_; }
    bool closeHovered() const { return closeHovered_; }

protected slots:
    void requestOpenHelp();

protected:
    // The help page of the dialog; the base has none.
    virtual void openHelp() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool helpRequested_ = false;
    bool helpHovered_ = false;
    bool closeHovered_ = false;
};

// Sets the dialog's layout margins to (margin, margin + title height, margin, margin) so that its controls start
// below the title strip; a dialog without a layout is left as it is.
void applyDialogFrameMargins(QWidget* dialog, int margin);

}  // namespace vd::window
