#include "contact/elements/ContactForce.h"

#include <algorithm>
#include <any>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Buckets.h"
#include "base/Matrix3Rows.h"
#include "base/MessageLog.h"
#include "contact/domains/ContactDomain.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/geometry/ContactGeometry.h"
#include "contact/topology/ContactTopology.h"
#include "contact/topology/TopologyPair.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"

namespace ct = Mekvora::Contact;

namespace {

constexpr double kSmall = 1e-8;

bool IsSmall(double v) { return v >= -kSmall && v <= kSmall; }

void PutBytes(std::vector<std::uint8_t>& buffer, std::uint64_t bits, int count)
{
    for (int i = 0; i < count; ++i)
        buffer.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

std::uint64_t GetBytes(const std::uint8_t* p, int count)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < count; ++i)
        bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return bits;
}

void PutDouble(std::vector<std::uint8_t>& buffer, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutBytes(buffer, bits, 8);
}

double GetDouble(const std::uint8_t*& p)
{
    const std::uint64_t bits = GetBytes(p, 8);
    p += 8;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutVector(std::vector<std::uint8_t>& buffer, const Vector3& v)
{
    PutDouble(buffer, v.x);
    PutDouble(buffer, v.y);
    PutDouble(buffer, v.z);
}

Vector3 GetVector(const std::uint8_t*& p)
{
    Vector3 v;
    v.x = GetDouble(p);
    v.y = GetDouble(p);
    v.z = GetDouble(p);
    return v;
}

std::int32_t GetInt32(const std::uint8_t*& p)
{
    const auto bits = static_cast<std::uint32_t>(GetBytes(p, 4));
    p += 4;
    return static_cast<std::int32_t>(bits);
}

}  // namespace

Matrix3 ContactFrameOfNormal(const Vector3& n)
{
    Vector3 t;
    if (IsSmall(n.z) && IsSmall(n.y))
        t = {-(n.z + n.y) / n.x, 1.0, 1.0};
    else if (IsSmall(n.z))
        t = {1.0, -(n.z + n.x) / n.y, 1.0};
    else
        t = {1.0, 1.0, -(n.x + n.y) / n.z};
    t = t * (1.0 / length(t));
    const Vector3 b = cross(t, n);
    Matrix3 frame;
    frame.setColumn(0, b);
    frame.setColumn(1, t);
    frame.setColumn(2, n);
    return frame;
}

// ---- the collector ----

ContactPointCollector::ContactPointCollector(ct::ContactManifold* manifold, ct::IForceCalculator* calculator,
                                             std::vector<ContactPointRecord>* pointList, const dmsContactForce* element)
    : manifold(manifold), calculator(calculator), pointList(pointList), element_(element)
{
}

ContactPointCollector::~ContactPointCollector()
{
    if (pointList)
        pointList->clear();
}

namespace {

// The geometry pairs of a top-level pair that give points, in its order: every pair in contact, or else the nearest
// separated one (the first within 1e-8 of the least distance).
template <class Visit>
void ForEachSelectedPair(const ct::TopologyPair::TopLevelTopologyPair& top, const Visit& visit)
{
    bool touching = false;
    const ct::GeometryPair::ContactPair* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const ct::TopologyPair::ContactPairPtr& pair : top.contactPairs) {
        if (pair->inContact) {
            touching = true;
        } else if (pair->distance > 0 && pair->distance < best - 1e-8) {
            nearest = pair.get();
            best = pair->distance;
        }
    }
    if (!touching && !nearest)
        return;
    for (const ct::TopologyPair::ContactPairPtr& pair : top.contactPairs)
        if (touching ? pair->inContact : pair.get() == nearest)
            visit(pair);
}

}  // namespace

const ct::CalculatorBody* ContactPointCollector::BodyOf(const ct::GeometryPair::ContactPair& pair, int side,
                                                        BodyMemo& memo) const
{
    // The last geometry of the side and its body: the pairs of a floor name the floor's geometry one after another,
    // and finding its body takes references to it, its topology and its body, which every thread would write.
    const ct::Geometry::ContactGeometry* geometry = pair.CurrentGeometryOf(side);
    const auto s = static_cast<std::size_t>(side);
    if (geometry != memo.geometry[s]) {
        memo.body[s] = calculator->topologyBodies.at(geometry->Topology()->Body());
        memo.geometry[s] = geometry;
    }
    return memo.body[s];
}

ContactPointRecord ContactPointCollector::Record(const ct::TopologyPair::ContactPairPtr& pair, BodyMemo& memo) const
{
    const ct::CalculatorBody* a = BodyOf(*pair, 0, memo);
    const ct::CalculatorBody* b = BodyOf(*pair, 1, memo);
    ContactPointRecord record;
    record.pointA = pair->firstPoint;
    record.pointB = pair->secondPoint;
    record.frame = ContactFrameOfNormal(pair->normal);
    record.force = calculator->PairForce(pair);
    record.ordinalA = element_ ? element_->OrdinalOf(a) : 0;
    record.ordinalB = element_ ? element_->OrdinalOf(b) : 0;
    record.inContact = pair->inContact;
    return record;
}

