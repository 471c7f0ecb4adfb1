// A read-only view of a text too long to hold: it asks its generator for the text's size and, at every repaint,
// for just the visible window of it.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>
#include <memory>

namespace vd::window {

class ITextGenerator {
public:
    virtual ~ITextGenerator() = default;
    // Width of the whole text in characters (its longest line). Generators written against the older name
    // width() keep working: the default forwards to it.
    virtual int columnCount() const { return width(); }
    virtual int lineCount() const = 0;
    // The window of the text from (firstColumn, firstLine) of columns x lines characters: each line cut to its
    // columns (a line shorter than firstColumn becomes empty) and ended by a line feed, the last too.
    virtual QString text(int firstColumn, int firstLine, int columns, int lines) const = 0;

    // The older name of columnCount.
    virtual int width() const { return 0; }
};

class TextBlockView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextBlockView(QWidget* parent = nullptr);
    ~TextBlockView() override;

    // Takes the generator (none empties the view), deletes the old one, scrolls back to the start and recomputes
    // the scroll ranges. The caller repaints the viewport.
    void setGenerator(std::unique_ptr<ITextGenerator> generator);
    const ITextGenerator* generator() const { return generator_.get(); }
    void updateScrollRanges();

    // The visible columns and lines of the viewport in the view's font, as the last range update found them.
    int visibleColumns() const { return visibleColumns_; }
    int visibleLines() const { return visibleLines_; }
    double lineHeight() const { return lineHeight_; }
    double charWidth() const { return charWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<ITextGenerator> generator_;
    QFont font_;
    int visibleLines_ = 0;
    int visibleColumns_ = 0;
    double charWidth_ = 1;
    double lineHeight_ = 1;
};

}  // namespace vd::window
