/*
 * Draws diagrams through a QPainter, either on a device handed in or on a backing image that is
 * then shown in the window. BeginDraw opens the painter and resets the clip state; the drawing
 * calls turn world points into device points; EndDraw keeps the mapping for later pixel
 * conversions, closes the painter and asks for the window to be shown. The clip is held twice, as
 * wanted and as set on the painter, and the two are matched just before something is drawn. Pens,
 * fonts and measured texts are cached between calls. The polyline gathers device points and draws
 * them with the easel's painter and pens.
 */
#include "shell/monitors/Easel.h"

#include <QTimer>

#include <chrono>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <QStaticText>

#include <algorithm>
#include <cmath>

#include "model/core/EditingServices.h"
#include "shell/monitors/core/DiagramGeometry.h"

namespace monitors {
namespace {

std::string& FaceName()
{
    // One face for all easels, empty until SetDiagramFontFace sets it.
    static std::string face;
    return face;
}
int& Charset()
{
    static int charset = 204;
    return charset;
}
std::optional<QRect>& GlobalClip()
{
    // Shared by all easels: ApplyClip cuts its own clip down to this rectangle, and RemoveClip
    // falls back to it.
    static std::optional<QRect> clip;
    return clip;
}
constexpr double kScreenDpi = 96.0;

Qt::PenStyle QtStyle(int style)
{
    switch (style) {
    case kPenDash: return Qt::DashLine;
    case kPenDot: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

}  // namespace

void SetDiagramFontFace(const char* face)
{
    // A null face keeps the one in use.
    if (face)
        FaceName() = face;
}
const std::string& DiagramFontFace() { return FaceName(); }
int GetFontCharset() { return Charset(); }
void SetFontCharset(int charset) { Charset() = charset; }
void SetEaselClip(const QRect& rect) { GlobalClip() = rect; }
void ClearEaselClip() { GlobalClip().reset(); }

// Red is in the lowest byte: 0x102030 gives red 0x30, green 0x20 and blue 0x10. The top byte is
// ignored.
QColor ColourFromRef(std::uint32_t ref) { return QColor(ref & 0xff, (ref >> 8) & 0xff, (ref >> 16) & 0xff); }
std::uint32_t RefFromColour(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }
std::uint32_t OutputColour(std::uint32_t colour)
{
    return TextColorOrDefault(EaselMapping::MonochromeOutput() ? "1" : nullptr, colour);
}

Easel::Easel(QWidget* window, int background) : backgroundColor(background), hWnd(window) {}
Easel::~Easel() = default;

// Limits how often the window is painted. A call after a long enough pause shows at once; an
// earlier one starts a timer for the rest of the pause, and calls made while it runs are merged
// into that one show.
void Easel::ShowInWindow()
{
    using Clock = std::chrono::steady_clock;
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    };
    // The pause is four times as long as the last show took, but at least 16 ms: a show of 10 ms
    // is followed by 40 ms for other work.
    const double pauseMs = std::max(16.0, 4 * lastShowMs_);
    const auto show = [this, now] {
        if (!hWnd)
            return;
        // repaint paints before it returns, so its cost can be measured; update merely queues the
        // painting. A hidden window, or one already being painted, gets update, because repaint
        // inside a paint event would recurse.
        const std::int64_t start = now();
        // Painted and put on the screen here, so that the time it takes paces the next one.
        if (hWnd->isVisible() && !hWnd->paintingActive())
            hWnd->repaint();
        else
            hWnd->update();
        lastShownNs_ = now();
        lastShowMs_ = static_cast<double>(lastShownNs_ - start) / 1e6;
    };
    if (showTimer_ && showTimer_->isActive())
        return;
    const double sinceMs = static_cast<double>(now() - lastShownNs_) / 1e6;
    if (sinceMs >= pauseMs) {
        show();
        return;
    }
    // The timer is made and connected once. The easel owns it, so the captured this cannot outlive
    // the easel through it.
    if (!showTimer_) {
        showTimer_ = std::make_unique<QTimer>();
        showTimer_->setSingleShot(true);
        QObject::connect(showTimer_.get(), &QTimer::timeout, show);
    }
    // Rounded up so that the timer is not set shorter than the pause: 12.8 ms left becomes 13.
    showTimer_->start(static_cast<int>(std::ceil(pauseMs - sinceMs)));
}

int Easel::SetBackgroundColor(int colour)
{
    const int previous = backgroundColor;
    backgroundColor = colour;
    if (hWnd)
        classBrush_ = static_cast<std::uint32_t>(colour);
    return previous;
}

// The first source that applies wins: white for a window when printing or monochrome, then the
// brush stored by SetBackgroundColor, then backgroundColor as a palette index from 0 to 99, then
// backgroundColor as a colour. The brush comes before the index test, so for a window a value set
// there is read as a colour even when it is below 100.
void Easel::GetBackgroundRGB(int& red, int& green, int& blue)
{
    std::uint32_t ref;
    if (hWnd && (printing || monochrome))
        ref = 0xffffff;
    else if (hWnd && classBrush_)
        ref = *classBrush_;
    else if (backgroundColor >= 0 && backgroundColor <= 99)
        ref = PaletteColor(nullptr, backgroundColor);
    else
        ref = static_cast<std::uint32_t>(backgroundColor) & 0xffffff;  // a colour, not a palette index
    red = ref & 0xff;
    green = (ref >> 8) & 0xff;
    blue = (ref >> 16) & 0xff;
}

std::array<int, 3> Easel::BackgroundRGB()
{
    std::array<int, 3> rgb{};
    GetBackgroundRGB(rgb[0], rgb[1], rgb[2]);
    return rgb;
}

// The device being drawn on takes precedence over the window, as the two can differ in size. With
// neither, the bounds are empty.
DeviceRect Easel::DeviceBounds() const
{
    if (device_)
        return {0, 0, device_->width(), device_->height()};
    if (hWnd)
        return {0, 0, hWnd->width(), hWnd->height()};
    return {};
}

// A null device means the backing image of the window. Returns false when there is neither, and
// then no drawing is open.
bool Easel::BeginDraw(QPaintDevice* device)
{
    if (!device && !hWnd)
        return false;
    // A drawing still open is finished first, so that its painter is closed and its mapping saved
    // before the new one begins.
    if (drawing)
        EndDraw();
    if (!device && !drawingPending_)
        DrawPending();
    if (!device) {
        const QSize size = hWnd->size();
        // The image is replaced only when its size differs from the window's, so earlier pixels
        // otherwise survive into this drawing. At least 1 x 1, because a painter cannot work on an
        // empty image.
        if (backing_.size() != size) {
            backing_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
            backing_.fill(Qt::white);
        }
        device = &backing_;
    }
    device_ = device;
    // A new painter starts without a clip. Both records must say so, or SyncClip would take an old
    // clip for one already set.
    wantedClip_.reset();
    heldClip_.reset();
    painter_ = std::make_unique<QPainter>(device);
    // Without smoothing a line sets whole pixels, which the rectangle fill in LineTo counts on to
    // look the same.
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setBackgroundMode(Qt::TransparentMode);
    textBoxes_.clear();
    // False just when printing on a device of one bit per pixel; LineColour and the text calls
    // then restrict the colours.
    colourDevice = !(printing && device->depth() < 2);
    drawing = true;
    mapMode = MapMode::Text;
    mapModeSaved = false;
    if (printing && !noBackgroundFill) {
        ApplyClip();
        FillBackground();
    }
    return true;
}

void Easel::EndDraw()
{
    if (!drawing)
        return;
    // From here on MoveTo, LineTo, the fills and the crosses do nothing.
    mapped = false;
    ResetZoom();
    // PixelToBaseWorld and BaseWorldToPixel are also needed between drawings, so they work from
    // these copies of the window and viewport mapping.
    hitWinCX_ = winCX;
    hitWinCY_ = winCY;
    hitWinExtX_ = winExtX;
    hitWinExtY_ = winExtY;
    hitVpCX_ = vpCX;
    hitVpCY_ = vpCY;
    hitVpExtX_ = vpExtX;
    hitVpExtY_ = vpExtY;
    // Must be read before mapMode is restored below, since it depends on the mode the drawing was
    // made in.
    hitFlip_ = mappingKind == 0 && mapMode != MapMode::Text;
    if (mappingKind == 0) {
        // The frame goes around the whole draw rectangle, so the viewport's clip is dropped first;
        // a global clip still applies.
        RemoveClip();
        if (drawFrame && painter_) {
            SyncClip();
            const DeviceRect r = GetDrawRect();
            painter_->setPen(QPen(ColourFromRef(1), 0));
            painter_->setBrush(Qt::NoBrush);
            // drawRect covers one pixel more than the width it is given: for a rectangle 100 wide,
            // 99 is passed and pixels 0 to 99 are set.
            painter_->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
        }
        if (mapModeSaved)
            mapMode = savedMapMode;
        mapModeSaved = false;
    }
    // The painter has to end before the image is shown. Only the backing image leads to a show; a
    // device handed in belongs to the caller.
    painter_.reset();
    if (device_ == &backing_ && hWnd && !drawingPending_)
        ShowInWindow();
    device_ = nullptr;
    drawing = false;
    deviceScale = 0;
}

// Just records the clip; SyncClip or SyncClipFor hands it to the painter later. The viewport is
// used if set, else the target rectangle, else the whole device, each cut down to the global clip.
void Easel::ApplyClip()
{
    if (!painter_ || mappingKind != 0)
        return;
    QRectF clip;
    if (viewportSet) {
        double ax = viewportX0, ay = viewportY0, bx = viewportX1, by = viewportY1;
        WorldToDevice(ax, ay);
        WorldToDevice(bx, by);
        QPointF a, b;
        LogicalToPixel(ax, ay, a.rx(), a.ry());
        LogicalToPixel(bx, by, b.rx(), b.ry());
        // GDI regions hold the pixels from the first corner up to, not including, the second.
        clip = QRectF(a, b).normalized();
        clip.adjust(0, 0, 1, 1);
    } else {
        const DeviceRect r = targetSet ? DeviceRect{targetLeft, targetTop, targetRight, targetBottom} : DeviceBounds();
        clip = QRectF(r.left, r.top, r.Width(), r.Height());
    }
    if (GlobalClip())
        clip = clip.intersected(QRectF(*GlobalClip()));
    wantedClip_ = clip;
}

void Easel::RemoveClip()
{
    if (!painter_)
        return;
    if (GlobalClip())
        wantedClip_ = QRectF(*GlobalClip());
    else
        wantedClip_.reset();
}

// Brings the painter's clip up to date. As this happens only before drawing, clips that are set
// and replaced with nothing drawn between them cost no painter call.
void Easel::SyncClip() const
{
    if (!painter_ || wantedClip_ == heldClip_)
        return;
    if (wantedClip_)
        painter_->setClipRect(*wantedClip_);
    else
        painter_->setClipping(false);
    heldClip_ = wantedClip_;
}

// Leaves the painter's clip alone when the difference cannot show: neither the wanted nor the held
// clip may cut the box around the drawing. With lo.x 10, hi.x 20 and a margin of 1 the box runs
// from 8 to 23. The held clip counts too, since a smaller one left from before would cut the line.
void Easel::SyncClipFor(const QPointF& lo, const QPointF& hi, double margin)
{
    if (wantedClip_ == heldClip_)
        return;
    // Pixel (i, j) covers [i, i + 1) x [j, j + 1); one more pixel each way stands for the pen's rounding.
    const QRectF pixels(QPointF(lo.x() - margin - 1, lo.y() - margin - 1),
                        QPointF(hi.x() + margin + 2, hi.y() + margin + 2));
    const auto holds = [&](const std::optional<QRectF>& clip) { return !clip || clip->contains(pixels); };
    if (holds(wantedClip_) && holds(heldClip_))
        return;
    SyncClip();
}

void Easel::FillBackground()
{
    if (!painter_ || noBackgroundFill || mappingKind != 0)
        return;
    const DeviceRect r = targetSet ? DeviceRect{targetLeft, targetTop, targetRight, targetBottom} : DeviceBounds();
    // Under a viewport the whole rectangle is filled, unclipped; the viewport's clip comes back with the
    // next drawing.
    if (viewportSet) {
        if (heldClip_ || painter_->hasClipping())
            painter_->setClipping(false);
        // Must match the painter, which is unclipped now. Otherwise SyncClip would find the wanted
        // and held clips equal and leave later drawing unclipped.
        heldClip_.reset();
    } else {
        SyncClip();
    }
    const auto rgb = BackgroundRGB();
    painter_->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), QColor(rgb[0], rgb[1], rgb[2]));
}