void ContactPointCollector::Collect()
{
    if (!manifold || !calculator) {
        pointList->clear();
        return;
    }
    const ct::Domain::CalcTopologyPairsData& table = manifold->evaluatedPairs;
    const ct::Domain::PairList* const lists[] = {&table.bodyPoint, &table.bodyBody, &table.bodyDiscreteElement};
    const std::size_t sizes[] = {lists[0]->size(), lists[1]->size(), lists[2]->size()};
    const std::size_t total = sizes[0] + sizes[1] + sizes[2];
    const auto serial = [&] {
        BodyMemo memo;
        pointList->clear();
        for (const ct::Domain::PairList* list : lists)
            for (const ct::Domain::PairPtr& listed : *list)
                if (const auto* top = ct::TopologyPair::AsTopLevel(listed.get()))
                    ForEachSelectedPair(*top, [&](const ct::TopologyPair::ContactPairPtr& pair) {
                        pointList->push_back(Record(pair, memo));
                    });
    };
    if (ct::ContactLoopThreadCount(total) <= 1) {
        serial();
        return;
    }
    // The entries of the three lists one after another: each entry's points counted, the entries' first places
    // summed in order, then each entry's points written at its places, both on the team. The points stand in the
    // order of one pass; a body the calculator does not know (std::out_of_range), or anything else raised, makes
    // that pass again, which raises it with the points before it collected.
    const auto entry = [&](std::size_t e) -> const ct::Domain::PairPtr& {
        return e < sizes[0]              ? (*lists[0])[e]
               : e < sizes[0] + sizes[1] ? (*lists[1])[e - sizes[0]]
                                         : (*lists[2])[e - sizes[0] - sizes[1]];
    };
    entryStarts_.assign(total + 1, 0);
    std::uint32_t* const starts = entryStarts_.data();
    ct::ForEachChunk(total, [&](std::size_t begin, std::size_t end) {
        for (std::size_t e = begin; e < end; ++e) {
            std::uint32_t count = 0;
            if (const auto* top = ct::TopologyPair::AsTopLevel(entry(e).get()))
                ForEachSelectedPair(*top, [&](const ct::TopologyPair::ContactPairPtr&) { ++count; });
            starts[e + 1] = count;
        }
    });
    for (std::size_t e = 0; e < total; ++e)
        starts[e + 1] += starts[e];
    pointList->resize(starts[total]);
    ContactPointRecord* const points = pointList->data();
    std::atomic<bool> failed{false};
    ct::ForEachChunk(total, [&](std::size_t begin, std::size_t end) {
        try {
            BodyMemo memo;
            for (std::size_t e = begin; e < end; ++e) {
                ContactPointRecord* out = points + starts[e];
                if (starts[e + 1] != starts[e])
                    if (const auto* top = ct::TopologyPair::AsTopLevel(entry(e).get()))
                        ForEachSelectedPair(
                            *top, [&](const ct::TopologyPair::ContactPairPtr& pair) { *out++ = Record(pair, memo); });
            }
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
        }
    });
    if (failed.load(std::memory_order_relaxed))
        serial();
}

// ---- what the calculator asks of the element ----

class dmsContactForce::Access final : public ct::ContactElementAccess {
public:
    explicit Access(dmsContactForce& element) : element_(element) {}

    bool CheckAttachments() override { return element_.CheckAttachments(); }
    bool BuildTopologies(TopologyBodyMap& topologyBodies) override { return element_.BuildTopologies(topologyBodies); }
    bool SetupDomains(ct::ContactManifold& manifold, DomainBodyMap& domainBodies) override
    {
        return element_.SetupDomains(manifold, domainBodies);
    }
    const std::vector<TopologyPtr>& Topologies() const override { return element_.topologies; }
    const std::vector<DomainPtr>& Domains() const override { return element_.domains; }
    std::uint64_t KindMask() const override { return element_.kindMask; }
    const std::unordered_set<const CalculatorBody*>& NoContactBodies() const override
    {
        return element_.noContactCalculatorBodies_;
    }
    const std::vector<const CalculatorBody*>& ElementBodies() const override
    {
        return element_.elementCalculatorBodies_;
    }
    std::vector<ct::CalculatorBlock>& Blocks() override { return element_.calculatorBlocks_; }
    bool IsActive() const override { return element_.dmsForceElement::IsActive(); }
    bool InfiniteDomain() const override { return element_.infiniteDomain; }

private:
    dmsContactForce& element_;
};

// ---- the element ----

dmsContactForce::dmsContactForce(int bodyCount, int methodCode, int paramCount)
    : dmsForceElement(bodyCount, methodCode, paramCount), access_(std::make_unique<Access>(*this))
{
    enabled = false;
    freeGround_.atom = &freeGround_;
}

dmsContactForce::~dmsContactForce()
{
    pointCollector.reset();
    calculator.reset();
}

const dmsContactForce::CalculatorBody* dmsContactForce::CalculatorBodyOf(dmsPassport* body)
{
    if (!body)
        return nullptr;
    auto& slot = calculatorBodies_[body];
    if (!slot) {
        slot = std::make_unique<CalculatorBody>();
        slot->atom = slot.get();
        refreshedBodies_.push_back(RefreshedBody{body, dynamic_cast<Part*>(body), slot.get()});
        refreshedWithoutPart_ += refreshedBodies_.back().part == nullptr ? 1 : 0;
        calculatorOwners_.emplace(slot.get(), body);
    }
    return slot.get();
}

std::int32_t dmsContactForce::OrdinalOf(const CalculatorBody* body) const
{
    const auto found = calculatorOwners_.find(body);
    return found != calculatorOwners_.end() ? found->second->ListOrdinal() : 0;
}

