// Drawing label looks into the atlas's cells and packing the cells into its pages.
#include "graphics/LabelAtlas.h"

#include <osg/Texture2D>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Mekvora::Graphics {

LabelAtlas& atlas()
{
    static LabelAtlas* const one = new LabelAtlas;  // lives as long as the labels that refer to its cells
    return *one;
}

namespace {

// One glyph quad of a layout: a rectangle of the label's coordinates and the rectangle of its glyph texture
// that covers it.
struct GlyphRect {
    osgText::GlyphTexture* texture;
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// The glyph quads of a layout, each from its two triangles; false when the layout holds anything else.
bool glyphRects(const osgText::Text::TextureGlyphQuadMap& glyphs, const osg::Vec3Array* coords,
                const osg::Vec2Array* texcoords, std::vector<GlyphRect>& out)
{
    if (!coords || !texcoords)
        return false;
    for (const auto& [texture, quads] : glyphs) {
        const osg::DrawElements* elements = quads._primitives.get();
        if (!elements)
            continue;
        if (elements->getMode() != GL_TRIANGLES || elements->getNumIndices() % 6 != 0)
            return false;
        const osg::Image* image = texture->getImage();
        if (!image || !image->data() || image->getDataType() != GL_UNSIGNED_BYTE ||
            (image->getPixelFormat() != GL_ALPHA && image->getPixelFormat() != GL_LUMINANCE_ALPHA))
            return false;
        for (unsigned i = 0; i < elements->getNumIndices(); i += 6) {
            GlyphRect r{texture.get(), 0, 0, 0, 0, 0, 0, 0, 0};
            bool first = true;
            for (unsigned j = 0; j < 6; ++j) {
                const unsigned k = elements->index(i + j);
                if (k >= coords->size() || k >= texcoords->size())
                    return false;
                const osg::Vec3& c = (*coords)[k];
                if (c.z() != 0.0f)
                    return false;
                r.x0 = first ? c.x() : std::min(r.x0, c.x());
                r.x1 = first ? c.x() : std::max(r.x1, c.x());
                r.y0 = first ? c.y() : std::min(r.y0, c.y());
                r.y1 = first ? c.y() : std::max(r.y1, c.y());
                first = false;
            }
            // Every corner is a corner of the rectangle, and the texture coordinates follow the axes.
            bool low_left = false, high_right = false;
            for (unsigned j = 0; j < 6; ++j) {
                const unsigned k = elements->index(i + j);
                const osg::Vec3& c = (*coords)[k];
                const osg::Vec2& tc = (*texcoords)[k];
                if ((c.x() != r.x0 && c.x() != r.x1) || (c.y() != r.y0 && c.y() != r.y1))
                    return false;
                if (c.x() == r.x0 && c.y() == r.y0) {
                    r.u0 = tc.x();
                    r.v0 = tc.y();
                    low_left = true;
                }
                if (c.x() == r.x1 && c.y() == r.y1) {
                    r.u1 = tc.x();
                    r.v1 = tc.y();
                    high_right = true;
                }
            }
            if (!low_left || !high_right)
                return false;
            for (unsigned j = 0; j < 6; ++j) {
                const unsigned k = elements->index(i + j);
                const osg::Vec3& c = (*coords)[k];
                const osg::Vec2& tc = (*texcoords)[k];
                if (std::abs(tc.x() - (c.x() == r.x0 ? r.u0 : r.u1)) > 1e-6f ||
                    std::abs(tc.y() - (c.y() == r.y0 ? r.v0 : r.v1)) > 1e-6f)
                    return false;
            }
            if (r.x1 > r.x0 && r.y1 > r.y0)
                out.push_back(r);
        }
    }
    return true;
}

std::string cellKey(const std::vector<GlyphRect>& rects)
{
    std::string key;
    key.reserve(rects.size() * sizeof(GlyphRect));
    for (const GlyphRect& r : rects)
        key.append(reinterpret_cast<const char*>(&r), sizeof(GlyphRect));
    return key;
}

// Draws the glyph quads into the cell's coverage as the screen shows them: each texel takes the glyph texel
// that the nearest-texel lookup finds at its centre, and overlapping quads (their empty margins) combine as
// blending one over the other in the same colour does.
void drawCell(const std::vector<GlyphRect>& rects, AtlasCell& cell)
{
    float x0 = rects.front().x0, y0 = rects.front().y0, x1 = rects.front().x1, y1 = rects.front().y1;
    for (const GlyphRect& r : rects) {
        x0 = std::min(x0, r.x0);
        y0 = std::min(y0, r.y0);
        x1 = std::max(x1, r.x1);
        y1 = std::max(y1, r.y1);
    }
    const int ox = static_cast<int>(std::floor(x0)), oy = static_cast<int>(std::floor(y0));
    const int w = static_cast<int>(std::ceil(x1)) - ox, h = static_cast<int>(std::ceil(y1)) - oy;
    std::vector<float> cover(static_cast<std::size_t>(w) * h, 0.0f);
    for (const GlyphRect& r : rects) {
        const osg::Image* image = r.texture->getImage();
        const int tw = image->s(), th = image->t();
        const int step = image->getPixelFormat() == GL_LUMINANCE_ALPHA ? 2 : 1;
        const int alpha = step - 1;
        for (int j = 0; j < h; ++j) {
            const float y = static_cast<float>(oy + j) + 0.5f;
            if (y < r.y0 || y >= r.y1)
                continue;
            const float v = r.v0 + (y - r.y0) / (r.y1 - r.y0) * (r.v1 - r.v0);
            const int t = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(th))), 0, th - 1);
            const unsigned char* row = image->data(0, t);
            for (int i = 0; i < w; ++i) {
                const float x = static_cast<float>(ox + i) + 0.5f;
                if (x < r.x0 || x >= r.x1)
                    continue;
                const float u = r.u0 + (x - r.x0) / (r.x1 - r.x0) * (r.u1 - r.u0);
                const int s = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(tw))), 0, tw - 1);
                const float a = static_cast<float>(row[s * step + alpha]) / 255.0f;
                float& c = cover[static_cast<std::size_t>(j) * w + i];
                c = a + c * (1.0f - a);
            }
        }
    }
    // Trimmed to the texels that show anything.
    int lo_i = w, hi_i = -1, lo_j = h, hi_j = -1;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (cover[static_cast<std::size_t>(j) * w + i] > 0.5f / 255.0f) {
                lo_i = std::min(lo_i, i);
                hi_i = std::max(hi_i, i);
                lo_j = std::min(lo_j, j);
                hi_j = std::max(hi_j, j);
            }
    if (hi_i < 0) {
        cell.width = cell.height = 0;
        cell.coverage.clear();
        return;
    }
    cell.width = hi_i - lo_i + 1;
    cell.height = hi_j - lo_j + 1;
    cell.x0 = static_cast<float>(ox + lo_i);
    cell.y0 = static_cast<float>(oy + lo_j);
    cell.coverage.resize(static_cast<std::size_t>(cell.width) * cell.height);
    for (int j = 0; j < cell.height; ++j)
        for (int i = 0; i < cell.width; ++i)
            cell.coverage[static_cast<std::size_t>(j) * cell.width + i] = static_cast<unsigned char>(
                std::lround(cover[static_cast<std::size_t>(j + lo_j) * w + (i + lo_i)] * 255.0f));
}

}  // namespace