QColor Easel::LineColour(std::uint32_t colour) const
{
    colour = OutputColour(colour);
    // On a device without colours everything but 0 becomes 1, which is almost black, so that pale
    // lines do not vanish.
    if (!colourDevice && colour != 0)
        colour = 1;
    return ColourFromRef(colour);
}

// Returns a pen from a cache of at most eight, dropping the one made first. The key holds
// colourDevice and the monochrome flag as well, because LineColour depends on them. The reference
// points into a vector that a later call may change, so use it at once and do not keep it.
const QPen& Easel::LinePen(const EaselPen& pen)
{
    const int width = PenWidthPixels(pen);
    const auto colour = static_cast<std::uint32_t>(pen.colour);
    const bool monochrome = MonochromeOutput();
    for (const MadePen& made : linePens_)
        if (made.width == width && made.style == pen.style && made.colour == colour &&
            made.colourDevice == colourDevice && made.monochrome == monochrome)
            return made.pen;
    // The pens of a few curves and the grid: a pass alternates between them.
    if (linePens_.size() >= 8)
        linePens_.erase(linePens_.begin());
    linePens_.push_back(
        {QPen(LineColour(colour), width, QtStyle(pen.style)), colour, width, pen.style, colourDevice, monochrome});
    return linePens_.back().pen;
}