void dmsContactForce::RefreshCalculatorBodies(std::size_t blockPoints, bool placeTopologies)
{
    const BodyServices& services = Bodies();
    const std::size_t count = refreshedBodies_.size();
    // Each entry (one per model body) copies its part's motion into its own body, on the team where every entry has a
    // part (the body service of the others is asked on the calling thread); each block point in the same loop.
    const bool partsOnly = refreshedWithoutPart_ == 0;
    // On the team the topologies follow their bodies where the calculator places them in the bodies' order and
    // would place them in this evaluation (it places none for an element switched off or without a manifold).
    const std::size_t placed = placeTopologies && partsOnly && calculator && calculator->manifold && IsActive() &&
                                       topologiesInBodyOrder_ == calculator->PlacedTopologies()
                                   ? std::min(topologiesInBodyOrder_, count)
                                   : 0;
    std::atomic<bool> allPlaced{placed > 0};
    const auto refresh = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end && k < blockPoints; ++k)
            calculatorBlocks_[k].point = Block(static_cast<int>(k)).globalFrame().origin;
        for (std::size_t k = begin; k < end && k < count; ++k) {
            const RefreshedBody& entry = refreshedBodies_[k];
            dmsPassport* body = entry.model;
            Part* part = entry.part;
            CalculatorBody* calculatorBody = entry.body;
            // A solver part carries its own frame (which is what the body service answers for one); only other
            // objects ask the service.
            CoordinateFrame frame;
            if (part)
                frame = part->globalFrame();
            else if (services.BodyFrame)
                services.BodyFrame(body, frame);
            calculatorBody->motion.placement = frame;
            if (part) {
                calculatorBody->motion.velocity = part->velocity();
                calculatorBody->motion.angularVelocity = part->angularVelocity();
                calculatorBody->atom = part->atom ? static_cast<const void*>(part->atom) : calculatorBody;
            }
        }
        if (begin < std::min(end, placed) && !calculator->PlaceTopologies(begin, std::min(end, placed)))
            allPlaced.store(false, std::memory_order_relaxed);
    };
    const std::size_t items = std::max(count, blockPoints);
    if (partsOnly)
        ct::ForEachChunk(items, ct::BodyLoopThreads(items, 32), nullptr, refresh, 32);
    else
        refresh(0, items);
    if (placed > 0)
        calculator->topologiesPlaced = allPlaced.load(std::memory_order_relaxed);
}

bool dmsContactForce::SetupDomains(ct::ContactManifold& manifold, DomainBodyMap& domainBodies)
{
    domains.clear();
    std::unique_ptr<ct::Domain::ContactDomain> made =
        ct::Domain::ContactDomain::Create(ct::Domain::DomainKind::Infinite, kindMask, manifold.topologies,
                                          manifold.dispatched, manifold.candidatePairs, manifold.evaluatedPairs, {});
    DomainPtr domain(std::move(made));
    const dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* ground = store ? store->modelLists.ground : nullptr;
    const CalculatorBody* groundBody = ground ? CalculatorBodyOf(ground) : &freeGround_;
    domainBodies[domain] = groundBody;
    domains.push_back(std::move(domain));
    return true;
}

bool dmsContactForce::Fixation()
{
    if (!contactTemplate)
        return false;
    const bool noTension = contactTemplate->NoSticking();
    const std::any friction = contactTemplate->FrictionData();
    const std::any normal = contactTemplate->NormalData();
    const int normalKind = contactTemplate->NormalKind();
    const int frictionKind = contactTemplate->FrictionKind();

    topologiesInBodyOrder_ = 0;
    // The solver-side bodies and blocks the calculator binds to; they keep their addresses until the next
    // fixation.
    elementCalculatorBodies_.clear();
    for (dmsPassport* body : elementBodies)
        elementCalculatorBodies_.push_back(CalculatorBodyOf(body));
    noContactCalculatorBodies_.clear();
    for (dmsPassport* body : noContactBodies)
        noContactCalculatorBodies_.insert(CalculatorBodyOf(body));
    calculatorBlocks_.assign(elementBodies.size(), {});
    RefreshCalculatorBodies();

    try {
        calculator = ct::CreateForceCalculator(*access_, static_cast<std::uint64_t>(normalKind),
                                               static_cast<std::uint64_t>(frictionKind), normal, friction, noTension);
    } catch (const std::out_of_range&) {
        logUtf8Message("E: Контактный элемент < " + FullDottedName(this) +
                       " >: нет расчета контактной силы для закона нормального взаимодействия " +
                       std::to_string(normalKind) + " и закона трения " + std::to_string(frictionKind));
        return false;
    } catch (const std::bad_any_cast&) {
        logUtf8Message("E: Контактный элемент < " + FullDottedName(this) +
                       " >: параметры шаблона не соответствуют закону нормального взаимодействия " +
                       std::to_string(normalKind) + " и закону трения " + std::to_string(frictionKind));
        return false;
    }
    try {
        if (!calculator->Prepare())
            return false;
    } catch (const std::out_of_range&) {
        // The mix of topology kinds (none at all, points only, or all five kinds) has no manifold and no domain.
        logUtf8Message("E: Контактный элемент < " + FullDottedName(this) +
                       " >: недопустимое сочетание видов контактной топологии (маска " + std::to_string(kindMask) +
                       ")");
        return false;
    }
    // The k-th topology the calculator places takes the k-th body's motion: the loop that refreshes the bodies
    // places them too.
    const std::size_t placedTopologies = calculator->PlacedTopologies();
    topologiesInBodyOrder_ = placedTopologies <= refreshedBodies_.size() ? placedTopologies : 0;
    for (std::size_t k = 0; k < topologiesInBodyOrder_; ++k)
        if (calculator->PlacementBody(k) != refreshedBodies_[k].body)
            topologiesInBodyOrder_ = 0;
    pointCollector.reset();
    pointCollector =
        std::make_unique<ContactPointCollector>(calculator->manifold.get(), calculator.get(), &contactPoints, this);
    return dmsForceElement::Fixation();
}

void dmsContactForce::ReleaseFixation()
{
    topologies.clear();
    domains.clear();
    topologiesInBodyOrder_ = 0;
    calculator.reset();
    pointCollector.reset();
    dmsForceElement::ReleaseFixation();
}

void dmsContactForce::StartRun()
{
    declaredCouples_.clear();
    declaredOwn_.clear();
    declaredSlots_.clear();
    declaredPairs_ = 0;
    if (!calculator || !calculator->manifold)
        return;
    RefreshCalculatorBodies();
    calculator->manifold->PrepareRun();
}

bool dmsContactForce::SetActive(bool on)
{
    enabled = on;
    switchedOff_ = !on;
    if (!on && calculator)
        calculator->ResetTracking();
    return dmsForceElement::SetActive(on);
}

