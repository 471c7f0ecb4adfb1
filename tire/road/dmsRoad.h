// The road objects of the model language (type "road"): plane, micro-profile, surface and OpenCRG roads,
// each of which builds one road geometry at verification, and the composite road that gathers the
// simple roads and bodies of the roads it lists. A simple road must be carried by a body for a run.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/core/Semantic.h"
#include "model/values/dmsImage.h"
#include "model/variables/ValueSource.h"
#include "tire/road/Road.h"

class dmsNode;
class dmsObjList;
class dmsSimpleRoad;

namespace Mekvora::Road::Geometry {
class SurfaceRoad;
class OpenCRG;
}  // namespace Mekvora::Road::Geometry

class dmsBaseRoad : public dmsImage {
public:
    dmsBaseRoad(int methodCode, int paramCount);
};

class dmsRoad : public dmsBaseRoad {
public:
    using dmsBaseRoad::dmsBaseRoad;
    // Drops the drawing, verifies, and draws the road afresh (not when it is bound to a partner).
    bool Update() override;

    std::vector<dmsSimpleRoad*> simpleRoads;  // the simple roads this road stands for
    std::vector<dmsPassport*> bodies;         // the bodies carrying their base nodes

protected:
    // After a successful verification: a drawing the road has is made afresh, keeping its highlight.
    void RefreshRoadDrawing();
};

class dmsSimpleRoad : public dmsRoad {
public:
    dmsSimpleRoad(int methodCode, int paramCount);

    // False with (41,57) when the base node is carried by no body.
    bool Fixation() override;
    virtual dmsNode* BaseNode() const;

    std::uint64_t gridNodesX = 2;
    std::uint64_t gridNodesY = 2;

protected:
    // The body that carries the base node as the only entry of bodies (none when the node is free).
    void CollectBody();
};

class dmsPlaneRoad : public dmsSimpleRoad, public Mekvora::Road::MekvoraRoad, public Mekvora::Semantic<dmsPlaneRoad> {
public:
    dmsPlaneRoad();
    bool Verify() override;
    int GeometryKind() const override { return 0; }
};

class dmsMicroProfileRoad : public dmsSimpleRoad,
                            public Mekvora::Road::MekvoraRoad,
                            public Mekvora::Semantic<dmsMicroProfileRoad> {
public:
    dmsMicroProfileRoad();
    bool Verify() override;
    int GeometryKind() const override { return profileKind; }

    // The profile as a function of (x, y) in the node's frame; no value where the evaluation fails.
    std::function<std::optional<double>(double, double)> make_function() const;
    // Builds the geometry of the profile kind; on failure the previous geometry stays.
    bool BuildGeometry();
    // The sampling itself, once the size is known to fit.
    bool BuildSampledGeometry();

    int profileKind = 0;  // 0 constant, 1 along x, 2 across y, 3 over x and y
    ValueSource profile;
    double maxDeviation = std::numeric_limits<double>::infinity();
    // How many times the profile has been sampled into a geometry.
    std::uint64_t sampledBuilds = 0;

private:
    // Everything the sampled geometry is made from, as bytes: the kind, the rectangle, Smax, the grid counts, the
    // node and its frame, and the profile with every value it reads. Empty when the profile reads something whose
    // inputs cannot be told this way: such a road is sampled at every verification.
    std::string SamplingKey() const;

    // What the geometry was last sampled from. A model names its road once for each tire on it, and each name
    // verifies the road again: a verification whose inputs give the same key keeps the geometry as it is.
    struct BuiltFrom {
        std::weak_ptr<const void> geometry;
        std::string key;
    } built_;
};

class dmsSurfaceRoad : public dmsSimpleRoad, public Mekvora::Road::Road, public Mekvora::Semantic<dmsSurfaceRoad> {
public:
    dmsSurfaceRoad();
    ~dmsSurfaceRoad() override;
    bool Verify() override;
    int GeometryKind() const override { return 4; }

    // The geometry of the last verification, kept even when its build failed.
    std::shared_ptr<Mekvora::Road::Geometry::SurfaceRoad> surfaceGeometry;
};

class dmsOpenCRG : public dmsSimpleRoad,
                   public Mekvora::Road::Visualization::VisualizationData,
                   public Mekvora::Road::Road,
                   public Mekvora::Semantic<dmsOpenCRG> {
public:
    dmsOpenCRG();
    ~dmsOpenCRG() override;
    bool Verify() override;
    // Reads the file again for the run and gives the geometry its data set and contact point.
    bool Fixation() override;
    void ReleaseFixation() override;
    int GeometryKind() const override { return 5; }
    // The road file as the model names it: results and copies of the model take it along.
    void GetFileNames(std::vector<std::string>& names) const override;

    std::string filePath;
    int dataSetId = 0;
    double quality = 0.5;

private:
    void ReleaseDataSet();

    // What the geometry was last built from: the data set's digest, the quality and the node. A verification
    // that reads a data set of the same digest for the same geometry, quality and node keeps the geometry as
    // it is: sampling it again would give the same road.
    struct BuiltFrom {
        const void* geometry = nullptr;
        std::uint64_t digest = 0;
        double quality = 0;
        const dmsNode* node = nullptr;
    } built_;
};

class dmsComplexRoad : public dmsRoad, public Mekvora::Semantic<dmsComplexRoad> {
public:
    dmsComplexRoad();
    bool Verify() override;
    // Gathers the simple roads of the listed roads, each once, in the order they first appear.
    void CollectSimpleRoads();

    dmsObjList* roadList = nullptr;
    std::vector<dmsRoad*> roads;
};

// True for a plane road (the tire on a road picks its contact by it).
inline bool IsPlaneRoad(const dmsRoad* road) { return dynamic_cast<const dmsPlaneRoad*>(road) != nullptr; }

// Fills the constructor slots of the plane, micro-profile, surface and composite roads.
void RegisterRoadClassConstructors();
// Fills the slot of the OpenCRG road (kept apart: it brings the OpenCRG reader with it).
void RegisterOpenCrgRoad();
