#include "PrePostUI/dlgs/TextBlockView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace vd::window {

TextBlockView::TextBlockView(QWidget* parent) : QAbstractScrollArea(parent)
{
    font_ = QFont(QStringLiteral("Consolas"), 11);
    // Where that face is missing the fixed-pitch face of the system stands in, so that columns stay columns.
    font_.setStyleHint(QFont::Monospace);
    font_.setFixedPitch(true);
    setFont(font_);
    viewport()->setFont(font_);
    const QFontMetricsF metrics(font_);
    lineHeight_ = std::max(1.0, metrics.height());
    charWidth_ = std::max(1.0, metrics.averageCharWidth());
}

TextBlockView::~TextBlockView() = default;

void TextBlockView::setGenerator(std::unique_ptr<ITextGenerator> generator)
{
    std::swap(generator_, generator);
    generator.reset();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollRanges();
}

void TextBlockView::updateScrollRanges()
{
    if (!generator_) {
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    visibleLines_ = static_cast<int>(std::ceil(viewport()->height() / lineHeight_));
    visibleColumns_ = static_cast<int>(std::ceil(viewport()->width() / charWidth_));
    verticalScrollBar()->setRange(0, std::max(0, generator_->lineCount() - visibleLines_ + 1));
    horizontalScrollBar()->setRange(0, std::max(0, generator_->columnCount() - visibleColumns_ + 1));
}

void TextBlockView::paintEvent(QPaintEvent*)
{
    if (!generator_)
        return;
    const QString text =
        generator_->text(horizontalScrollBar()->value(), verticalScrollBar()->value(), visibleColumns_, visibleLines_);
    QPainter painter(viewport());
    painter.setFont(font_);
    painter.drawText(viewport()->rect(), Qt::TextDontClip, text);
}

void TextBlockView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
}

}  // namespace vd::window
