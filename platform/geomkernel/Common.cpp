// Kernel instance, sessions, contexts and result texts.
#include "platform/geomkernel/Common.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/geomkernel/Topols.h"

namespace RGK {
namespace Common {

namespace {
// Holds the process-wide started flag and the sessions with the contexts made from them. A session
// and its contexts share one state object through a shared pointer, so closing the session through
// any copy is seen by the contexts that still hold that state. CreateSession builds the state,
// CreateMainContext hands it to a context, and CloseSession marks it closed and lets go of it.
// Starting and ending the instance set the flag and leave existing sessions as they are.
std::atomic<bool> g_started{false};

constexpr double kLinearPrecision = 1e-7;
constexpr double kAngularPrecision = 1e-9;
constexpr double kUnitPrecision = 1e-10;
}  // namespace

// The mutex guards open and definitions. maxThreads is set before the state is handed to a session
// and not changed afterwards, which is why GetMaxThreads reads it without the lock.
struct Context::SessionState {
    std::mutex mutex;
    bool open = true;
    unsigned maxThreads = 1;
    std::map<std::string, Attributes::Type> definitions;
};

std::string ResultToString(Result result)
{
    switch (result) {
    case Success: return "success";
    case Failure: return "the operation failed";
    case InvalidArgument: return "invalid argument";
    case EmptyObject: return "the object is empty";
    case NotSupported: return "the operation is not supported for this kind of object";
    case KernelException: return "geometry kernel exception";
    case PointNotOnCurve: return "the point does not lie on the curve";
    case DegenerateGeometry: return "degenerate geometry (a size, radius or distance is zero or negative)";
    case NotAnalytic: return "the curve has no analytic form";
    case IndexOutOfRange: return "index out of range";
    case NotPlanar: return "the points do not lie on one plane";
    case BooleanFailed: return "the Boolean operation failed";
    case SweepFailed: return "the sweep failed";
    case MeshFailed: return "faceting failed";
    case StorageReadFailed: return "the storage could not be read";
    case StorageWriteFailed: return "the storage could not be written";
    case ForeignStorage: return "not a geometry storage file of this program";
    case AttributeTypeMismatch: return "the attribute has another type";
    case InterpolationFailed: return "the interpolation failed";
    case CallbackFailed: return "a function evaluated for the kernel failed";
    case ContourNotClosed: return "the contour is not closed";
    case ProjectionFailed: return "the curve could not be projected onto the surface";
    case NoSession: return "no kernel session";
    case NotConnected: return "the curves do not join end to start";
    case OrientationMismatch: return "the contour runs against the orientation asked for";
    }
    // Reached for a value outside the enumeration: 24, for example, gives "unknown kernel result
    // 24".
    return "unknown kernel result " + std::to_string(static_cast<int>(result));
}

Context::Context() = default;

double Context::GetLinearPrecision() const { return kLinearPrecision; }
double Context::GetAngularPrecision() const { return kAngularPrecision; }
double Context::GetUnitPrecision() const { return kUnitPrecision; }

Session Context::GetSession() const
{
    Session s;
    s.m_state = m_state;
    return s;
}

bool Context::IsValid() const
{
    if (!m_state)
        return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->open;
}

Session::Session() = default;

Result Session::CreateMainContext(Context& context) const
{
    if (!m_state)
        return NoSession;
    // Whether the session is open is not asked here. A copy of a closed session still holds its
    // state, so success does not imply that the context's IsValid is true.
    context.m_state = m_state;
    return Success;
}

Result Session::AddAttributeDefinition(const std::string& name, Attributes::Type type,
                                       Attributes::Definition& definition) const
{
    if (!m_state)
        return NoSession;
    if (name.empty())
        return InvalidArgument;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // emplace leaves an existing entry untouched, so the first type registered for a name stays in
    // force and the next line compares against it. On a mismatch definition is not written.
    auto [it, inserted] = m_state->definitions.emplace(name, type);
    if (!inserted && it->second != type)
        return AttributeTypeMismatch;
    definition = Attributes::Definition(name, type);
    return Success;
}

bool Session::IsOpen() const
{
    if (!m_state)
        return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->open;
}

// Zero means there is no session, because CreateSession raises a requested count of 0 to 1.
unsigned Session::GetMaxThreads() const { return m_state ? m_state->maxThreads : 0; }

Result Instance::Start()
{
    g_started = true;
    return Success;
}

Result Instance::End()
{
    g_started = false;
    return Success;
}

bool Instance::IsStarted() { return g_started; }

Result Instance::CreateSession(const CreateSessionData& data, Session& session)
{
    auto state = std::make_shared<Context::SessionState>();
    state->maxThreads = data.GetMaxThreads() == 0 ? 1 : data.GetMaxThreads();
    session.m_state = std::move(state);
    return Success;
}

Result Instance::CloseSession(Session& session)
{
    if (!session.m_state)
        return NoSession;
    {
        // The inner block releases the lock before the reset below. That reset may drop the last
        // reference and destroy the mutex, which must not happen while the guard still holds it.
        std::lock_guard<std::mutex> lock(session.m_state->mutex);
        session.m_state->open = false;
    }
    session.m_state.reset();
    return Success;
}

}  // namespace Common
}  // namespace RGK