// Tells whether a line may be filled as a rectangle of pixels: solid, at most one pixel wide, on
// an image of at least 24 bits, and with no painter transform, so that device points are pixels.
bool Easel::ThinSolidOnImage(const EaselPen& pen) const
{
    return device_ && device_->devType() == QInternal::Image && device_->depth() >= 24 && pen.style == kPenSolid &&
           PenWidthPixels(pen) <= 1 && painter_ && painter_->worldTransform().isIdentity();
}

int Easel::PenWidthPixels(const EaselPen& pen) const
{
    // Zero stays zero: Qt draws such a pen one pixel wide at any scale.
    if (pen.width == 0)
        return 0;
    double w = LimitedLength(pen.width * scaleY);
    // Off the plain window mapping the width also follows the device scale, and the fraction is
    // cut off in both cases: a length of 3.4 gives 3, or 6 with a device scale of 2.
    if (printing || mappingKind != 0)
        w = std::trunc(w * deviceScale);
    return static_cast<int>(w);
}

// The result is cut to a whole number: 10 mm is 96 * 10 / 25.4 = 37.8 and gives 37.
double Easel::MillimetresToLogical(double millimetres) { return std::trunc(kScreenDpi * millimetres / 25.4); }

void Easel::MoveTo(double x, double y)
{
    if (!mapped)
        return;
    currentX_ = x;
    currentY_ = y;
}

