// Steps the highlight handling of several scene drawings shares.
#pragma once

#include <osg/Group>
#include <osgText/Text>

#include <cstdint>

namespace Mekvora::Graphics {

class MekvoraScene;

// Shows `node` in the scene's model group k (12 for solids, 9 for surfaces, ...), where it is drawn as a wireframe
// in colour c over everything, and lights the label in c; `group` keeps the group the node went into, so the
// highlight leaves that same group whatever workbench is current then. The node goes there under a highlight
// group of its own that holds the colour: the node's own state, and so its place among the merged drawings of
// its group, stay as they are. Without a scene or a node only the label is lit.
void GiveWireHighlight(MekvoraScene* scene, unsigned k, osg::Node* node, std::uint32_t c, osgText::Text* label,
                       osg::ref_ptr<osg::Group>& group);
// Takes that highlight back: the node and its highlight group leave the kept group, the label is drawn in its own
// colour `own` and the plain font again.
void TakeWireHighlightBack(osg::Node* node, osg::ref_ptr<osg::Group>& group, osgText::Text* label,
                           const osg::Vec4& own);
// The highlight group under which `group` shows `node` lit (its state holds the colour), null when it shows none.
osg::Group* WireHighlightIn(const osg::Group* group, const osg::Node* node);

// Lights a drawing that is attached and not lit yet: `give` puts the highlight on.
template <class Give>
void LightUp(bool& highlighted, bool attached, Give&& give)
{
    if (highlighted || !attached)
        return;
    give();
    highlighted = true;
}

// Puts back the own look of a drawing that is attached and lit: `take` takes the highlight off.
template <class Take>
void PutOut(bool& highlighted, bool attached, Take&& take)
{
    if (!highlighted || !attached)
        return;
    take();
    highlighted = false;
}

// A new own colour: `apply` shows it at once on a drawing that is not lit; a lit drawing that is attached
// has its highlight taken off, is recoloured and is lit again by `give`.
template <class Apply, class Give, class Take>
void Recolour(bool& highlighted, bool attached, Apply&& apply, Give&& give, Take&& take)
{
    if (!highlighted) {
        apply();
        return;
    }
    if (attached) {
        take();
        highlighted = false;
    }
    apply();
    if (attached && !highlighted) {
        give();
        highlighted = true;
    }
}

}  // namespace Mekvora::Graphics
