// The label atlas: the picture of every label look (its glyph layout in one font) drawn once into pages of
// coverage, so that a label on the screen is one textured quad in its colour. A look is drawn again only
// when a label's text or font changes; labels with the same look share one cell, and a colour change needs
// no drawing at all.
#pragma once

#include <osg/Image>
#include <osg/Referenced>
#include <osg/ref_ptr>
#include <osgText/Glyph>
#include <osgText/Text>

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Mekvora::Graphics {

constexpr int kPageSize = 1024;
// Cells larger than this leave their labels to draw glyph by glyph.
constexpr int kLargestCell = 512;

struct AtlasCell : osg::Referenced {
    std::string key;
    // The picture, one texel per unit of the label's own coordinates, row 0 at the bottom; its lower-left
    // corner is at (x0, y0) in those coordinates.
    int width = 0;
    int height = 0;
    float x0 = 0;
    float y0 = 0;
    std::vector<unsigned char> coverage;
    // The glyph textures it was drawn from, kept so that their addresses stay unique among the keys.
    std::vector<osg::ref_ptr<osgText::GlyphTexture>> sources;
    // Its place: page, and the texel of its lower-left corner (a ring of empty texels lies around it).
    int page = -1;
    int s = 0;
    int t = 0;
};

class LabelAtlas {
public:
    // The cell of a label's current glyph layout: found, or drawn and placed. Null when the layout cannot
    // be drawn into a cell (the label then draws its glyphs).
    osg::ref_ptr<AtlasCell> cell(const osgText::Text::TextureGlyphQuadMap& glyphs, const osg::Vec3Array* coords,
                                 const osg::Vec2Array* texcoords);

    std::size_t page_count() const { return pages_.size(); }
    osg::Image* page(std::size_t i) const { return pages_[i].image.get(); }
    std::size_t cell_count() const { return cells_.size(); }
    std::size_t drawn() const { return drawn_; }
    // Raised whenever cells move or go: a cell's address and place stay as they were while it holds. A cell made
    // anew has an address of its own and moves no other.
    std::size_t generation() const { return generation_; }
    std::mutex& guard() { return guard_; }

private:
    struct Shelf {
        int t;
        int height;
        int used;
    };
    struct Page {
        osg::ref_ptr<osg::Image> image;
        std::vector<Shelf> shelves;
        int top = 0;
    };

    bool place(AtlasCell& cell);
    void add_page();
    void write(const AtlasCell& cell);
    void repack();

    std::mutex guard_;
    std::unordered_map<std::string, osg::ref_ptr<AtlasCell>> cells_;
    std::vector<Page> pages_;
    std::size_t drawn_ = 0;
    std::size_t generation_ = 0;
};

LabelAtlas& atlas();

}  // namespace Mekvora::Graphics
