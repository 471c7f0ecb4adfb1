/*
 * Keeps data sets and contact points in one set of tables behind a mutex, and turns the integer
 * ids callers hold into the objects they name. A file is read first, then a contact point is
 * created on its data set, then evaluations go from contact point id to data set id to the data
 * set's own arithmetic. The lookups and answers run under the lock and leave a text for a failed
 * lookup or an empty one after success. Releasing a data set ends its contact points too.
 */
#include "platform/opencrg/OpenCrg.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/opencrg/CrgReader.h"

namespace {

using Mekvora::OpenCrg::DataSet;

// Names its data set by id rather than by pointer, so each evaluation looks the data set up again.
struct ContactPoint {
    int dataSet = 0;
    int hint = -1;  // the reference-line segment of the last xy -> uv answer
};

// The global tables. Ids only grow, so that a released data set's id never names another one.
struct Tables {
    std::mutex mutex;
    std::map<int, std::unique_ptr<DataSet>> dataSets;
    std::map<int, ContactPoint> contactPoints;
    // Starts at 1 because crgLoaderReadFile returns 0 for a failure; contact point ids may start
    // at 0 because their failure value is -1.
    int nextDataSet = 1;
    int nextContactPoint = 0;
    std::string lastError;
};

// Built on first use, so a call made while other static objects are being constructed still finds
// the tables ready.
Tables& tables()
{
    static Tables t;
    return t;
}

void succeed(Tables& t)
{
    if (!t.lastError.empty())
        t.lastError.clear();
}

// Returns 0 so that a caller can fail in one statement; callers with another failure value ignore
// the result.
int failWith(Tables& t, std::string text)
{
    t.lastError = std::move(text);
    return 0;
}

// The pointer stays valid while other data sets come and go, but a release of this id ends it, so
// use it only while the mutex is held.
const DataSet* dataSetOf(Tables& t, int id)
{
    const auto it = t.dataSets.find(id);
    if (it == t.dataSets.end()) {
        failWith(t, "no data set " + std::to_string(id));
        return nullptr;
    }
    return it->second.get();
}

// The contact point and its data set, or null with the reason kept.
const DataSet* contactPointOf(Tables& t, int id, ContactPoint*& cp)
{
    const auto it = t.contactPoints.find(id);
    if (it == t.contactPoints.end()) {
        failWith(t, "no contact point " + std::to_string(id));
        return nullptr;
    }
    cp = &it->second;
    return dataSetOf(t, cp->dataSet);
}

// The body gets the data set and the contact point and returns whether it succeeded. It runs with
// the mutex held, so it must not call a crg function that locks: the mutex is not recursive.
template <typename Evaluate>
int evaluate(int cpId, const char* what, Evaluate body)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    ContactPoint* cp = nullptr;
    const DataSet* ds = contactPointOf(t, cpId, cp);
    if (!ds)
        return 0;
    if (!body(*ds, *cp))
        return failWith(t, ds->path + ": " + what + " cannot be evaluated there");
    succeed(t);
    return 1;
}

}  // namespace

int crgLoaderReadFile(const char* path)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    if (!path)
        return failWith(t, "no file name");
    try {
        auto ds = Mekvora::OpenCrg::readDataSet(path);
        // The id is taken after the read has returned, so a read that throws changes neither the
        // counter nor the table.
        const int id = t.nextDataSet++;
        t.dataSets.emplace(id, std::move(ds));
        succeed(t);
        return id;
    } catch (const Mekvora::OpenCrg::ReadError& e) {
        return failWith(t, e.what());
    } catch (const std::bad_alloc&) {
        return failWith(t, std::string(path) + ": not enough memory for the data set");
    }
}

// Asking also rewrites the error text: a known id clears it, an unknown one replaces it. Fetch an
// earlier failure's text first.
int crgCheck(int dataSetId)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    if (!dataSetOf(t, dataSetId))
        return 0;
    succeed(t);
    return 1;
}

