#include "model/core/DependencySets.h"

#include "model/core/dmsPassport.h"
#include "model/values/dmsImage.h"
#include "model/variables/dmsBaseVariable.h"

void DependencySets::Merge(const DependencySets& other)
{
    MergeSet(first, other.first);
    MergeSet(second, other.second);
    MergeSet(bodies, other.bodies);
}

void DependencySets::AddGeomDependenciesOf(dmsPassport* object)
{
    // Construction objects answer through their drawable part; AsBaseGeom tells them apart.
    if (!object || !object->AsBaseGeom())
        return;
    if (dmsImage* image = object->AsImage())
        Merge(image->CollectDependencies());
}

void DependencySets::AddDependenciesOf(dmsPassport* object)
{
    if (auto* variable = dynamic_cast<dmsBaseVariable*>(object))
        Merge(variable->CollectDependencies());
}
