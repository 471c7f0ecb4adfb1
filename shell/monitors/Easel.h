// The drawing canvas of the result windows on QPainter: world coordinates mapped onto a drawing rectangle
// (EaselMapping), lines, polylines, filled rectangles, cross markers and texts with fonts made from world
// sizes. It draws into a window's backing image (the window repaints what was touched), a QImage, a
// QPdfWriter or printer page, or a QSvgGenerator; the output target record says which rectangle to fill.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QStaticText>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/monitors/core/CurveSet.h"
#include "shell/monitors/core/EaselMapping.h"

class QPainter;
class QPaintDevice;
class QTimer;

namespace monitors {

// The face name of diagram texts (null text: no change); the frame sets it from the visual settings.
void SetDiagramFontFace(const char* face);
const std::string& DiagramFontFace();
// The character set native fonts are made with (204 at start).
int GetFontCharset();
void SetFontCharset(int charset);
// A clip every canvas intersects its own clips with, in pixels of the device being drawn.
void SetEaselClip(const QRect& rect);
void ClearEaselClip();

// 0x00BBGGRR to QColor and back.
QColor ColourFromRef(std::uint32_t ref);
std::uint32_t RefFromColour(const QColor& colour);
// The caller's colour after the monochrome rule (white turns black while monochrome output is on).
std::uint32_t OutputColour(std::uint32_t colour);

class Easel : public EaselMapping {
public:
    Easel(QWidget* window, int backgroundColor);
    ~Easel() override;
    Easel(const Easel&) = delete;
    Easel& operator=(const Easel&) = delete;

    virtual int SetBackgroundColor(int colour);
    virtual int BackgroundColor() const { return backgroundColor; }
    virtual void GetBackgroundRGB(int& red, int& green, int& blue);
    virtual std::array<int, 3> BackgroundRGB();

    // Opens a drawing pass into the device, or into the window's backing image when none is given;
    // false without either.
    bool BeginDraw(QPaintDevice* device);
    void EndDraw();
    void FillBackground();

    void MoveTo(double x, double y);
    bool LineTo(const EaselPen& pen, double x, double y);
    bool FillWorldRect(std::uint32_t colour, double x0, double y0, double x1, double y1);
    void DrawCross(std::uint32_t colour, double x, double y);
    void EraseCross(double x, double y);

    void DrawText(const char* text, std::uint32_t colour, double height, double width, double x, double y,
                  const std::string& face, int escapement);
    void DrawTextDiagramFont(const char* text, std::uint32_t colour, double height, double width, double x, double y,
                             int escapement);
    void TextOutWorld(const char* text, std::uint32_t colour, double x, double y, const QFont& font);
    void TextOutDevice(int x, int y, const char* text, std::uint32_t colour, const QFont& font);
    void FillTextBackground(const char* text, double height, double width, double x, double y, const std::string& face,
                            int escapement, std::int64_t colour);
    double TextWorldLength(const char* text, double height, double width, const std::string& face, int escapement);
    double TextExtentAsWorldPosition(const char* text, double height, double width, const std::string& face,
                                     int escapement);

    // The pen's width in device pixels (0: the thinnest line).
    int PenWidthPixels(const EaselPen& pen) const;
    // Whether lines of the pen are at most one pixel wide and solid, on an image, inside a drawing pass: such
    // lines set the same pixels however they are split (an axis-parallel one as its filled rectangle, a pixel
    // column of a polyline as its span).
    bool ThinSolidOnImage(const EaselPen& pen) const;
    // Millimetres as logical units of the screen (96 dots per inch).
    static double MillimetresToLogical(double millimetres);

    // Device pixels of the window or image to world coordinates of the last base mapping.
    void PixelToBaseWorld(int px, int py, double& wx, double& wy) const;
    // World coordinates of the last base mapping to device pixels (the reverse of PixelToBaseWorld).
    void BaseWorldToPixel(double wx, double wy, double& px, double& py) const;