// Draws from the current point to (x, y). False means that no drawing is ready; a segment wholly
// outside the window still returns true.
bool Easel::LineTo(const EaselPen& pen, double x, double y)
{
    if (!mapped || !painter_)
        return false;
    double x0 = currentX_, y0 = currentY_, x1 = x, y1 = y;
    // The current point moves to the unclipped end even when nothing is drawn, so the next segment
    // starts from the true point.
    currentX_ = x;
    currentY_ = y;
    // Clipped in doubles to the shown world window first, so that far points keep their direction.
    const double wx0 = std::min(originX, originX + worldWidth), wx1 = std::max(originX, originX + worldWidth);
    // The world width and height may be negative, so the bounds are sorted before clipping.
    const double wy0 = std::min(originY, originY + worldHeight), wy1 = std::max(originY, originY + worldHeight);
    if (!ClipSegment({wx0, wx1, wy0, wy1}, x0, y0, x1, y1))
        return true;
    const QPen& qpen = LinePen(pen);
    painter_->setPen(qpen);
    const QPointF a = DevicePoint(x0, y0), b = DevicePoint(x1, y1);
    const QPointF lo(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
    const QPointF hi(std::max(a.x(), b.x()), std::max(a.y(), b.y()));
    SyncClipFor(lo, hi, qpen.width());
    // A thin solid line along a row or a column of whole pixels sets the pixels of its rectangle, ends
    // included: filled as such, without the line stroker.
    if ((a.x() == b.x() || a.y() == b.y()) && !(a.x() == b.x() && a.y() == b.y()) && ThinSolidOnImage(pen)) {
        // Both ends count, hence the + 1: from 5 to 9 is five pixels.
        painter_->fillRect(QRect(static_cast<int>(lo.x()), static_cast<int>(lo.y()),
                                 static_cast<int>(hi.x() - lo.x()) + 1, static_cast<int>(hi.y() - lo.y()) + 1),
                           qpen.color());
        return true;
    }
    painter_->drawLine(a, b);
    return true;
}

bool Easel::FillWorldRect(std::uint32_t colour, double x0, double y0, double x1, double y1)
{
    if (!mapped || !painter_)
        return false;
    SyncClip();
    // The corners are normalized, so they may be given in either order and the axes may run either
    // way.
    const QPointF a = DevicePoint(x0, y1), b = DevicePoint(x1, y0);
    // FillRect covers from the first corner up to, not including, the second.
    painter_->fillRect(QRectF(a, b).normalized(), ColourFromRef(OutputColour(colour)));
    return true;
}

void Easel::DrawCross(std::uint32_t colour, double x, double y)
{
    if (!mapped || !painter_)
        return;
    SyncClip();
    const QPointF p = DevicePoint(x, y);
    const QColor c = ColourFromRef(OutputColour(colour));
    // For print the cross is two lines whose arms follow the device scale: a scale of 4 gives arms
    // of 12. In the window it is a fixed set of pixels, so EraseCross covers exactly what was
    // drawn at the same point.
    if (printing || mappingKind != 0) {
        const int a = static_cast<int>(3 * deviceScale);
        painter_->setPen(QPen(c, 0));
        painter_->drawLine(p + QPointF(-a, -a), p + QPointF(a, a));
        painter_->drawLine(p + QPointF(a, -a), p + QPointF(-a, a));
        return;
    }
    painter_->setPen(QPen(c, 0));
    static const int offsets[13][2] = {{-3, -3}, {-2, -2}, {-1, -1}, {0, 0},  {1, 1},  {2, 2}, {3, 3},
                                       {-3, 3},  {-2, 2},  {-1, 1},  {1, -1}, {2, -2}, {3, -3}};
    for (const auto& o : offsets)
        painter_->drawPoint(p + QPointF(o[0], o[1]));
}

void Easel::EraseCross(double x, double y)
{
    if (!mapped)
        return;
    const auto rgb = BackgroundRGB();
    // The flag is shared beyond this easel, so it is put back right after the cross is drawn.
    const bool saved = MonochromeOutput();
    MonochromeOutput() = false;  // the background is used unchanged
    DrawCross(Rgb(rgb[0], rgb[1], rgb[2]), x, y);
    MonochromeOutput() = saved;
}

QFont Easel::MakeFont(double height, double width, const std::string& face, int escapement, int* pixelHeight) const
{
    // The escapement is in tenths of a degree, so 450 is 45 degrees. From there on the text runs
    // mostly along y, and the scales for height and width change places.
    const bool upright = std::abs(escapement) < 450;
    const int h = static_cast<int>(LimitedLength(height * (upright ? scaleY : scaleX)));
    const int w = static_cast<int>(LimitedLength(width * (upright ? scaleX : scaleY)));
    if (pixelHeight)
        *pixelHeight = h;
    // The key uses pixel sizes, not world sizes: after a zoom, fonts that come to the same pixels
    // are found again.
    for (const CachedFont& cached : fonts_)
        if (cached.height == h && cached.width == w && cached.face == face)
            return cached.font;
    QFont font;
    QStringList families;
    if (!face.empty() && face != "None")
        families << QString::fromStdString(face);
    families << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    // Qt does not accept a pixel size of zero or less, so a tiny height still gives 1.
    font.setPixelSize(std::clamp(h, 1, 100000));
    font.setWeight(QFont::Normal);
    // The stretch is a percentage of the natural average width: 6 wanted against 8 natural gives
    // 75. A width of zero or less keeps the font's own proportions.
    if (w > 0) {
        const double natural = QFontMetricsF(font).averageCharWidth();
        if (natural > 0)
            font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * w / natural)), 1, 4000));
    }
    if (fonts_.size() >= 32)
        fonts_.clear();
    fonts_.push_back({face, h, w, font});
    return font;
}