void dmsContactForce::StepNotification(bool beforeOutput)
{
    if (beforeOutput) {
        if (!pointCollector)
            return;
        const Mekvora::CallerOnlyLoops callerOnly(FewBodies());
        try {
            pointCollector->Collect();
        } catch (const std::out_of_range& e) {
            logMessage(e.what());
        }
        return;
    }
    if (calculator)
        calculator->AdvanceStep();
}

bool dmsContactForce::EvaluateActiveForces()
{
    if (!calculator)
        return false;
    const Mekvora::CallerOnlyLoops callerOnly(FewBodies());
    const std::size_t n = std::min(calculatorBlocks_.size(), static_cast<std::size_t>(BodyCount()));
    // Each block's wrench on one thread (a block's motion, when it has none yet, is its own), and there its part
    // of the balance check. The parts are summed in block order over runs of a few blocks on the team, and the
    // calling thread sums the runs in their order: the same sums on any number of threads.
    const std::size_t blocks = static_cast<std::size_t>(std::max(BodyCount(), 0));
    constexpr std::size_t kRun = 4;
    const std::size_t runs = (blocks + kRun - 1) / kRun;
    balanceParts_.resize(runs);
    const auto wrenches = [this, n, blocks](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            const std::size_t last = std::min(blocks, (r + 1) * kRun);
            for (std::size_t k = r * kRun; k < last; ++k) {
                if (k < n) {
                    Wrench& w = Block(static_cast<int>(k)).Motion().appliedWrench;
                    w.force = calculatorBlocks_[k].force;
                    w.moment = calculatorBlocks_[k].moment;
                }
                const BalancePart part = BalancePartOf(static_cast<int>(k));
                if (k == r * kRun)
                    balanceParts_[r] = part;
                else
                    AddBalancePart(balanceParts_[r], part);
            }
        }
    };
    // Where every body has its block and the first block its motion (which every part reads), the calculator runs
    // the wrenches in the job that gathers the blocks' forces, a run of blocks at a time.
    using Wrenches = decltype(wrenches);
    calculator->following = {};
    if (n == blocks && n == calculatorBlocks_.size() && n > 0 && Block(0).HasMotion())
        calculator->following = {[](void* context, std::size_t begin, std::size_t end) {
                                     (*static_cast<const Wrenches*>(context))(begin / kRun, (end + kRun - 1) / kRun);
                                 },
                                 const_cast<void*>(static_cast<const void*>(&wrenches)), kRun};
    RefreshCalculatorBodies(n, true);
    const bool calculated = calculator->Calculate();
    calculator->following = {};
    if (!calculated)
        return false;
    if (!calculator->followed) {
        // Every part reads the first block's origin: its motion, which the loop would make, is made before.
        if (n > 0)
            Block(0).Motion();
        ct::ForEachChunk(runs, wrenches, 8);
    }
    return IsBalanced(balanceParts_.data(), balanceParts_.size());
}

void dmsContactForce::SaveState(std::vector<std::uint8_t>& buffer) const
{
    dmsForceElement::SaveState(buffer);
    PutBytes(buffer, contactPoints.size(), 8);
    for (const ContactPointRecord& p : contactPoints) {
        PutVector(buffer, p.pointA);
        PutVector(buffer, p.pointB);
        for (double v : p.frame.m)
            PutDouble(buffer, v);
        PutVector(buffer, p.force);
        PutBytes(buffer, static_cast<std::uint32_t>(p.ordinalA), 4);
        PutBytes(buffer, static_cast<std::uint32_t>(p.ordinalB), 4);
        buffer.push_back(p.inContact ? 1 : 0);
    }
}

void dmsContactForce::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    const std::size_t start = offset;
    dmsForceElement::RestoreState(buffer, offset);
    const std::size_t left = offset <= buffer.size() ? buffer.size() - offset : 0;
    const auto refuse = [&] {
        offset = start;
        throw std::runtime_error("contact element state record is short: " + FullDottedName(this));
    };
    if (left < 8)
        refuse();
    const std::uint64_t count = GetBytes(buffer.data() + offset, 8);
    // The count is checked against the bytes left before anything is sized by it.
    if (count > (left - 8) / kContactPointBytes)
        refuse();
    const std::uint8_t* p = buffer.data() + offset + 8;
    contactPoints.resize(static_cast<std::size_t>(count));
    for (ContactPointRecord& point : contactPoints) {
        point.pointA = GetVector(p);
        point.pointB = GetVector(p);
        for (double& v : point.frame.m)
            v = GetDouble(p);
        point.force = GetVector(p);
        point.ordinalA = GetInt32(p);
        point.ordinalB = GetInt32(p);
        point.inContact = *p++ != 0;
    }
    offset += 8 + static_cast<std::size_t>(count) * kContactPointBytes;
}

// ---- force derivatives ----