    QWidget* Window() const { return hWnd; }
    // The window's picture, with what was appended to it since it last showed.
    QImage& BackingImage()
    {
        DrawPending();
        return backing_;
    }
    // The pass's painter, holding the clip the canvas asks for (the canvas gives it clips lazily).
    QPainter* Painter() const
    {
        SyncClip();
        return painter_.get();
    }
    // Pixel rectangles of the texts written since BeginDraw (for the picture checks).
    const std::vector<QRectF>& TextBoxes() const { return textBoxes_; }

    int backgroundColor = 0;

protected:
    // Draws into the window's picture what a canvas left for the next show (a run's points come faster than the
    // screen shows them): before the picture is read and before anything else is drawn into it.
    virtual void DrawPending() {}
    // Set while the pending drawing runs: its end does not show the picture again.
    bool drawingPending_ = false;
    DeviceRect DeviceBounds() const override;
    void ApplyClip() override;
    void RemoveClip() override;

    friend class EaselPolyline;
    friend class PixelMapper;
    // A world point to the pixel it is drawn at.
    QPointF DevicePoint(double x, double y) const
    {
        WorldToDevice(x, y);
        double px, py;
        LogicalToPixel(x, y, px, py);
        return {FloorOf(px + 0.5), FloorOf(py + 0.5)};
    }
    // The pixel column or row of a logical coordinate (each depends on its own coordinate only).
    double PixelColumn(double lx) const
    {
        if (mappingKind != 0 || mapMode == MapMode::Text)
            return FloorOf(lx + 0.5);
        return FloorOf(vpCX + (lx - winCX) * vpExtX / winExtX + 0.5);
    }
    double PixelRow(double ly) const
    {
        if (mappingKind != 0 || mapMode == MapMode::Text)
            return FloorOf(ly + 0.5);
        return FloorOf(vpCY + (ly - winCY) * vpExtY / winExtY + 0.5);
    }
    // std::floor without the library call for the pixel range (every double there is exact as an integer).
    static double FloorOf(double v)
    {
        if (!(std::fabs(v) < 4.0e15))
            return std::floor(v);
        const double t = static_cast<double>(static_cast<std::int64_t>(v));
        return t > v ? t - 1 : t;
    }
    QColor LineColour(std::uint32_t colour) const;
    // The painter's pen for a canvas pen, made once while the pen stays the same.
    const QPen& LinePen(const EaselPen& pen);
    QFont MakeFont(double height, double width, const std::string& face, int escapement, int* pixelHeight) const;
    // The text's advance in the font, measured once per font and text (labels repeat from paint to paint).
    double TextAdvance(const QFont& font, const QString& text) const;
    void WriteText(const QString& text, QColor colour, const QFont& font, QPointF at, int escapement);
    // The painter's clip made what the canvas asks for now (the canvas asks lazily: a viewport that is set
    // again with the same rectangle, or a line inside it, costs the painter nothing).
    void SyncClip() const;
    // SyncClip unless the pixels from `lo` to `hi` (inclusive), `margin` pixels around, lie inside both the
    // clip asked for and the one the painter holds.
    void SyncClipFor(const QPointF& lo, const QPointF& hi, double margin);

    // Shows the canvas in its window at the screen's pace: a run draws a point into the canvas many hundred times a
    // second, and every repaint of a window inside the frame may compose the whole frame (a 3-D view's included).
    // At once when the window last showed it longer than the pause ago, else once the pause is over; the pause is
    // a frame of the display (16 ms) or four times what the last repaint took, whichever is longer.
    void ShowInWindow();