// Finds the entry for a font and a text, measuring the text on first use. Up to 16 fonts with 1024
// texts each are kept, and a full list is emptied whole. A later call may therefore destroy the
// returned entry; do not hold the reference across one.
Easel::ShapedText& Easel::Shaped(const QFont& font, const QString& text) const
{
    FontTexts* texts = nullptr;
    for (FontTexts& f : fontTexts_)
        if (f.font == font) {
            texts = &f;
            break;
        }
    if (!texts) {
        if (fontTexts_.size() >= 16)
            fontTexts_.clear();
        texts = &fontTexts_.emplace_back(FontTexts{font, {}});
    }
    if (const auto hit = texts->texts.find(text); hit != texts->texts.end())
        return hit->second;
    if (texts->texts.size() >= 1024)
        texts->texts.clear();
    ShapedText& shaped = texts->texts[text];
    shaped.advance = QFontMetricsF(font).horizontalAdvance(text);
    return shaped;
}

double Easel::TextAdvance(const QFont& font, const QString& text) const { return Shaped(font, text).advance; }

// Draws a text with its top left corner at the given device point and adds its box to textBoxes_.
// The painter's font, pen and transform are the same afterwards as before.
void Easel::WriteText(const QString& text, QColor colour, const QFont& font, QPointF at, int escapement)
{
    if (!painter_)
        return;
    SyncClip();
    const QFontMetricsF metrics(font);
    const QPen pen = painter_->pen();
    const QFont previous = painter_->font();
    painter_->setFont(font);
    painter_->setPen(colour);
    ShapedText& shaped = Shaped(font, text);
    const QRectF box(0, 0, shaped.advance, metrics.height());
    const QTransform base = painter_->worldTransform();
    // A text with control characters, such as a tab or a line feed, is left to drawText.
    const bool plain =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f; });
    // Upright on an image, written again (a text written once is drawn faster as it is): the text shaped once
    // and drawn from its top left corner, as drawText puts it.
    const bool again = shaped.text || ++shaped.writes > 1;
    if (again && escapement == 0 && base.isIdentity() && plain && device_ && device_->devType() == QInternal::Image) {
        if (!shaped.text) {
            shaped.text.emplace(text);
            shaped.text->setTextFormat(Qt::PlainText);
            // Prepared for the identity transform and this font, the same conditions as tested
            // above, so the later draws need no new layout.
            shaped.text->prepare(QTransform(), font);
        }
        painter_->drawStaticText(at, *shaped.text);
        textBoxes_.push_back(box.translated(at));
    } else {
        painter_->translate(at);
        // Qt turns clockwise for positive angles and the escapement counts the other way: 900
        // becomes -90 degrees and the text runs upwards.
        painter_->rotate(-escapement / 10.0);
        // The point is the text's top left corner.
        painter_->drawText(QPointF(0, metrics.ascent()), text);
        // Taken while the shift and rotation are still set, so the box is the upright rectangle
        // around the turned text.
        textBoxes_.push_back(painter_->transform().mapRect(box));
        painter_->setWorldTransform(base);
    }
    painter_->setFont(previous);
    // The text calls fall back on the painter's pen colour, so the text colour must not stay
    // behind.
    painter_->setPen(pen);
}