namespace {

// Both places are required even if one answer is wanted, and neither is written on failure.
template <typename Query>
int query(int dataSetId, double* a, double* b, Query q)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    const DataSet* ds = dataSetOf(t, dataSetId);
    if (!ds)
        return 0;
    if (!a || !b)
        return failWith(t, "no place for the answer");
    q(*ds, *a, *b);
    succeed(t);
    return 1;
}

}  // namespace

int crgDataSetGetURange(int dataSetId, double* uMin, double* uMax)
{
    return query(dataSetId, uMin, uMax, [](const DataSet& ds, double& a, double& b) {
        a = ds.uMin;
        b = ds.uMax();
    });
}

int crgDataSetGetVRange(int dataSetId, double* vMin, double* vMax)
{
    return query(dataSetId, vMin, vMax, [](const DataSet& ds, double& a, double& b) {
        a = ds.vMin;
        b = ds.vMax();
    });
}

int crgDataSetGetIncrements(int dataSetId, double* uInc, double* vInc)
{
    return query(dataSetId, uInc, vInc, [](const DataSet& ds, double& a, double& b) {
        a = ds.du;
        b = ds.dv;
    });
}

int crgDataSetGetDigest(int dataSetId, std::uint64_t* digest)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    const DataSet* ds = dataSetOf(t, dataSetId);
    if (!ds)
        return 0;
    if (!digest)
        return failWith(t, "no place for the answer");
    *digest = ds->digest();
    succeed(t);
    return 1;
}

int crgContactPointCreate(int dataSetId)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    if (!dataSetOf(t, dataSetId))
        return -1;
    const int id = t.nextContactPoint++;
    t.contactPoints.emplace(id, ContactPoint{dataSetId, -1});
    succeed(t);
    return id;
}

int crgEvaluv2xy(int cpId, double u, double v, double* x, double* y)
{
    if (!x || !y)
        return 0;
    return evaluate(cpId, "uv -> xy", [&](const DataSet& ds, ContactPoint&) { return ds.uv2xy(u, v, *x, *y); });
}

int crgEvaluv2z(int cpId, double u, double v, double* z)
{
    if (!z)
        return 0;
    return evaluate(cpId, "uv -> z", [&](const DataSet& ds, ContactPoint&) { return ds.uv2z(u, v, *z); });
}

// Each contact point carries its own hint, so two paths followed in turn through separate contact
// points do not disturb each other's.
int crgEvalxy2uv(int cpId, double x, double y, double* u, double* v)
{
    if (!u || !v)
        return 0;
    return evaluate(cpId, "xy -> uv",
                    [&](const DataSet& ds, ContactPoint& cp) { return ds.xy2uv(x, y, *u, *v, cp.hint); });
}

int crgEvalxy2uvPair(int cpId, double xA, double yA, double xB, double yB, double* uA, double* vA, double* uB,
                     double* vB)
{
    if (!uA || !vA || !uB || !vB)
        return 0;
    // The ends in order, the first one's segment the second one's hint, as two calls give them.
    return evaluate(cpId, "xy -> uv", [&](const DataSet& ds, ContactPoint& cp) {
        // The second end is skipped if the first fails. If only the second fails the result is 0,
        // though uA and vA may already be written.
        return ds.xy2uv(xA, yA, *uA, *vA, cp.hint) && ds.xy2uv(xB, yB, *uB, *vB, cp.hint);
    });
}

void crgContactPointDeleteAll(int dataSetId)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    std::erase_if(t.contactPoints, [&](const auto& entry) { return entry.second.dataSet == dataSetId; });
}

void crgDataSetRelease(int dataSetId)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    // Repeats the erasure instead of calling crgContactPointDeleteAll, which would lock the mutex
    // this thread already holds.
    std::erase_if(t.contactPoints, [&](const auto& entry) { return entry.second.dataSet == dataSetId; });
    t.dataSets.erase(dataSetId);
}

// Refers to the tables' own string, so later calls change what it shows; copy the text to keep it.
const std::string& crgLastError() { return tables().lastError; }