    QPointer<QWidget> hWnd;
    std::unique_ptr<QTimer> showTimer_;
    std::int64_t lastShownNs_ = 0;
    double lastShowMs_ = 0;
    std::optional<std::uint32_t> classBrush_;  // the window's background brush
    QImage backing_;
    std::unique_ptr<QPainter> painter_;
    QPaintDevice* device_ = nullptr;
    double currentX_ = 0, currentY_ = 0;  // world
    std::vector<QRectF> textBoxes_;
    // Frames of the base mapping, kept for the pointer after the pass ends.
    double hitWinCX_ = 0, hitWinCY_ = 0, hitWinExtX_ = 1, hitWinExtY_ = 1, hitVpCX_ = 0, hitVpCY_ = 0, hitVpExtX_ = 1,
           hitVpExtY_ = -1;
    bool hitFlip_ = false;
    // The fonts made so far, by face and pixel size: a font used again keeps the glyph engines it has loaded.
    struct CachedFont {
        std::string face;
        int height = 0;
        int width = 0;
        QFont font;
    };
    mutable std::vector<CachedFont> fonts_;
    // Per font: the texts written in it, with their advances and (for images) their shaped forms.
    struct ShapedText {
        double advance = 0;
        int writes = 0;
        std::optional<QStaticText> text;
    };
    struct FontTexts {
        QFont font;
        std::unordered_map<QString, ShapedText> texts;
    };
    mutable std::vector<FontTexts> fontTexts_;
    ShapedText& Shaped(const QFont& font, const QString& text) const;
    // The clip the canvas asks for and the one the painter holds (no rectangle: no clipping).
    std::optional<QRectF> wantedClip_;
    mutable std::optional<QRectF> heldClip_;
    // The pens LinePen made and what each was made from.
    struct MadePen {
        QPen pen;
        std::uint32_t colour = 0;
        int width = 0, style = 0;
        bool colourDevice = true, monochrome = false;
    };
    std::vector<MadePen> linePens_;
};

// A buffer of device points drawn as one polyline, in runs of at most 64000 points.
class EaselPolyline {
public:
    EaselPolyline(Easel* canvas, std::int64_t capacity);
    // Starts over on a canvas with room for at least `capacity` points, keeping the storage.
    void Reset(Easel* canvas, std::int64_t capacity);
    void SetPoint(std::int64_t index, double x, double y);
    // With `on`, the points appended in one pixel column are kept as the column's first, lowest, highest
    // and last point: for a thin solid pen (Easel::ThinSolidOnImage) the lines between them set the same
    // pixels as the lines between all of them. Off after Reset.
    void ReduceColumns(bool on) { reduce_ = on; }
    bool ReducesColumns() const { return reduce_; }
    // Appends a point after the last one; a point on the same pixel as the one before is dropped (the line
    // between them sets no pixel of its own).
    void AddPoint(double x, double y)
    {
        if (!canvas_)
            return;
        // DevicePoint, with the pixel of the last logical column and row kept: a dense curve comes back to
        // them point after point.
        QPointF p;
        double lx, ly;
        canvas_->WorldToLogical(x, y, lx, ly);
        const double ax = std::fabs(lx), ay = std::fabs(ly);
        if (ax >= 0.5 && ay >= 0.5 && ax <= 32767.0 && ay <= 32767.0) {
            const int ix = RoundDevice(lx), iy = RoundDevice(ly);
            if (ix != lastColumn_) {
                lastColumn_ = ix;
                lastPixelX_ = canvas_->PixelColumn(ix);
            }
            if (iy != lastRow_) {
                lastRow_ = iy;
                lastPixelY_ = canvas_->PixelRow(iy);
            }
            p = {lastPixelX_, lastPixelY_};
        } else {
            p = canvas_->DevicePoint(x, y);
        }
        Append(p);
    }
    // Appends a pixel unless it repeats the last one.
    void Append(const QPointF& p)
    {
        if (reduce_) {
            if (columnOpen_ && p.x() == columnX_) {
                lastY_ = p.y();
                lowY_ = std::min(lowY_, lastY_);
                highY_ = std::max(highY_, lastY_);
                return;
            }
            FlushColumn();
            columnOpen_ = true;
            columnX_ = p.x();
            firstY_ = lastY_ = lowY_ = highY_ = p.y();
            return;
        }
        Store(p);
    }
    // Forgets the points (the storage stays).
    void Restart()
    {
        count_ = 0;
        columnOpen_ = false;
        lastColumn_ = lastRow_ = kNoPixel;
    }
    void Draw();
    // The points stored so far (a reduced column that is still open comes with the next Draw).
    std::int64_t Count() const { return count_; }
    // The runs the last Draw sent (for checks).
    int LastRuns() const { return lastRuns_; }