void Easel::DrawText(const char* text, std::uint32_t colour, double height, double width, double x, double y,
                     const std::string& face, int escapement)
{
    if (!text || !painter_)
        return;
    const QFont font = MakeFont(height, width, face, escapement, nullptr);
    // On a device without colours just an output colour of 0 is used; for others the text keeps
    // the colour of the painter's current pen.
    QColor c = painter_->pen().color();
    const std::uint32_t out = OutputColour(colour);
    if (colourDevice || out == 0)
        c = ColourFromRef(out);
    WriteText(QString::fromUtf8(text), c, font, DevicePoint(x, y), escapement);
}

void Easel::DrawTextDiagramFont(const char* text, std::uint32_t colour, double height, double width, double x, double y,
                                int escapement)
{
    DrawText(text, colour, height, width, x, y, DiagramFontFace(), escapement);
}

void Easel::TextOutWorld(const char* text, std::uint32_t colour, double x, double y, const QFont& font)
{
    if (!text || !painter_)
        return;
    const std::uint32_t out = OutputColour(colour);
    QColor c = painter_->pen().color();
    if (colourDevice || out == 0)
        c = ColourFromRef(out);
    WriteText(QString::fromUtf8(text), c, font, DevicePoint(x, y), 0);
}

// The point is already in device pixels and is not mapped. Only the font grows with the device
// scale: 16 pixels at a scale of 4 become 64, and never less than 1.
void Easel::TextOutDevice(int x, int y, const char* text, std::uint32_t colour, const QFont& font)
{
    if (!text || !painter_)
        return;
    QFont used = font;
    if ((printing || mappingKind != 0) && deviceScale > 0 && font.pixelSize() > 0)
        used.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * deviceScale)));
    const std::uint32_t out = OutputColour(colour);
    QColor c = painter_->pen().color();
    if (colourDevice || out == 0)
        c = ColourFromRef(out);
    WriteText(QString::fromUtf8(text), c, used, QPointF(x, y), 0);
}