osg::ref_ptr<AtlasCell> LabelAtlas::cell(const osgText::Text::TextureGlyphQuadMap& glyphs, const osg::Vec3Array* coords,
                                         const osg::Vec2Array* texcoords)
{
    std::vector<GlyphRect> rects;
    if (!glyphRects(glyphs, coords, texcoords, rects))
        return nullptr;
    std::string key = cellKey(rects);
    std::lock_guard<std::mutex> lock(guard_);
    if (auto found = cells_.find(key); found != cells_.end())
        return found->second;
    osg::ref_ptr<AtlasCell> cell = new AtlasCell;
    if (!rects.empty())
        drawCell(rects, *cell);
    if (cell->width > kLargestCell || cell->height > kLargestCell)
        return nullptr;
    ++drawn_;
    for (const GlyphRect& r : rects)
        if (std::find(cell->sources.begin(), cell->sources.end(), r.texture) == cell->sources.end())
            cell->sources.emplace_back(r.texture);
    cell->key = key;
    if (cell->width > 0 && !place(*cell)) {
        // Out of room: drop the looks no label shows any more if they hold much of it, or open a page.
        std::size_t dead = 0, all = 0;
        for (const auto& [k, c] : cells_) {
            const std::size_t area = static_cast<std::size_t>(c->width + 2) * (c->height + 2);
            all += area;
            if (c->referenceCount() == 1)
                dead += area;
        }
        if (dead * 4 > all)
            repack();
        if (!place(*cell)) {
            add_page();
            place(*cell);
        }
    }
    if (cell->page >= 0)
        write(*cell);
    cells_.emplace(std::move(key), cell);
    return cell;
}

