// dmsContactForce: the common base of the rigid contact force elements. It holds the run-time contact machinery
// of one element - the force calculator of the template's two laws with its manifold, the element's topologies
// and domains, the solver-side copies of its bodies - and drives it: the calculator is made and prepared at
// fixation, every run starts the domains, every evaluation computes the contact forces into the element's
// per-body blocks and checks that they balance, and every accepted step collects the contact points that the
// drawing and the results frames keep.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Vector3.h"
#include "contact/domains/WrittenRecords.h"
#include "contact/elements/ContactCouples.h"
#include "contact/force/ForceCalculator.h"
#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/run/RunStartObject.h"
#include "solver/equations/InternalVariable.h"

namespace Mekvora::Contact::Model {
class ContactTemplate;
}
class Part;

// One contact point of an element after an accepted step.
struct ContactPointRecord {
    // The closest points on the first and on the second geometry, global frame.
    Vector3 pointA;
    Vector3 pointB;
    // Columns: x = t × n, y = t, z = n (n the pair's normal, t the tangent of ContactFrameOfNormal).
    Matrix3 frame = Matrix3::identity();
    // Normal plus friction force on the body of the second geometry; zero without a force record.
    Vector3 force;
    // The list ordinals of the two geometries' bodies.
    std::int32_t ordinalA = 0;
    std::int32_t ordinalB = 0;
    bool inContact = false;
};

// Bytes of one contact point in a results frame.
inline constexpr std::size_t kContactPointBytes = 153;

// The contact frame of a unit normal: the tangent t is chosen from the components of n that are not small
// (|c| > 1e-8), normalised; the rows are (bx, tx, nx), (by, ty, ny), (bz, tz, nz) with b = t × n.
Matrix3 ContactFrameOfNormal(const Vector3& n);

class dmsContactForce;

// Collects the contact points of an element from its calculator's manifold into the element's list. Destroying
// it empties that list (keeping its storage).
class ContactPointCollector {
public:
    ContactPointCollector(Mekvora::Contact::ContactManifold* manifold, Mekvora::Contact::IForceCalculator* calculator,
                          std::vector<ContactPointRecord>* pointList, const dmsContactForce* element);
    ~ContactPointCollector();
    ContactPointCollector(const ContactPointCollector&) = delete;
    ContactPointCollector& operator=(const ContactPointCollector&) = delete;

    // Walks the body-point, body-body and body-discrete-element lists of the evaluated table: per top-level pair
    // every geometry pair in contact, or else the nearest separated one; pairs among discrete elements and points
    // give nothing. std::out_of_range when a geometry's body topology has no body. Long lists are walked on the
    // evaluation team, the points standing in the order of one pass.
    void Collect();

    Mekvora::Contact::ContactManifold* manifold;
    Mekvora::Contact::IForceCalculator* calculator;
    std::vector<ContactPointRecord>* pointList;

private:
    // The body of a geometry pair's side (0 first, 1 second) through the memo of the side's last geometry, and the
    // point of one selected geometry pair; std::out_of_range as Collect.
    struct BodyMemo {
        const Mekvora::Contact::Geometry::ContactGeometry* geometry[2] = {nullptr, nullptr};
        const Mekvora::Contact::CalculatorBody* body[2] = {nullptr, nullptr};
    };
    const Mekvora::Contact::CalculatorBody* BodyOf(const Mekvora::Contact::GeometryPair::ContactPair& pair, int side,
                                                   BodyMemo& memo) const;
    ContactPointRecord Record(const Mekvora::Contact::TopologyPair::ContactPairPtr& pair, BodyMemo& memo) const;

    const dmsContactForce* element_;
    // Where each entry of the lists starts its points, while a collection runs on the team.
    std::vector<std::uint32_t> entryStarts_;
};