void Easel::FillTextBackground(const char* text, double height, double width, double x, double y,
                               const std::string& face, int escapement, std::int64_t colour)
{
    if (!text || !painter_)
        return;
    SyncClip();
    const QFont font = MakeFont(height, width, face, escapement, nullptr);
    const QFontMetricsF metrics(font);
    const QPointF at = DevicePoint(x, y);
    QColor c;
    // A negative colour stands for the easel's background, which is used without passing through
    // OutputColour.
    if (colour < 0) {
        const auto rgb = BackgroundRGB();
        c = QColor(rgb[0], rgb[1], rgb[2]);
    } else
        c = ColourFromRef(OutputColour(static_cast<std::uint32_t>(colour)));
    painter_->fillRect(QRectF(at, QSizeF(TextAdvance(font, QString::fromUtf8(text)), metrics.height())), c);
}

// Gives the length of the text in world units, always as a positive scale: 120 pixels at a scale
// of 2 or -2 are 60. It needs no open drawing; a null text or a zero scale gives 0.
double Easel::TextWorldLength(const char* text, double height, double width, const std::string& face, int escapement)
{
    if (!text)
        return 0;
    const QFont font = MakeFont(height, width, face, escapement, nullptr);
    const double cx = TextAdvance(font, QString::fromUtf8(text));
    const double scale = std::abs(escapement) >= 450 ? scaleY : scaleX;
    return scale != 0 ? cx / std::fabs(scale) : 0;
}

// Unlike TextWorldLength this reads the extent as a device coordinate and returns the world
// position there, origins included: 120 pixels with device origin 20, scale 2 and world origin 5
// give 100 / 2 + 5 = 55.
double Easel::TextExtentAsWorldPosition(const char* text, double height, double width, const std::string& face,
                                        int escapement)
{
    if (!text)
        return 0;
    const QFont font = MakeFont(height, width, face, escapement, nullptr);
    const double cx = TextAdvance(font, QString::fromUtf8(text));
    if (std::abs(escapement) >= 450)
        return scaleY != 0 ? (cx - deviceOriginY) / scaleY + originY : 0;
    return scaleX != 0 ? (cx - deviceOriginX) / scaleX + originX : 0;
}

// Goes back in two steps: from the pixel to logical units through the mapping EndDraw saved, then
// to the world through the base scale. The first step is skipped if the last drawing ended in text
// mode. A base scale of zero gives 0 on that axis.
void Easel::PixelToBaseWorld(int px, int py, double& wx, double& wy) const
{
    double lx = px, ly = py;
    if (hitFlip_ && hitVpExtX_ != 0 && hitVpExtY_ != 0) {
        lx = hitWinCX_ + (px - hitVpCX_) * hitWinExtX_ / hitVpExtX_;
        ly = hitWinCY_ + (py - hitVpCY_) * hitWinExtY_ / hitVpExtY_;
    }
    wx = baseScaleX != 0 ? (lx - deviceOriginX) / baseScaleX + baseOriginX : 0;
    wy = baseScaleY != 0 ? (ly - deviceOriginY) / baseScaleY + baseOriginY : 0;
}

