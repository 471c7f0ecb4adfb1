// The soil objects of the model language (type SOIL): the plane, micro-profile and surface soils, each
// of which builds its discrete surface and drawing when verified and copies its template's tables when
// fixed, and the complex soil that gathers the simple soils of the soils it lists. The run state of a
// simple soil (the points ever pressed) is saved and restored frame by frame.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mechanics/soil/SoilInteraction.h"
#include "model/core/Semantic.h"
#include "model/values/dmsImage.h"
#include "model/variables/ValueSource.h"
#include "tire/soil/Soil.h"
#include "tire/soil/SoilVisualization.h"

class dmsNode;
class dmsObjList;
class dmsSimpleSoil;
class dmsSoilMechanicalProperties;

class dmsBaseSoil : public dmsImage {
public:
    dmsBaseSoil(int methodCode, int paramCount);
};

class dmsSoil : public dmsBaseSoil, public Mekvora::Soil::SoilSource {
public:
    using dmsBaseSoil::dmsBaseSoil;
    // Drops the drawing, verifies, and draws the soil afresh (not when it is bound to a partner).
    bool Update() override;
    // The first simple soil's computational part once it has a geometry.
    const Mekvora::Soil::SoilModel* ContactSoil() const override;
    std::vector<const Mekvora::Soil::SoilModel*> ContactSoils() const override;
    std::vector<dmsPassport*> ContactSoilBodies() const override;

    std::vector<dmsSimpleSoil*> simpleSoils;  // the simple soils this soil stands for
    std::vector<dmsPassport*> bodies;         // the bodies carrying their base nodes

protected:
    // After a successful verification: a drawing the soil has is made afresh, keeping its highlight.
    void RefreshSoilDrawing();
};

class dmsSimpleSoil : public dmsSoil {
public:
    dmsSimpleSoil(int methodCode, int paramCount);

    // (42,7) when no body carries the base node.
    bool Fixation() override;
    // Every point back to its undisturbed state.
    void ReleaseFixation() override;
    // The count of touched points, then per touched point its index, height, contact flag and, when
    // in contact, its four committed values.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Checks the whole record against this soil first (counts, indexes, the bytes left) and throws
    // without changing a point when it does not fit; else the heights go back to the initial ones and
    // the recorded points take their values.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    virtual dmsNode* BaseNode() const;
    virtual Mekvora::Soil::Soil& Computational() = 0;
    const Mekvora::Soil::Soil& ComputationalSoil() const { return const_cast<dmsSimpleSoil*>(this)->Computational(); }

    // Hands the drawing a copy of the current point heights (at output steps, restores and releases).
    void PublishDrawingHeights() const;

    std::shared_ptr<Mekvora::Soil::Visualization::Visualization> visualization;
    dmsSoilMechanicalProperties* properties = nullptr;  // not owned
    bool geometryReady = false;
    double gridStep = 0.02;  // "step", m
    double quality = 0.5;    // "quality"
    // How many times a geometry has been built for this soil.
    std::uint64_t geometryBuilds = 0;

protected:
    // The inputs of a rectangular soil's geometry and drawing as bytes: the kind, the rectangle, the step, the
    // drawing step and the base node with its frame (the grid lies in that frame and follows it).
    std::string RectangleKey(char kind, const dmsNode* node) const;
    // True when the geometry and drawing in place were built from this key (never for an empty one): their points
    // are put back as a new build would make them, their heights published and the drawing placed, so that
    // nothing need be built.
    bool KeepBuilt(const std::string& key);
    // The geometry and drawing in place were just built from the key.
    void RememberBuilt(std::string key);
    // Takes a rectangular grid just built as the soil's geometry, with its drawing over the rectangle (its base at
    // `baseHeight`), remembered as built from the key; (42,1) when the quality is refused, (42,2) when the drawing
    // cannot be built.
    template <class Grid>
    bool TakeGrid(std::shared_ptr<Grid> built, double length, double width, double baseHeight, std::string key);
    // The points are handed to a run or take a frame's values: they stand as built no longer.
    void MarkPointsChanged();
    // The template of the slot as soil mechanical properties; (42,5) when it is another template.
    bool BindTemplate(int slot);
    // Copies the template's tables, constants and strength into the computational part.
    bool CopyTemplate();
    void CollectBody();
    // (42,0) when the step exceeds the limit by more than 1e-8.
    bool CheckStepLimit(double limit);
    // (42,1) when the quality exceeds 1 by more than 1e-8.
    bool CheckQuality();
    // A refusal naming the soil and the sizes when a grid of that many bytes exceeds the memory limit
    // (calculation setting table_memory_limit_MB, by default the memory free now).
    bool CheckGridMemory(double bytes);
    // The check and build, with an allocation failure in them refused as the soil's, naming it.
    bool GuardedBuild(const std::function<bool()>& build);
    double DrawingStep() const { return gridStep * ((1.0 - quality) * 10.0 + quality); }

private:
    // What the geometry and drawing were last built from. A model names its soil once for each force element on
    // it, and each name verifies the soil again: a verification whose inputs give the same key keeps them.
    struct BuiltFrom {
        std::weak_ptr<const void> geometry;
        std::weak_ptr<const void> drawing;
        std::string key;
    } built_;
};