namespace {

// [a]×, the matrix of a × ·.
Matrix3 Skew(const Vector3& a) { return Matrix3{{0, -a.z, a.y, a.z, 0, -a.x, -a.y, a.x, 0}}; }

// a += x, or with Negative a −= x: a + s·x for s = ±1, as s·x is x or −x exactly and a − x is a + (−x).
template <bool Negative>
[[gnu::always_inline]] inline void AddSigned(double& a, double x)
{
    if constexpr (Negative)
        a -= x;
    else
        a += x;
}

// m[0..2] += v[0..2] (with Negative −=), the first two at once.
template <bool Negative>
[[gnu::always_inline]] inline void AddSignedRow(double* m, const double* v)
{
#if defined(__SSE2__)
    const __m128d a = _mm_loadu_pd(m), x = _mm_loadu_pd(v);
    _mm_storeu_pd(m, Negative ? _mm_sub_pd(a, x) : _mm_add_pd(a, x));
#else
    AddSigned<Negative>(m[0], v[0]);
    AddSigned<Negative>(m[1], v[1]);
#endif
    AddSigned<Negative>(m[2], v[2]);
}

// m[0..2] += row i of a·b (with Negative −=), each entry as the 3 x 3 product sums it.
template <bool Negative>
[[gnu::always_inline]] inline void AddSignedProductRow(double* m, const Matrix3& a, const Matrix3& b, int i)
{
    double row[3];
    ProductRow(a.m[3 * i], a.m[3 * i + 1], a.m[3 * i + 2], b.m, row);
    AddSignedRow<Negative>(m, row);
}

// m += s · [K, −K [rY]×; [rX]× K, −[rX]× K [rY]×] into a 6 x 6 row-major array, s = −1 with Negative and 1
// otherwise: the wrench about X's point (force, moment) against the translation and the turn of Y about its point,
// for a force K·(relative motion of the contact point). AddCoupling with k·[rY]× (kr) and [rX]×·k (rk) given.
template <bool Negative>
void AddCouplingOf(double* m, const Matrix3& k, const Matrix3& kr, const Matrix3& rk, const Matrix3& rx)
{
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        AddSignedRow<Negative>(m + 6 * i, k.m + 3 * i);
        AddSignedRow<!Negative>(m + 6 * i + 3, kr.m + 3 * i);
        AddSignedRow<Negative>(m + 18 + 6 * i, rk.m + 3 * i);
        AddSignedProductRow<!Negative>(m + 21 + 6 * i, rx, kr, i);
    }
}

template <bool Negative>
void AddCoupling(double* m, const Matrix3& k, const Matrix3& rx, const Matrix3& ry)
{
    AddCouplingOf<Negative>(m, k, k * ry, rx * k, rx);
}

// m += s · (the moments' rows only) the turning of X's lever by the contact point's motion, −[F]× (δc − δx) of
// the force F on B (s = −1 on A's row, 1 on B's; Negative: s = −1): −[F]× C against Y's translation and
// [F]× C [rY]× against its turn (fc = [F]× C of δc = C δ(Y's shift point), ry = [that point − Y's point]×), and
// [F]× against X's own translation. (fcr: fc·ry, the same for both rows.)
template <bool Negative>
void AddLeverTurning(double* m, const Matrix3& fc, const Matrix3& fcr, const Matrix3* own)
{
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        AddSignedRow<!Negative>(m + 18 + 6 * i, fc.m + 3 * i);
        AddSignedRow<Negative>(m + 21 + 6 * i, fcr.m + 3 * i);
        if (own)
            AddSignedRow<Negative>(m + 18 + 6 * i, own->m + 3 * i);
    }
}

// The force on B against the relative displacement (k) and velocity (c) of B's contact point from A's: the
// normal force falls with the gap along n and carries the friction's share along; the levers [p − a]×, [p − b]×.
// Between two spheres (turns) the normal force also turns with the relative displacement of the centres (g: its
// moments about the contact point's levers, against the centres' motion, [cA − a]×, [cB − b]×).
// The terms go into the element's record of one point (Terms), whose turns and shifts say which the point has.
template <class Terms>
void PointCoupling(const Mekvora::Contact::ContactLinearisation& l, const Vector3& a, const Vector3& b, Terms& terms)
{
    Matrix3& k = terms.k;
    Matrix3& c = terms.c;
    Matrix3& g = terms.g;
    const Vector3& n = l.normal;
    const Vector3 along = n + l.frictionRatio;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j) {
            const auto ui = static_cast<std::uint8_t>(i);
            const auto uj = static_cast<std::uint8_t>(j);
            const double outer = along.element(ui) * n.element(uj);
            const double nn = n.element(ui) * n.element(uj);
            const double across = (i == j ? 1.0 : 0.0) - nn;
            k.m[3 * i + j] = -l.stiffness * outer;
            c.m[3 * i + j] = -l.damping * outer - l.tangentialDamping * across;
            if (l.turns)
                g.m[3 * i + j] = l.turning * across + l.damping * along.element(ui) * l.rateTurning.element(uj);
        }
    terms.levers[0] = Skew(l.point - a);
    terms.levers[1] = Skew(l.point - b);
    for (int side = 0; side < 2; ++side) {
        terms.kLever[side] = k * terms.levers[side];
        terms.leverK[side] = terms.levers[side] * k;
        terms.cLever[side] = c * terms.levers[side];
        terms.leverC[side] = terms.levers[side] * c;
    }
    terms.turns = l.turns;
    if (l.turns) {
        terms.centreLevers[0] = Skew(l.centreA - a);
        terms.centreLevers[1] = Skew(l.centreB - b);
    }
    terms.shifts = l.shifts;
    if (l.shifts) {
        terms.forceCross = Skew(l.force);
        terms.leverShifts[0] = terms.forceCross * l.shift[0];
        terms.leverShifts[1] = terms.forceCross * l.shift[1];
        terms.shiftTurns[0] = terms.leverShifts[0] * Skew(l.shiftPoint[0] - a);
        terms.shiftTurns[1] = terms.leverShifts[1] * Skew(l.shiftPoint[1] - b);
    }
}

// Adds one point's terms to the wrench on side x's block against side y's motion (0: A, 1: B), into the
// position and the velocity derivative, 6 x 6 row-major arrays (either may be left out). The sign of the terms is
// −1 across the sides (x ≠ y); the levers' turning takes −1 on A's row.
template <class Terms>
void AddPointCoupling(double* position, double* velocity, const Terms& terms, int x, int y)
{
    const auto add = [&](auto across) {
        constexpr bool negative = decltype(across)::value;
        if (position) {
            AddCouplingOf<negative>(position, terms.k, terms.kLever[y], terms.leverK[x], terms.levers[x]);
            if (terms.turns)
                AddCoupling<negative>(position, terms.g, terms.levers[x], terms.centreLevers[y]);
            if (terms.shifts) {
                const Matrix3* own = x == y ? &terms.forceCross : nullptr;
                if (x == 0)
                    AddLeverTurning<true>(position, terms.leverShifts[y], terms.shiftTurns[y], own);
                else
                    AddLeverTurning<false>(position, terms.leverShifts[y], terms.shiftTurns[y], own);
            }
        }
        if (velocity)
            AddCouplingOf<negative>(velocity, terms.c, terms.cLever[y], terms.leverC[x], terms.levers[x]);
    };
    if (x != y)
        add(std::true_type{});
    else
        add(std::false_type{});
}

