/*
 * Builds the scales and origins that take world points to logical units and, for mapping kind 0,
 * the window and viewport frames that lead on to pixels. A base mapping must succeed first; it
 * stores its values twice, as current values and as base copies. SetViewport only records a
 * rectangle in world units, and the next Zoom turns it into pixels and fits a new world window
 * into it. ResetZoom goes back to the base copies. While an output target is set, its rectangle
 * takes the place of the device's own.
 */
#include "shell/monitors/core/EaselMapping.h"

#include <cmath>

#include "base/CalcSettings.h"

namespace monitors {
namespace {
// WorldToDevice in the header tests against the same number written out, so the two must change
// together.
constexpr double kDeviceLimit = 32767.0;
}

int SignOf(double v) { return v > 1e-8 ? 1 : (v < -1e-8 ? -1 : 0); }

double LimitedLength(double v)
{
    v = std::fabs(v);
    // Written as a negated test so that NaN, which fails any comparison, also yields the limit.
    if (!(v < 2147483647.0))
        return 2147483647.0;
    const double whole = std::floor(v);
    // An exact half goes down here, unlike in RoundDevice: 2.5 gives 2, while RoundDevice gives 3.
    return v - whole > 0.5 ? whole + 1 : whole;
}

bool& EaselMapping::MonochromeOutput()
{
    // One flag serves all mappings, so the last target set or cleared anywhere decides its value.
    static bool flag = false;
    return flag;
}

void EaselMapping::SaveMode()
{
    // Only the first call records the mode; a later base mapping would otherwise save the mode
    // that an earlier one had set.
    if (mappingKind == 0 && !mapModeSaved) {
        savedMapMode = mapMode;
        mapModeSaved = true;
    }
}

void EaselMapping::ResetContextFrames(const DeviceRect& r)
{
    const double w = r.Width(), h = r.Height();
    // Both frames share one centre and differ only in the sign of the y extent, which turns the
    // picture upright. With top 0 and height 100, logical y 0 becomes pixel 50 + (0 - 50) x -100 /
    // 100 = 100, the bottom edge.
    winCX = vpCX = r.left + std::trunc(w / 2);
    winCY = vpCY = r.top + std::trunc(h / 2);
    winExtX = w;
    winExtY = h;
    vpExtX = w;
    vpExtY = -h;
}

DeviceRect EaselMapping::GetDrawRect()
{
    DeviceRect r = targetSet ? DeviceRect{targetLeft, targetTop, targetRight, targetBottom} : DeviceBounds();
    // Kind 1 measures from the bottom edge after a world mapping, so its origin is left to the
    // callers.
    if (mappingKind != 1) {
        deviceOriginX = r.left;
        deviceOriginY = r.top;
    }
    return r;
}

bool EaselMapping::SetWorld(double x0, double y0, double x1, double y1)
{
    if (!drawing)
        return false;
    // Has to come before the new values are stored, because it copies the old base values over the
    // current ones.
    if (viewportSet)
        ResetZoom();
    const double ex = x1 - x0, ey = y1 - y0;
    // Both extents are divisors for the scales below.
    if (IsWithinZeroTolerance(ex) || IsWithinZeroTolerance(ey))
        return false;
    baseWorldWidth = worldWidth = ex;
    baseWorldHeight = worldHeight = ey;
    baseOriginX = originX = x0;
    baseOriginY = originY = y0;
    if (mappingKind == 0) {
        SaveMode();
        mapMode = MapMode::Anisotropic;
    }
    const DeviceRect r = GetDrawRect();
    baseScaleX = scaleX = r.Width() / ex;
    baseScaleY = scaleY = r.Height() / ey;
    // Kind 1 has no frames to flip y, so the negative scale and the bottom origin do it: y0 lands
    // on the bottom edge and y1 on the top.
    if (mappingKind == 1) {
        baseScaleY = scaleY = -scaleY;
        deviceOriginX = r.left;
        deviceOriginY = r.bottom;
    } else if (mappingKind == 0) {
        ResetContextFrames(r);
        ApplyClip();
    }
    mapped = true;
    return true;
}

double EaselMapping::SetWorldIsotropic(double x0, double y0, double x1)
{
    if (!drawing)
        return 0;
    if (viewportSet)
        ResetZoom();
    const DeviceRect r = GetDrawRect();
    const double w = r.Width(), h = r.Height();
    const double ex = x1 - x0;
    if (w == 0 || IsWithinZeroTolerance(ex))
        return 0;
    // The world height follows from the shape of the rectangle. On 800 x 600 with x from 0 to 4 it
    // is 4 x 600 / 800 = 3, and both axes get the scale 200.
    const double wh = ex * h / w;
    // A rectangle without height ends here, before any base value is replaced.
    if (IsWithinZeroTolerance(wh))
        return 0;
    baseWorldWidth = worldWidth = ex;
    baseWorldHeight = worldHeight = wh;
    baseOriginX = originX = x0;
    baseOriginY = originY = y0;
    baseScaleX = scaleX = baseScaleY = scaleY = w / ex;
    if (mappingKind == 1) {
        baseScaleY = scaleY = -scaleY;
        deviceOriginX = r.left;
        deviceOriginY = r.top + h;
    } else if (mappingKind == 0) {
        SaveMode();
        mapMode = MapMode::Isotropic;
        ResetContextFrames(r);
        ApplyClip();
    }
    mapped = true;
    return wh;
}

bool EaselMapping::SetDeviceMapping()
{
    if (!drawing)
        return false;
    if (viewportSet)
        ResetZoom();
    if (mappingKind == 0) {
        SaveMode();
        mapMode = MapMode::Text;
    }
    const DeviceRect r = GetDrawRect();
    // World units become device units counted from the top left corner, with y growing downwards.
    // The origin is set below for every kind, since GetDrawRect skips kind 1.
    baseScaleX = scaleX = baseScaleY = scaleY = 1;
    baseOriginX = originX = baseOriginY = originY = 0;
    baseWorldWidth = worldWidth = r.Width();
    baseWorldHeight = worldHeight = r.Height();
    deviceOriginX = r.left;
    deviceOriginY = r.top;
    if (mappingKind == 0) {
        ResetContextFrames(r);
        ApplyClip();
    }
    mapped = true;
    return true;
}

void EaselMapping::SetViewport(double x0, double y0, double x1, double y1)
{
    if (!mapped)
        return;
    if (viewportSet)
        ResetZoom();
    // The corners stay in world units of the base mapping until Zoom converts them;
    // viewportPending marks that this is still to be done.
    viewportX0 = x0;
    viewportY0 = y0;
    viewportX1 = x1;
    viewportY1 = y1;
    viewportSet = true;
    viewportPending = true;
    ApplyClip();
}

bool EaselMapping::Zoom(double x0, double y0, double x1, double y1)
{
    // The canvas keeps the mode of the contexts it maps itself (kind 0); the other kinds draw in device units
    // of a target whose own mapping is left alone.
    if (!mapped || (mappingKind == 0 && mapMode == MapMode::Text))
        return false;
    const double ex = x1 - x0, ey = y1 - y0;
    if (IsWithinZeroTolerance(ex) || IsWithinZeroTolerance(ey))
        return false;
    double dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;
    if (viewportSet && viewportPending) {
        double ax = viewportX0, ay = viewportY0, bx = viewportX1, by = viewportY1;
        // Both corners are converted before the viewport frame changes, because LogicalToPixel
        // reads that same frame.
        WorldToDevice(ax, ay);
        WorldToDevice(bx, by);
        LogicalToPixel(ax, ay, dx0, dy0);
        LogicalToPixel(bx, by, dx1, dy1);
        if (mappingKind == 0) {
            vpExtX = dx1 - dx0;
            vpExtY = dy1 - dy0;
            vpCX = (dx0 + dx1) / 2;
            vpCY = (dy0 + dy1) / 2;
        }
        viewportPending = false;
    } else {
        // Without a pending viewport the new window goes into the area the current one covers.
        // Setting viewportSet lets ResetZoom undo a zoom made without SetViewport.
        viewportSet = true;
        dx0 = deviceOriginX;
        dy0 = deviceOriginY;
        dx1 = dx0 + scaleX * worldWidth;
        dy1 = dy0 + scaleY * worldHeight;
    }
    worldWidth = ex;
    worldHeight = ey;
    originX = x0;
    originY = y0;
    if (mappingKind != 0) {
        deviceOriginX = dx0;
        deviceOriginY = dy0;
        scaleX = (dx1 - dx0) / ex;
        scaleY = (dy1 - dy0) / ey;
    } else {
        // For kind 0 the logical area stays the whole rectangle and the viewport frame shrinks it
        // to the pixels wanted, so the scales come from the full size.
        const DeviceRect r = targetSet ? DeviceRect{targetLeft, targetTop, targetRight, targetBottom} : DeviceBounds();
        scaleY = r.Height() / ey;
        scaleX = r.Width() / ex;
        if (mapMode == MapMode::Isotropic)
            scaleX = scaleY = std::fmin(scaleX, scaleY);
    }
    return true;
}

void EaselMapping::ResetZoom()
{
    if (!viewportSet)
        return;
    const DeviceRect r = GetDrawRect();
    if (mappingKind == 0 && mapMode != MapMode::Text)
        ResetContextFrames(r);
    originX = baseOriginX;
    originY = baseOriginY;
    scaleX = baseScaleX;
    scaleY = baseScaleY;
    worldWidth = baseWorldWidth;
    worldHeight = baseWorldHeight;
    // The restored scaleY tells where the origin belongs: negative means the bottom edge,
    // otherwise the top, so the scales must be restored first.
    if (mappingKind != 0) {
        deviceOriginX = r.left;
        deviceOriginY = scaleY < 0 ? r.top + r.Height() : r.top;
    }
    viewportSet = false;
    viewportPending = false;
    if (mappingKind == 0)
        RemoveClip();
}

bool EaselMapping::LimitedToDevice(double xd, double yd, double& x, double& y)
{
    if (std::fabs(xd) < 0.5) {
        x = 0;
        if (std::fabs(yd) > kDeviceLimit) {
            y = SignOf(yd) * kDeviceLimit;
            return false;
        }
        y = RoundDevice(yd);
        return true;
    }
    if (std::fabs(yd) < 0.5) {
        y = 0;
        if (std::fabs(xd) > kDeviceLimit) {
            x = SignOf(xd) * kDeviceLimit;
            return false;
        }
        x = RoundDevice(xd);
        return true;
    }
    if (std::fabs(xd) > kDeviceLimit || std::fabs(yd) > kDeviceLimit) {
        if (std::fabs(xd) <= geomZeroTolerance()) {
            x = 0;
            y = SignOf(yd) * kDeviceLimit;
        } else {
            // Beyond the range the point is pulled towards the logical origin onto a circle of
            // radius 32767, which keeps its direction. For example (40000, 30000) becomes (26214,
            // 19660). atan loses the quadrant, so the signs are put back from xd and yd.
            const double a = std::atan(yd / xd);
            x = RoundDevice(std::fabs(std::cos(a)) * SignOf(xd) * kDeviceLimit);
            y = RoundDevice(std::fabs(std::sin(a)) * SignOf(yd) * kDeviceLimit);
        }
        return false;
    }
    x = RoundDevice(xd);
    y = RoundDevice(yd);
    return true;
}

void EaselMapping::PixelToLogical(double px, double py, double& lx, double& ly) const
{
    // The viewport extents are divisors in this inverse of LogicalToPixel; when one is zero the
    // point passes through unchanged.
    if (mappingKind != 0 || mapMode == MapMode::Text || vpExtX == 0 || vpExtY == 0) {
        lx = px;
        ly = py;
        return;
    }
    lx = winCX + (px - vpCX) * winExtX / vpExtX;
    ly = winCY + (py - vpCY) * winExtY / vpExtY;
}

void EaselMapping::SetOutputTarget(const EaselOutputTarget& t, double screenDpiY)
{
    targetLeft = t.left;
    targetTop = t.top;
    targetRight = t.right;
    targetBottom = t.bottom;
    printing = t.printing != 0;
    noBackgroundFill = t.noBackgroundFill != 0;
    drawFrame = t.drawFrame != 0;
    monochrome = t.monochrome != 0;
    mappingKind = t.mappingKind;
    // Printing raises the shared flag even if the record does not ask for monochrome. The scales
    // are not recomputed here, so a base mapping has to follow before drawing uses the new
    // rectangle.
    MonochromeOutput() = monochrome || printing;
    if ((mappingKind != 0 || printing) && screenDpiY > 0)
        deviceScale = t.dpiY / screenDpiY;
    targetSet = true;
}

void EaselMapping::ClearOutputTarget()
{
    targetLeft = targetRight = targetTop = targetBottom = 0;
    printing = false;
    mappingKind = 0;
    monochrome = false;
    targetSet = false;
    noBackgroundFill = false;
    drawFrame = false;
    MonochromeOutput() = false;
}

}  // namespace monitors