class dmsContactForce : public dmsForceElement,
                        public Mekvora::InternalVariable::InternalVariableObject,
                        public Mekvora::Run::RunStartObject {
public:
    using CalculatorBody = Mekvora::Contact::CalculatorBody;
    using TopologyBodyMap = Mekvora::Contact::TopologyBodyMap;
    using DomainBodyMap = Mekvora::Contact::DomainBodyMap;
    using TopologyPtr = Mekvora::Contact::Domain::TopologyPtr;
    using DomainPtr = std::shared_ptr<Mekvora::Contact::Domain::ContactDomain>;

    // bodyCount: 2 for the two-object elements, 0 for elements whose bodies come from a list.
    dmsContactForce(int bodyCount, int methodCode, int paramCount);
    ~dmsContactForce() override;

    // The calculator of the template's laws is made and prepared (the preparation calls CheckAttachments,
    // BuildTopologies and SetupDomains), then the collector, then the force element's binding. A pair of laws
    // without a calculator, or a mix of topology kinds without a manifold, is refused with a message naming the
    // element and the laws or the mix.
    bool Fixation() override;
    void ReleaseFixation() override;
    // The force element's record, then the count (8 bytes) and 153 bytes per contact point, little-endian.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads the record back; a frame that announces more points than its bytes hold is refused with
    // std::runtime_error before the contact points change.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    // Switching off resets the calculator's tracking (a switched-on element starts its contacts afresh).
    bool SetActive(bool on) override;
    // Whether the last SetActive switched the element off; an element never switched is not off.
    bool SwitchedOff() const { return switchedOff_; }

    // The subclass's checks of its attachments (each reports its own message).
    virtual bool CheckAttachments() = 0;
    // Rebuilds `topologies`, records every topology (and its body topology) with its body in the map, sets
    // `kindMask`.
    virtual bool BuildTopologies(TopologyBodyMap& topologyBodies) = 0;
    // One infinite domain over the manifold's lists, on the ground.
    virtual bool SetupDomains(Mekvora::Contact::ContactManifold& manifold, DomainBodyMap& domainBodies);

    // The manifold empties its candidate table and every domain starts the run.
    void StartRun() override;
    // True: the contact points are collected; false: the calculator moves on to the accepted state.
    void StepNotification(bool beforeOutput) override;

    std::uint32_t KindMask() const { return kindMask; }
    const Mekvora::Contact::IForceCalculator* Calculator() const { return calculator.get(); }
    const std::vector<ContactPointRecord>& ContactPoints() const { return contactPoints; }
    // The list ordinal of the body a calculator body stands for; 0 for one the element does not know.
    std::int32_t OrdinalOf(const CalculatorBody* body) const;
    // The solver-side copy of a model body (made on first use; null for no body).
    const CalculatorBody* CalculatorBodyOf(dmsPassport* body);

    Mekvora::Contact::Model::ContactTemplate* contactTemplate = nullptr;
    std::vector<dmsPassport*> elementBodies;
    std::unordered_set<dmsPassport*> noContactBodies;
    std::vector<TopologyPtr> topologies;
    std::vector<DomainPtr> domains;
    std::unique_ptr<Mekvora::Contact::IForceCalculator> calculator;
    std::uint32_t kindMask = 0;
    bool infiniteDomain = true;
    std::unique_ptr<ContactPointCollector> pointCollector;
    std::vector<ContactPointRecord> contactPoints;

    // The implicit methods take the contact forces' derivatives in closed form from the contact points of the
    // last evaluation: each point couples only its two bodies.
    bool SupportsImplicit() const override { return true; }
    bool DeclareForceDependencies() override;
    bool ComputeForceJacobianAnalytic() override;
    bool CouplesSparsely() const override { return true; }
    void DeclareForceCouples(std::vector<std::pair<std::int32_t, std::int32_t>>& couples) override;

protected:
    // The calculator's forces into the per-body blocks, then the balance check.
    bool EvaluateActiveForces() override;

private:
    class Access;
    // The current placement, velocities and atom of every solver-side body from its body's part, and the points of
    // the first `blockPoints` blocks from the element's blocks. With `placeTopologies`, where the calculator places
    // its topologies in the order of these bodies, each topology is placed in the same loop, behind its body (the
    // calculator then leaves the placements of its evaluation as they are).
    void RefreshCalculatorBodies(std::size_t blockPoints = 0, bool placeTopologies = false);
    // Whether the element has too few bodies for its loops to repay the evaluation team: fewer than the body loops'
    // smallest shared count. Its evaluations (forces, derivatives, contact points) then keep every loop on the
    // calling thread, as the solver keeps its loops over so few atoms.
    bool FewBodies() const { return refreshedBodies_.size() < Mekvora::Contact::kSmallestSharedBodies; }

    std::unique_ptr<Access> access_;
    // Solver-side bodies by model body; the addresses stay for the element's life (the calculator keeps them).
    std::unordered_map<dmsPassport*, std::unique_ptr<CalculatorBody>> calculatorBodies_;
    // The same bodies in the order they were made, each with its solver part (null when it is none), for the
    // per-evaluation refresh; and the model body of each calculator body.
    struct RefreshedBody {
        dmsPassport* model = nullptr;
        Part* part = nullptr;
        CalculatorBody* body = nullptr;
    };
    std::vector<RefreshedBody> refreshedBodies_;
    // How many of them have no solver part (counted as they are made, not looked for at every evaluation).
    std::size_t refreshedWithoutPart_ = 0;
    // The calculator's topologies placed from the first of these bodies, the k-th from the k-th (found once the
    // calculator is prepared; 0 where it places none or the orders differ).
    std::size_t topologiesInBodyOrder_ = 0;
    std::unordered_map<const CalculatorBody*, dmsPassport*> calculatorOwners_;
    std::vector<const CalculatorBody*> elementCalculatorBodies_;
    std::unordered_set<const CalculatorBody*> noContactCalculatorBodies_;
    std::vector<Mekvora::Contact::CalculatorBlock> calculatorBlocks_;
    // The balance check's parts of the runs of blocks, found where their wrenches are written.
    std::vector<BalancePart> balanceParts_;
    // The linearised contact points of the last force derivatives, and the (row block, column block) couples
    // they wrote, zeroed again before the next.
    Mekvora::Contact::WrittenRecords<Mekvora::Contact::ContactLinearisation> linearised_;
    // The force derivatives' working lists: per contact point its stiffness and damping couplings and levers, and
    // the turning of the normal between two spheres (used: the point joins two distinct blocks of the element); per
    // term the couple it adds into, its point and its sides; the terms grouped by couple (termOrder_ from
    // termStarts_[k] to termStarts_[k + 1]).
    struct PointCouplingTerms {
        Matrix3 k;
        Matrix3 c;
        Matrix3 levers[2];
        // k·[rY]× and [rX]×·k per side, and the same of c: the products every couple of the point takes.
        Matrix3 kLever[2];
        Matrix3 leverK[2];
        Matrix3 cLever[2];
        Matrix3 leverC[2];
        // The normal's turning between two spheres, against the centres' relative displacement (turns).
        Matrix3 g;
        Matrix3 centreLevers[2];
        // The levers' turning as the contact point moves (shifts): [F]×, [F]× C per side, and that times the side's
        // shift lever.
        Matrix3 forceCross;
        Matrix3 leverShifts[2];
        Matrix3 shiftTurns[2];
        bool used = false;
        bool turns = false;
        bool shifts = false;
    };
    Mekvora::Contact::WrittenRecords<PointCouplingTerms> pointCouplings_;
    // The couples of the points and the points' terms in them.
    Mekvora::Contact::CoupleNumbering couplesOfPoints_;
    std::vector<std::uint32_t> termStarts_;
    std::vector<std::uint32_t> termOrder_;
    std::vector<std::uint32_t> termFill_;
    std::vector<std::pair<std::int32_t, std::int32_t>> derivativeCouples_;
    // Per contact point of the last force derivatives, its two blocks ((-1, -1) for a point left unused), and
    // the same for the derivatives before (scratch); while they stay point by point, the couples and the terms
    // (keptCouples_ of them in the set) are kept.
    std::vector<std::pair<std::int32_t, std::int32_t>> pointSides_;
    std::vector<std::pair<std::int32_t, std::int32_t>> lastPointSides_;
    bool termsKept_ = false;
    std::size_t keptCouples_ = 0;
    // The points in the order the couples were numbered (the threads' shares of the points' loop one after the
    // other), and the bounds of the threads' shares in that order; both empty where the points' own order numbered
    // them.
    std::vector<std::uint32_t> numberingOrder_;
    std::vector<std::size_t> numberedBounds_;
    // Whether no two blocks of the element move with the same atom (the ground's aside): each couple then adds into
    // a block of the Newton matrix of its own, and the order of the couples changes no sum.
    bool BlocksOnDistinctAtoms();
    // Per block, its atom's index as the last call found it, and that call's answer (once there was one).
    std::vector<std::int32_t> blockAtoms_;
    bool blockAtomsJudged_ = false;
    bool blocksOnDistinctAtoms_ = false;
    // Whether no atom of blockAtoms_ is taken twice (and every one has its index); atomsTaken_ is its scratch, per
    // atom whether a block moves with it.
    bool AtomsTakenOnce();
    std::vector<std::uint8_t> atomsTaken_;
    // The derivatives by couple, and every couple (row block << 32 | column block) declared in this run.
    bool ComputeForceCouples();
    // The couples of the `count` linearised points into the set (cleared), from the points' blocks as
    // lastPointSides_ holds them, and their terms grouped by couple. `shares`: the threads' shares of the points'
    // loop, or null.
    void BuildCouplingTerms(ForceCouplingSet& set, std::size_t count, const Mekvora::Contact::PartedShares* shares);
    // Below this many points and blocks together BuildCouplingTerms numbers the couples on the calling thread alone.
    static constexpr std::size_t kNumberedOnCaller = 8192;
    // Each couple's blocks from its terms, on several threads.
    void AddCouplingTerms(ForceCouplingSet& set);
    // The couples declared since the run started ((row block) << 32 | column block), in the order first declared.
    // For the look-ups, per block whether its own couple (b, b) is declared, and an open-addressing table of the
    // pairs of distinct blocks declared, each under the key of its couple whose row is the lower block (kNoCouple
    // where a slot is free; its size a power of two at least twice the pairs'): a pattern made again declares
    // thousands at once, most of them several times over (a block's own couple once for every pair it is in), and
    // the nodes of a hash set cost the calling thread a fetch at every one.
    static constexpr std::uint64_t kNoCouple = ~std::uint64_t{0};
    std::vector<std::uint64_t> declaredCouples_;
    std::vector<std::uint8_t> declaredOwn_;
    std::vector<std::uint64_t> declaredSlots_;
    std::size_t declaredPairs_ = 0;
    // Notes the pair of blocks (its key) as declared; true the first time.
    bool DeclarePair(std::uint64_t key);
    // NearBlockPairs' answer (storage kept).
    std::vector<std::pair<const Mekvora::Contact::CalculatorBlock*, const Mekvora::Contact::CalculatorBlock*>>
        nearBlockPairs_;
    // Stands for the ground when the model has no ground body.
    CalculatorBody freeGround_;

private:
    bool switchedOff_ = false;
};