// A 6 x 6 derivative's values, or none.
double* Values6(DenseMatrix* m) { return m && m->rows() == 6 && m->cols() == 6 ? m->data() : nullptr; }

// A block's atom as BlocksOnDistinctAtoms notes it where it has no index: none (or the ground's), or one not
// numbered.
constexpr std::int32_t kNoAtom = -1;
constexpr std::int32_t kUnnumbered = -2;

}  // namespace

bool dmsContactForce::ComputeForceCouples()
{
    const Mekvora::CallerOnlyLoops callerOnly(FewBodies());
    ForceCouplingSet& set = ForceCouples();
    set.Clear();
    if (!ComputeForces())
        return false;
    if (!calculator || !IsActive())
        return true;
    calculator->Linearise(linearised_);
    const Mekvora::Contact::CalculatorBlock* blocks = calculatorBlocks_.data();
    const std::size_t blockCount = std::min(calculatorBlocks_.size(), static_cast<std::size_t>(BodyCount()));
    const std::size_t count = linearised_.Size();
    // A point's terms are written below wherever they will be read, so their storage only grows (a count that falls
    // and rises again, a layer of a pile lifting off and landing, would fill the terms anew with zeros) and neither
    // keeps nor clears the terms when it does: each thread makes the new points' records as it writes them.
    pointCouplings_.Resize(count);
    // The couplings of the contact points on several threads, each point on one; each point's blocks are noted
    // and compared with those of the same point last time.
    pointSides_.resize(count);
    const bool comparable = termsKept_ && lastPointSides_.size() == count;
    std::atomic<bool> sidesChanged{!comparable};
    // Each thread takes first the points it linearised, where the linearisation took the pair evaluation's shares.
    const Mekvora::Contact::PartedShares* const shares = calculator->LinearisedShares();
    const bool parted =
        shares != nullptr && shares->Items() == count && shares->Threads() == Mekvora::ForEachChunkThreads(count);
    const auto points = [&](std::size_t begin, std::size_t end) {
        bool changed = false;
        for (std::size_t p = begin; p < end; ++p) {
            const Mekvora::Contact::ContactLinearisation& l = linearised_[p];
            PointCouplingTerms& terms = pointCouplings_.Fresh(p);
            const auto a = static_cast<std::size_t>(l.blockA - blocks);
            const auto b = static_cast<std::size_t>(l.blockB - blocks);
            terms.used = a < blockCount && b < blockCount && a != b;
            terms.turns = terms.shifts = false;
            if (terms.used)
                PointCoupling(l, blocks[a].point, blocks[b].point, terms);
            const std::pair<std::int32_t, std::int32_t> sides =
                terms.used ? std::pair{static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)}
                           : std::pair{std::int32_t{-1}, std::int32_t{-1}};
            pointSides_[p] = sides;
            if (comparable && lastPointSides_[p] != sides)
                changed = true;
        }
        if (changed)
            sidesChanged.store(true, std::memory_order_relaxed);
    };
    if (parted)
        Mekvora::Contact::ForEachPartedChunk(*shares, points);
    else
        Mekvora::Contact::ForEachChunk(count, points);
    pointCouplings_.Made(count);
    // The same blocks point by point make the same couples in the same order and the same terms: the couples of
    // the last derivatives stand again without a look-up.
    const bool keep = !sidesChanged.load(std::memory_order_relaxed) && set.Restore(keptCouples_);
    pointSides_.swap(lastPointSides_);
    termsKept_ = false;
    if (!keep)
        BuildCouplingTerms(set, count, parted ? shares : nullptr);
    termsKept_ = true;
    keptCouples_ = set.Count();
    AddCouplingTerms(set);
    return true;
}

bool dmsContactForce::BlocksOnDistinctAtoms()
{
    const auto blocks = static_cast<std::size_t>(std::max(BodyCount(), 0));
    // Each block's atom (kNoAtom for none or the ground's, kUnnumbered for one without its index) read on the team as
    // the bodies' loops share the blocks, where their parts' data lies, and compared there with the one the last
    // call noted; only where one changed (or the count) are every atom's blocks counted here, else the last answer
    // stands: the calling thread would fetch every block's atom from the processor that wrote it.
    std::atomic<bool> changed{!blockAtomsJudged_ || blockAtoms_.size() != blocks};
    blockAtoms_.resize(blocks);
    ct::ForEachChunk(
        blocks, ct::BodyLoopThreads(blocks, 32), nullptr,
        [this, &changed](std::size_t begin, std::size_t end) {
            bool moved = false;
            for (std::size_t b = begin; b < end; ++b) {
                const Part* part = Block(static_cast<int>(b)).part;
                const Atom* atom = part != nullptr ? part->atom : nullptr;
                const std::int32_t a = atom == nullptr || atom->ground ? kNoAtom
                                       : atom->atomIndex < 0           ? kUnnumbered
                                                                       : atom->atomIndex;
                if (blockAtoms_[b] != a) {
                    blockAtoms_[b] = a;
                    moved = true;
                }
            }
            if (moved)
                changed.store(true, std::memory_order_relaxed);
        },
        32);
    if (!changed.load(std::memory_order_relaxed))
        return blocksOnDistinctAtoms_;
    blockAtomsJudged_ = true;
    blocksOnDistinctAtoms_ = AtomsTakenOnce();
    return blocksOnDistinctAtoms_;
}