class dmsPlaneSoil : public dmsSimpleSoil, public Mekvora::Soil::MekvoraSoil, public Mekvora::Semantic<dmsPlaneSoil> {
public:
    dmsPlaneSoil();
    bool Verify() override;
    bool Fixation() override;
    int GeometryKind() const override { return 0; }
    Mekvora::Soil::Soil& Computational() override { return *this; }

private:
    bool VerifyAndBuild();
};

class dmsMicroProfileSoil : public dmsSimpleSoil,
                            public Mekvora::Soil::MekvoraSoil,
                            public Mekvora::Semantic<dmsMicroProfileSoil> {
public:
    dmsMicroProfileSoil();
    bool Verify() override;
    bool Fixation() override;
    int GeometryKind() const override { return 1; }
    Mekvora::Soil::Soil& Computational() override { return *this; }

    // The profile as a function of (x, y) in the node's frame; no value where the evaluation fails.
    std::function<std::optional<double>(double, double)> make_base_function() const;

    ValueSource profile;

private:
    bool VerifyAndBuild();
    // The rectangle's key with the profile and every value it reads; empty when the profile reads something
    // whose inputs cannot be told this way (a sensor, a table, another kind of function): such a soil is built at
    // every verification.
    std::string SamplingKey(const dmsNode* node) const;
};

class dmsSurfaceSoil : public dmsSimpleSoil, public Mekvora::Soil::Soil, public Mekvora::Semantic<dmsSurfaceSoil> {
public:
    dmsSurfaceSoil();
    ~dmsSurfaceSoil() override;
    // Checks and draws at once; a new geometry is built in the background only when the base node,
    // the surface or the step changed.
    bool Verify() override;
    // Takes a pending build (warning (42,4) when it still runs), then as the other simple soils.
    bool Fixation() override;
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    // While a build runs its points belong to the build: nothing to reset, an empty record to save.
    void ReleaseFixation() override;
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    int GeometryKind() const override { return 2; }
    Mekvora::Soil::Soil& Computational() override { return *this; }

    // True when a build was started and its result not yet taken.
    bool BuildPending() const { return buildResult.valid(); }
    // Waits for a pending build and binds the drawing to it; nothing when none is pending.
    void TakeBuildResult();

    std::shared_ptr<Mekvora::Soil::Geometry::SurfaceSoil> surfaceGeometry;
    std::shared_ptr<Mekvora::Soil::Visualization::SurfaceSoil> surfaceVisualization;
    std::future<bool> buildResult;
    struct BuiltFrom {
        const dmsPassport* node = nullptr;
        const dmsPassport* surface = nullptr;
        double step = 0.0;
    } builtFrom;
    std::uint64_t buildsStarted = 0;  // background builds started by this soil

private:
    bool VerifyAndBuild();
};

class dmsComplexSoil : public dmsSoil, public Mekvora::Semantic<dmsComplexSoil> {
public:
    dmsComplexSoil();
    bool Verify() override;
    // Gathers the simple soils of the listed soils, each once.
    void CollectSimpleSoils();

    dmsObjList* soilList = nullptr;
    std::vector<dmsSoil*> soils;
};

// Fills the constructor slots of the four soil classes.
void RegisterSoilClassConstructors();
