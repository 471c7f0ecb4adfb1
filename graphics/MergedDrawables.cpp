#include "graphics/MergedDrawables.h"

#include <osg/StateSet>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace Mekvora::Graphics::Batching {

namespace {

bool hasTexture(const osg::StateSet& s)
{
    for (unsigned unit = 0; unit < s.getTextureAttributeList().size(); ++unit)
        if (s.getTextureAttribute(unit, osg::StateAttribute::TEXTURE))
            return true;
    for (unsigned unit = 0; unit < s.getTextureModeList().size(); ++unit)
        if (s.getTextureMode(unit, GL_TEXTURE_2D) & osg::StateAttribute::ON)
            return true;
    return false;
}

}  // namespace

void MergedGeometry::drawImplementation(osg::RenderInfo& info) const
{
    osg::Geometry::drawImplementation(info);
    // A large merged draw is handed on to the renderer at once: one that rasterises on threads of its own (Mesa's
    // software renderer bins a frame's triangles and rasterises them only when flushed) draws these while the rest
    // of the frame is still being submitted, instead of all of it after the last draw.
    std::size_t indices = 0;
    for (const auto& p : getPrimitiveSetList())
        indices += p->getNumIndices();
    if (indices >= kFlushAfterIndices)
        if (QOpenGLContext* context = QOpenGLContext::currentContext())
            context->functions()->glFlush();
}

std::uint64_t shapeOf(const osg::Geometry& g)
{
    std::uint64_t h = mixPointer(mixPointer(0, &g), g.getDrawCallback());
    for (const osg::Array* a : {g.getVertexArray(), g.getNormalArray(), g.getColorArray()}) {
        h = mixPointer(h, a);
        if (a)
            h = mix(mix(h, a->getNumElements()), static_cast<std::uint64_t>(a->getBinding()));
    }
    h = mix(h, g.getNumPrimitiveSets());
    for (const auto& p : g.getPrimitiveSetList()) {
        h = mix(mix(mixPointer(h, p.get()), p->getMode()), p->getModifiedCount());
        if (p->getType() == osg::PrimitiveSet::DrawArraysPrimitiveType) {
            const auto* a = static_cast<const osg::DrawArrays*>(p.get());
            h = mix(mix(h, static_cast<std::uint64_t>(a->getFirst())), static_cast<std::uint64_t>(a->getCount()));
        } else {
            h = mix(h, p->getNumIndices());
        }
        if (p->getType() == osg::PrimitiveSet::DrawArrayLengthsPrimitiveType)
            h = mix(h, static_cast<std::uint64_t>(static_cast<const osg::DrawArrayLengths*>(p.get())->getFirst()));
    }
    return h;
}

std::uint64_t valuesOf(const osg::Geometry& g)
{
    std::uint64_t h = 0;
    for (const osg::Array* a : {g.getVertexArray(), g.getNormalArray(), g.getColorArray()})
        h = mix(h, a ? a->getModifiedCount() : 0u);
    return h;
}

OwnFlags ownFlags(const osg::StateSet& s)
{
    OwnFlags own;
    own.add.stippled = (s.getMode(GL_LINE_STIPPLE) & osg::StateAttribute::ON) != 0;
    own.add.textured = hasTexture(s);
    bool apart = false;
    if (s.getUserValue(kKeepApart, apart) && apart)
        own.add.apart = own.add.kept = true;
    if (s.getRenderingHint() == osg::StateSet::TRANSPARENT_BIN)
        own.add.apart = true;
    if (s.getRenderBinMode() != osg::StateSet::INHERIT_RENDERBIN_DETAILS && s.getBinName() != BatchBinName() &&
        s.getBinName() != "RenderBin")
        own.add.apart = true;
    if (s.getRenderBinMode() != osg::StateSet::INHERIT_RENDERBIN_DETAILS)
        own.sprite_bin = s.getBinName() == SpriteBinName() ? 1 : 0;
    else if (s.getRenderingHint() == osg::StateSet::TRANSPARENT_BIN)
        own.sprite_bin = 0;
    return own;
}

PathFlags combine(PathFlags flags, const OwnFlags& own)
{
    flags.stippled = flags.stippled || own.add.stippled;
    flags.textured = flags.textured || own.add.textured;
    flags.apart = flags.apart || own.add.apart;
    flags.kept = flags.kept || own.add.kept;
    if (own.sprite_bin >= 0)
        flags.sprite_bin = own.sprite_bin == 1;
    return flags;
}

PathFlags flagsWith(PathFlags flags, const osg::StateSet* s) { return s ? combine(flags, ownFlags(*s)) : flags; }

}  // namespace Mekvora::Graphics::Batching