bool LabelAtlas::place(AtlasCell& cell)
{
    const int w = cell.width + 2, h = cell.height + 2;
    for (std::size_t p = 0; p < pages_.size(); ++p) {
        Page& page = pages_[p];
        for (Shelf& shelf : page.shelves)
            if (shelf.height >= h && shelf.height <= h + h / 4 + 2 && shelf.used + w <= kPageSize) {
                cell.page = static_cast<int>(p);
                cell.s = shelf.used + 1;
                cell.t = shelf.t + 1;
                shelf.used += w;
                return true;
            }
        if (page.top + h <= kPageSize) {
            page.shelves.push_back({page.top, h, w});
            cell.page = static_cast<int>(p);
            cell.s = 1;
            cell.t = page.top + 1;
            page.top += h;
            return true;
        }
    }
    cell.page = -1;
    return false;
}

void LabelAtlas::add_page()
{
    Page page;
    page.image = new osg::Image;
    page.image->allocateImage(kPageSize, kPageSize, 1, GL_ALPHA, GL_UNSIGNED_BYTE);
    page.image->setInternalTextureFormat(GL_ALPHA);
    std::memset(page.image->data(), 0, page.image->getTotalSizeInBytes());
    pages_.push_back(std::move(page));
}

void LabelAtlas::write(const AtlasCell& cell)
{
    osg::Image* image = pages_[static_cast<std::size_t>(cell.page)].image.get();
    for (int j = 0; j < cell.height; ++j)
        std::memcpy(image->data(cell.s, cell.t + j), &cell.coverage[static_cast<std::size_t>(j) * cell.width],
                    static_cast<std::size_t>(cell.width));
    image->dirty();
}

// Forgets the looks no label holds and places the others afresh, the tallest first.
void LabelAtlas::repack()
{
    ++generation_;
    std::vector<AtlasCell*> live;
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (it->second->referenceCount() == 1) {
            it = cells_.erase(it);
            continue;
        }
        if (it->second->width > 0)
            live.push_back(it->second.get());
        ++it;
    }
    std::sort(live.begin(), live.end(), [](const AtlasCell* a, const AtlasCell* b) {
        return a->height != b->height ? a->height > b->height : a->key < b->key;
    });
    for (Page& page : pages_) {
        page.shelves.clear();
        page.top = 0;
        std::memset(page.image->data(), 0, page.image->getTotalSizeInBytes());
        page.image->dirty();
    }
    for (AtlasCell* cell : live) {
        if (!place(*cell)) {
            add_page();
            place(*cell);
        }
        write(*cell);
    }
}

}  // namespace Mekvora::Graphics