    EaselPen pen;

private:
    void Store(const QPointF& p)
    {
        if (count_ > 0) {
            const QPointF& last = points_[static_cast<std::size_t>(count_ - 1)];
            if (last.x() == p.x() && last.y() == p.y())
                return;
        }
        if (static_cast<std::size_t>(count_) >= points_.size())
            points_.resize(std::max<std::size_t>(static_cast<std::size_t>(count_) + 1, 2 * points_.size()));
        points_[static_cast<std::size_t>(count_++)] = p;
    }
    // Stores the open column's first point, its lowest and highest (those the first is not) and its last.
    void FlushColumn()
    {
        if (!columnOpen_)
            return;
        columnOpen_ = false;
        Store({columnX_, firstY_});
        if (firstY_ != lowY_)
            Store({columnX_, lowY_});
        if (firstY_ != highY_)
            Store({columnX_, highY_});
        Store({columnX_, lastY_});
    }

    Easel* canvas_ = nullptr;
    std::vector<QPointF> points_;
    std::int64_t count_ = 0;
    int lastRuns_ = 0;
    // The last logical column and row AddPoint mapped, and their pixels (kNoPixel: none yet).
    static constexpr int kNoPixel = -2147483647 - 1;
    int lastColumn_ = kNoPixel, lastRow_ = kNoPixel;
    double lastPixelX_ = 0, lastPixelY_ = 0;
    // Column reduction: the open column's pixel x and its first, last, lowest and highest pixel y.
    bool reduce_ = false;
    bool columnOpen_ = false;
    double columnX_ = 0, firstY_ = 0, lastY_ = 0, lowY_ = 0, highY_ = 0;
};

inline constexpr std::int64_t kPolylineRun = 64000;

// DevicePoint for long runs of points: the canvas's mapping copied once (it must not change meanwhile), the
// pixels of the last logical column and row kept. The same pixels as DevicePoint.
class PixelMapper {
public:
    explicit PixelMapper(const Easel& canvas)
        : canvas_(canvas), originX_(canvas.originX), originY_(canvas.originY), scaleX_(canvas.scaleX),
          scaleY_(canvas.scaleY), deviceOriginX_(canvas.deviceOriginX), deviceOriginY_(canvas.deviceOriginY)
    {
    }
    // World to logical coordinates, as the canvas maps them.
    double LogicalX(double x) const { return (x - originX_) * scaleX_ + deviceOriginX_; }
    double LogicalY(double y) const { return (y - originY_) * scaleY_ + deviceOriginY_; }
    // Whether a logical coordinate is rounded straight to its device unit (else the canvas clamps the point).
    static bool Direct(double l)
    {
        const double a = std::fabs(l);
        return a >= 0.5 && a <= 32767.0;
    }
    QPointF Map(double x, double y)
    {
        const double lx = LogicalX(x), ly = LogicalY(y);
        if (!(Direct(lx) && Direct(ly)))
            return canvas_.DevicePoint(x, y);
        const int ix = RoundDevice(lx), iy = RoundDevice(ly);
        if (ix != lastColumn_) {
            lastColumn_ = ix;
            pixelX_ = canvas_.PixelColumn(ix);
        }
        if (iy != lastRow_) {
            lastRow_ = iy;
            pixelY_ = canvas_.PixelRow(iy);
        }
        return {pixelX_, pixelY_};
    }

private:
    static constexpr int kNone = -2147483647 - 1;
    const Easel& canvas_;
    double originX_, originY_, scaleX_, scaleY_, deviceOriginX_, deviceOriginY_;
    int lastColumn_ = kNone, lastRow_ = kNone;
    double pixelX_ = 0, pixelY_ = 0;
};

// The 16-pixel monospace font of the native expression editors.
void SetMonospaceFont(QWidget* window);

}  // namespace monitors
