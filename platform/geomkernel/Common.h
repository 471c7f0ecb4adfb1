// Kernel-wide vocabulary: result codes, the process instance, sessions and contexts.
// Every kernel operation takes a Context and answers with a Result (0 = success).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RGK {
namespace Attributes {
class Definition;
enum class Type : int;
}  // namespace Attributes

namespace Common {

// Result codes. Callers compare against 0 and, for the sheet and wire creators, 52; the rest only
// give ResultToString a precise text.
enum Result : int {
    Success = 0,
    Failure = 1,
    InvalidArgument = 2,
    EmptyObject = 3,
    NotSupported = 4,
    KernelException = 5,
    PointNotOnCurve = 6,
    DegenerateGeometry = 7,
    NotAnalytic = 8,
    IndexOutOfRange = 9,
    NotPlanar = 10,
    BooleanFailed = 11,
    SweepFailed = 12,
    MeshFailed = 13,
    StorageReadFailed = 14,
    StorageWriteFailed = 15,
    ForeignStorage = 16,
    AttributeTypeMismatch = 17,
    InterpolationFailed = 18,
    CallbackFailed = 19,
    ContourNotClosed = 20,
    ProjectionFailed = 21,
    NoSession = 22,
    NotConnected = 23,
    OrientationMismatch = 52,
};

// Human-readable text of a result code, in English, as the callers quote it after "Error: ".
std::string ResultToString(Result result);

// The kernel hands arrays out as plain vectors; Allocator::Free exists for callers that release them.
template <class T>
using ArrayList = std::vector<T>;
struct Allocator {
    template <class T>
    static void Free(std::vector<T>& array)
    {
        std::vector<T>().swap(array);
    }
};

class Session;

// Tolerances and session of one thread of kernel work. Copies share the same session.
class Context {
public:
    Context();
    double GetLinearPrecision() const;
    double GetAngularPrecision() const;
    double GetUnitPrecision() const;
    // An empty Session when the context was never created by a session.
    Session GetSession() const;
    bool IsValid() const;

    struct SessionState;

private:
    friend class Session;
    std::shared_ptr<SessionState> m_state;
};

class Session {
public:
    Session();
    Result CreateMainContext(Context& context) const;
    // Repeated requests for one name return the same definition (and succeed); a name already
    // defined with another type is refused.
    Result AddAttributeDefinition(const std::string& name, Attributes::Type type,
                                  Attributes::Definition& definition) const;
    bool IsOpen() const;
    unsigned GetMaxThreads() const;

private:
    friend class Instance;
    friend class Context;
    std::shared_ptr<Context::SessionState> m_state;
};

class Instance {
public:
    class CreateSessionData {
    public:
        void SetMaxThreads(unsigned count) { m_maxThreads = count; }
        unsigned GetMaxThreads() const { return m_maxThreads; }

    private:
        unsigned m_maxThreads = 1;
    };

    static Result Start();
    static Result End();
    static bool IsStarted();
    static Result CreateSession(const CreateSessionData& data, Session& session);
    // Closing leaves every context of the session unusable (IsValid false); kernel values made in
    // it stay valid.
    static Result CloseSession(Session& session);
};

}  // namespace Common
}  // namespace RGK
