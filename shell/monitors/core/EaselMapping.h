// The coordinate arithmetic of the drawing canvas: a world window mapped onto the drawing rectangle, an
// optional viewport with a zoomed world window inside it, the 16-bit clamp of device points, rounding, and
// the output target record. No drawing here; the canvas on QPainter builds on it.
#pragma once

#include <cmath>
#include <cstdint>

namespace monitors {

struct DeviceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// What a page composer or printer hands a window to draw itself into another device.
struct EaselOutputTarget {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int16_t printing = 0;
    std::int16_t mappingKind = 0;
    std::int16_t noBackgroundFill = 0;
    std::int16_t drawFrame = 0;
    std::int16_t monochrome = 0;
    std::int16_t reserved1 = 1;
    std::int16_t reserved2 = 1;
    double dpiX = 96;
    double dpiY = 96;
};

// Mapping modes a context can be in; the canvas keeps its own record of the mode.
enum class MapMode { Text, Isotropic, Anisotropic };

// Halves away from zero, in single precision (the float's value plus or minus one half is exact in double).
inline int RoundDevice(double v)
{
    const double f = static_cast<float>(v);
    return static_cast<int>(f < 0 ? f - 0.5 : f + 0.5);
}
// sign with a dead band of 1e-8.
int SignOf(double v);
// |v| limited to 2147483647 and rounded (fractions above one half go up).
double LimitedLength(double v);

class EaselMapping {
public:
    virtual ~EaselMapping() = default;

    // Base mappings; each needs a drawing pass and first drops a viewport.
    bool SetWorld(double x0, double y0, double x1, double y1);
    // Returns the world height (0 on failure).
    double SetWorldIsotropic(double x0, double y0, double x1);
    bool SetDeviceMapping();
    void SetViewport(double x0, double y0, double x1, double y1);
    bool Zoom(double x0, double y0, double x1, double y1);
    void ResetZoom();
    double WorldHeight() const { return mapped ? baseWorldHeight : 0; }

    // World point to logical device coordinates, in place; false when the point had to be clamped.
    bool WorldToDevice(double& x, double& y) const
    {
        double xd, yd;
        WorldToLogical(x, y, xd, yd);
        const double ax = std::fabs(xd), ay = std::fabs(yd);
        if (ax >= 0.5 && ay >= 0.5 && ax <= 32767.0 && ay <= 32767.0) {
            x = RoundDevice(xd);
            y = RoundDevice(yd);
            return true;
        }
        return LimitedToDevice(xd, yd, x, y);
    }
    // The logical point before the clamp.
    void WorldToLogical(double x, double y, double& lx, double& ly) const
    {
        lx = (x - originX) * scaleX + deviceOriginX;
        ly = (y - originY) * scaleY + deviceOriginY;
    }
    double DeviceToWorldX(int x) const { return (x - deviceOriginX) / scaleX + originX; }
    double DeviceToWorldY(int y) const { return (y - deviceOriginY) / scaleY + originY; }
    double DeviceToWorldLengthX(double n) const { return n / scaleX; }
    double DeviceToWorldLengthY(double n) const { return n / scaleY; }
    double WorldToDeviceLengthY(double length) const { return LimitedLength(length * scaleY); }
    // Logical coordinates to pixels of the device (kind 0 flips y about the rectangle's centre and follows
    // the viewport of a zoom; other kinds draw in logical = device units).
    void LogicalToPixel(double lx, double ly, double& px, double& py) const
    {
        if (mappingKind != 0 || mapMode == MapMode::Text) {
            px = lx;
            py = ly;
            return;
        }
        px = vpCX + (lx - winCX) * vpExtX / winExtX;
        py = vpCY + (ly - winCY) * vpExtY / winExtY;
    }
    void PixelToLogical(double px, double py, double& lx, double& ly) const;

    void SetOutputTarget(const EaselOutputTarget& target, double screenDpiY);
    void ClearOutputTarget();
    // The target rectangle when set, else the device's own; sets the device origin for kinds other than 1.
    DeviceRect GetDrawRect();

    // The process-wide monochrome-output flag.
    static bool& MonochromeOutput();

    // State, in the order the canvas keeps it.
    MapMode savedMapMode = MapMode::Text;
    double baseWorldWidth = 0, baseWorldHeight = 0;
    double worldWidth = 0, worldHeight = 0;
    double baseScaleX = 0, baseScaleY = 0;
    double scaleX = 0, scaleY = 0;
    double deviceOriginX = 0, deviceOriginY = 0;
    double baseOriginX = 0, baseOriginY = 0;
    double originX = 0, originY = 0;
    double viewportX0 = 0, viewportX1 = 0, viewportY0 = 0, viewportY1 = 0;
    double deviceScale = 0;
    int targetLeft = 0, targetRight = 0, targetTop = 0, targetBottom = 0;
    bool drawing = false;
    bool mapped = false;
    bool viewportSet = false;
    bool viewportPending = false;
    bool noBackgroundFill = false;
    bool drawFrame = false;
    bool colourDevice = true;
    bool printing = false;
    std::int16_t mappingKind = 0;
    bool monochrome = false;
    bool targetSet = false;

    // The mapping mode of the context being drawn into.
    MapMode mapMode = MapMode::Text;
    bool mapModeSaved = false;

protected:
    // The device's own rectangle (client area or image), from the drawing side.
    virtual DeviceRect DeviceBounds() const { return {}; }
    // Called when the clip follows a new viewport or the whole rectangle (kind 0).
    virtual void ApplyClip() {}
    virtual void RemoveClip() {}

    // Kind 0 keeps the context's window (logical) and viewport (pixel) frames: pixel = viewport centre +
    // (logical - window centre) x viewport extent / window extent.
    double winCX = 0, winCY = 0, winExtX = 1, winExtY = 1;
    double vpCX = 0, vpCY = 0, vpExtX = 1, vpExtY = -1;

private:
    // The rest of WorldToDevice: points near an axis or beyond the 16-bit range.
    static bool LimitedToDevice(double xd, double yd, double& x, double& y);
    void SaveMode();
    void ResetContextFrames(const DeviceRect& r);
};

}  // namespace monitors