bool dmsContactForce::AtomsTakenOnce()
{
    std::vector<std::uint8_t>& taken = atomsTaken_;
    taken.clear();
    for (const std::int32_t a : blockAtoms_) {
        if (a == kNoAtom)
            continue;
        if (a == kUnnumbered)
            return false;
        const auto at = static_cast<std::size_t>(a);
        if (at >= taken.size())
            taken.resize(at + 1, 0);
        if (taken[at] != 0)
            return false;
        taken[at] = 1;
    }
    return true;
}

void dmsContactForce::BuildCouplingTerms(ForceCouplingSet& set, std::size_t count,
                                         const Mekvora::Contact::PartedShares* shares)
{
    // The couples in the order one pass over the points makes them, and each couple's terms (point, sides) in
    // the points' order. The pass takes the threads' shares of the points' loop one after the other, so that each
    // thread's couples come in one run and the couples' loops hand each thread the couples of the points it
    // linearised (in the points' own order a thread's share is a run of every kind's list, the sphere pairs' and the
    // floor's far apart, and even shares of the couples gave most of them to other threads). Only while no two blocks
    // share an atom: each couple then adds into a block of the Newton matrix of its own, and their order changes no
    // sum.
    numberingOrder_.clear();
    numberedBounds_.clear();
    if (shares != nullptr && shares->Items() == count && BlocksOnDistinctAtoms()) {
        numberingOrder_.assign(count, std::numeric_limits<std::uint32_t>::max());
        bool whole = true;
        for (const Mekvora::Contact::PartedShares::Part& part : shares->parts)
            for (std::size_t p = part.first; p < part.last && whole; ++p) {
                const std::size_t at = part.position + (p - part.first);
                whole = at < count && p < count && numberingOrder_[at] == std::numeric_limits<std::uint32_t>::max();
                if (whole)
                    numberingOrder_[at] = static_cast<std::uint32_t>(p);
            }
        // Every point once: the positions are all written, by as many distinct points.
        whole = whole && std::find(numberingOrder_.begin(), numberingOrder_.end(),
                                   std::numeric_limits<std::uint32_t>::max()) == numberingOrder_.end();
        if (whole)
            numberedBounds_ = shares->bounds;
        else
            numberingOrder_.clear();
    }
    // The numbering's loops and the terms' listing take a few microseconds for a thousand bodies on one thread; on
    // the team each of their jobs cost more than its work (the hand-off, and the short arrays' lines passed between
    // the processors), and the numbering of a pile of a thousand spheres took three times as long on four threads as
    // on one. They run on the calling thread below a few thousand points and blocks (the same numbers either way).
    const bool fewCouples = count + calculatorBlocks_.size() < kNumberedOnCaller;
    {
        const Mekvora::CallerOnlyLoops callerOnly(fewCouples);
        couplesOfPoints_.Number(lastPointSides_.data(), count, calculatorBlocks_.size(),
                                numberingOrder_.empty() ? nullptr : numberingOrder_.data());
    }
    set.MakeUnset(couplesOfPoints_.couples.size(), couplesOfPoints_.couples.data());
    const std::vector<Mekvora::Contact::CouplingTerm>& terms = couplesOfPoints_.terms;
    const Mekvora::CallerOnlyLoops callerOnly(fewCouples);
    Mekvora::ListByBucket(
        terms.size(), set.Count(), [&terms](std::size_t t) { return std::int64_t{terms[t].couple}; }, termStarts_,
        termOrder_, termFill_);
}

void dmsContactForce::AddCouplingTerms(ForceCouplingSet& set)
{
    const std::size_t couples = set.Count();
    // Each thread first takes the couples that the points of its share of the points' loop above numbered first:
    // their terms, 1.5 KB a point, are mostly still in its own cache (with even shares most of the couples read
    // points another processor wrote).
    const int threads = Mekvora::ForEachChunkThreads(couples);
    const std::size_t points = linearised_.Size();
    std::vector<std::size_t>& bounds = set.threadShares;
    bounds.clear();
    if (threads > 1 && threads == Mekvora::ForEachChunkThreads(points) && couplesOfPoints_.couples.size() == couples) {
        const auto members = static_cast<std::size_t>(threads);
        // Where the points were numbered share after share, each thread's couples are those its share made.
        const bool byShares = numberedBounds_.size() == members + 1;
        bounds.resize(members + 1);
        // MadeBefore stays within the numbering's couples, which are the set's.
        for (std::size_t m = 1; m < members; ++m)
            bounds[m] = couplesOfPoints_.MadeBefore(byShares ? numberedBounds_[m] : points * m / members);
        bounds.back() = couples;
    }
    const std::size_t* shares = set.SharesFor(threads);
    // Each couple's blocks on one thread, its terms added in the order of the points, as one pass adds them.
    Mekvora::ForEachChunk(couples, threads, shares, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            // Every couple was made since the set was cleared above: its blocks start at zero here.
            ForceCouple& couple = set[k];
            for (DenseMatrix* m : {&couple.position, &couple.velocity}) {
                if (m->rows() != 6 || m->cols() != 6)
                    m->Resize(6, 6);
                else
                    std::fill_n(m->data(), 36, 0.0);
            }
            double* position = couple.position.data();
            double* velocity = couple.velocity.data();
            for (std::uint32_t i = termStarts_[k]; i < termStarts_[k + 1]; ++i) {
                const Mekvora::Contact::CouplingTerm& t = couplesOfPoints_.terms[termOrder_[i]];
                AddPointCoupling(position, velocity, pointCouplings_[t.point], t.x, t.y);
            }
        }
    });
}

bool dmsContactForce::DeclareForceDependencies()
{
    dependsOnPositions = 1;
    dependsOnVelocities = 1;
    analyticDerivatives = 1;
    proportionalVelocityDerivatives = 0;
    return true;
}