// The inverse of PixelToBaseWorld, with its steps in reverse order. The result is not rounded to
// whole pixels.
void Easel::BaseWorldToPixel(double wx, double wy, double& px, double& py) const
{
    px = (wx - baseOriginX) * baseScaleX + deviceOriginX;
    py = (wy - baseOriginY) * baseScaleY + deviceOriginY;
    if (hitFlip_ && hitWinExtX_ != 0 && hitWinExtY_ != 0) {
        px = hitVpCX_ + (px - hitWinCX_) * hitVpExtX_ / hitWinExtX_;
        py = hitVpCY_ + (py - hitWinCY_) * hitVpExtY_ / hitWinExtY_;
    }
}

EaselPolyline::EaselPolyline(Easel* canvas, std::int64_t capacity)
{
    if (!canvas || capacity < 0)
        return;
    canvas_ = canvas;
    // Resized, not just reserved, because SetPoint writes by index.
    points_.resize(static_cast<std::size_t>(capacity));
}

void EaselPolyline::Reset(Easel* canvas, std::int64_t capacity)
{
    canvas_ = canvas;
    reduce_ = false;
    Restart();
    // The buffer grows but does not shrink here, so a reused polyline seldom allocates. Old points
    // may stay in it; count_ decides how many are drawn.
    if (capacity > 0 && points_.size() < static_cast<std::size_t>(capacity))
        points_.resize(static_cast<std::size_t>(capacity));
}

void EaselPolyline::SetPoint(std::int64_t index, double x, double y)
{
    if (!canvas_ || index < 0)
        return;
    if (static_cast<std::size_t>(index) >= points_.size())
        points_.resize(static_cast<std::size_t>(index) + 1);
    // Converted at once with the mapping in force now; a later change of zoom does not move points
    // already set.
    points_[static_cast<std::size_t>(index)] = canvas_->DevicePoint(x, y);
    // The last index set determines the length, so points are to be set in ascending order:
    // setting index 2 after index 9 leaves three points.
    count_ = index + 1;
}

void EaselPolyline::Draw()
{
    // Cleared before the early return, so a call that draws nothing reports no runs.
    lastRuns_ = 0;
    FlushColumn();
    if (!canvas_ || !canvas_->painter_ || count_ < 1)
        return;
    QPainter& p = *canvas_->painter_;
    canvas_->SyncClip();
    p.setPen(canvas_->LinePen(pen));
    if (count_ == 1) {
        p.drawPoint(points_[0]);
        lastRuns_ = 1;
        return;
    }
    // Runs of at most 64000 points; each run after the first starts at the last point of the one before.
    // A run goes out as its segments, so that a curve drawn at once and one grown segment by segment
    // (live append) set the same pixels.
    std::vector<QLineF> lines;
    // Neighbouring runs share a point, so the curve has no gap: 150000 points make three runs,
    // starting at 0, 63999 and 127998. Each run has at least two points, so start always moves on.
    std::int64_t start = 0;
    while (start < count_ - 1) {
        const std::int64_t n = std::min<std::int64_t>(kPolylineRun, count_ - start);
        lines.clear();
        lines.reserve(static_cast<std::size_t>(n));
        // Lines between equal device points set no pixel their neighbours do not set already.
        for (std::int64_t k = start; k + 1 < start + n; ++k) {
            const QPointF& a = points_[static_cast<std::size_t>(k)];
            const QPointF& b = points_[static_cast<std::size_t>(k) + 1];
            // Whole pixels: compared exactly.
            if (a.x() != b.x() || a.y() != b.y())
                lines.emplace_back(a, b);
        }
        // All points of the run fall on one pixel. It is set as a point, or that part of the curve
        // would disappear.
        if (lines.empty())
            p.drawPoint(points_[static_cast<std::size_t>(start)]);
        else
            p.drawLines(lines.data(), static_cast<int>(lines.size()));
        ++lastRuns_;
        start += n - 1;
    }
}

void SetMonospaceFont(QWidget* window)
{
    if (!window)
        return;
    QFont font;
    // Qt takes the families in this order, and the style hint guides its choice when none of them
    // is installed.
    font.setFamilies(
        {QStringLiteral("Consolas"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    window->setFont(font);
    window->update();
}

}  // namespace monitors