void dmsContactForce::DeclareForceCouples(std::vector<std::pair<std::int32_t, std::int32_t>>& couples)
{
    // The couples of the pairs in contact at the last evaluation and of those nearer than a tenth of the tracking
    // distance, which may touch within a step, added to those declared before: a pattern that only grows is made
    // again only while new pairs come near. (Pairs further apart are left out: the couples of every tracked pair
    // would tie neighbours that never touch, and the matrix's fill-in with them.)
    if (calculator && IsActive()) {
        auto& listed = nearBlockPairs_;
        calculator->NearBlockPairs(0.1 * Mekvora::Contact::GeometryPair::TrackingThreshold, listed);
        const Mekvora::Contact::CalculatorBlock* blocks = calculatorBlocks_.data();
        const auto count =
            static_cast<std::ptrdiff_t>(std::min(calculatorBlocks_.size(), static_cast<std::size_t>(BodyCount())));
        if (declaredOwn_.size() < static_cast<std::size_t>(count))
            declaredOwn_.resize(static_cast<std::size_t>(count), 0);
        for (const auto& [blockA, blockB] : listed) {
            const std::ptrdiff_t a = blockA - blocks;
            const std::ptrdiff_t b = blockB - blocks;
            if (a < 0 || b < 0 || a >= count || b >= count || a == b)
                continue;
            // The pair's couples (a, a), (a, b), (b, a) and (b, b), each the first time it comes: a block's own couple
            // noted in a flag per block, and (a, b) with (b, a), which always come together, under one key.
            const auto ua = static_cast<std::uint64_t>(a);
            const auto ub = static_cast<std::uint64_t>(b);
            if (!declaredOwn_[static_cast<std::size_t>(a)]) {
                declaredOwn_[static_cast<std::size_t>(a)] = 1;
                declaredCouples_.push_back(ua << 32 | ua);
            }
            if (DeclarePair(std::min(ua, ub) << 32 | std::max(ua, ub))) {
                declaredCouples_.push_back(ua << 32 | ub);
                declaredCouples_.push_back(ub << 32 | ua);
            }
            if (!declaredOwn_[static_cast<std::size_t>(b)]) {
                declaredOwn_[static_cast<std::size_t>(b)] = 1;
                declaredCouples_.push_back(ub << 32 | ub);
            }
        }
    }
    couples.reserve(declaredCouples_.size());
    for (const std::uint64_t key : declaredCouples_)
        couples.emplace_back(static_cast<std::int32_t>(key >> 32), static_cast<std::int32_t>(key & 0xffffffffu));
}

bool dmsContactForce::DeclarePair(std::uint64_t key)
{
    // Fibonacci hashing of the key into the table's slots, linear probing.
    const auto slotOf = [this](std::uint64_t k) {
        const auto bits = static_cast<unsigned>(std::countr_zero(declaredSlots_.size()));
        return static_cast<std::size_t>((k * 0x9e3779b97f4a7c15ull) >> (64 - bits));
    };
    if (2 * (declaredPairs_ + 1) > declaredSlots_.size()) {
        declaredSlots_.assign(std::max<std::size_t>(1024, 4 * declaredSlots_.size()), kNoCouple);
        const std::size_t mask = declaredSlots_.size() - 1;
        // The pairs declared so far: their couples (row, column) with the row before the column.
        for (const std::uint64_t k : declaredCouples_) {
            if ((k >> 32) >= (k & 0xffffffffu))
                continue;
            std::size_t slot = slotOf(k);
            while (declaredSlots_[slot] != kNoCouple)
                slot = (slot + 1) & mask;
            declaredSlots_[slot] = k;
        }
    }
    const std::size_t mask = declaredSlots_.size() - 1;
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        if (declaredSlots_[slot] == key)
            return false;
        if (declaredSlots_[slot] == kNoCouple) {
            declaredSlots_[slot] = key;
            ++declaredPairs_;
            return true;
        }
    }
}

bool dmsContactForce::ComputeForceJacobianAnalytic()
{
    if (UsesForceCouples())
        return ComputeForceCouples();
    const Mekvora::CallerOnlyLoops callerOnly(FewBodies());
    const auto count = static_cast<std::size_t>(BodyCount());
    for (const auto& [row, column] : derivativeCouples_) {
        VDCBodyBlock& block = Block(row);
        const auto c = static_cast<std::size_t>(column);
        if (c < block.Derivatives().positionDerivatives.size())
            block.Derivatives().positionDerivatives[c].Zero();
        if (c < block.Derivatives().velocityDerivatives.size())
            block.Derivatives().velocityDerivatives[c].Zero();
    }
    derivativeCouples_.clear();
    // The contact points of the current state.
    if (!ComputeForces())
        return false;
    if (!calculator || !IsActive())
        return true;
    calculator->Linearise(linearised_);
    const Mekvora::Contact::CalculatorBlock* blocks = calculatorBlocks_.data();
    const std::size_t blockCount = std::min(calculatorBlocks_.size(), count);
    for (std::size_t p = 0; p < linearised_.Size(); ++p) {
        const Mekvora::Contact::ContactLinearisation& l = linearised_[p];
        const auto a = static_cast<std::size_t>(l.blockA - blocks);
        const auto b = static_cast<std::size_t>(l.blockB - blocks);
        if (a >= blockCount || b >= blockCount || a == b)
            continue;
        PointCouplingTerms terms;
        PointCoupling(l, blocks[a].point, blocks[b].point, terms);
        const std::size_t sides[2] = {a, b};
        for (int x = 0; x < 2; ++x) {
            VDCBodyBlock& row = Block(static_cast<int>(sides[x]));
            for (int y = 0; y < 2; ++y) {
                const std::size_t column = sides[y];
                auto& positions = row.Derivatives().positionDerivatives;
                auto& velocities = row.Derivatives().velocityDerivatives;
                AddPointCoupling(column < positions.size() ? Values6(&positions[column]) : nullptr,
                                 column < velocities.size() ? Values6(&velocities[column]) : nullptr, terms, x, y);
                derivativeCouples_.emplace_back(static_cast<std::int32_t>(sides[x]), static_cast<std::int32_t>(column));
            }
        }
    }
    return true;
}
