// Kernel utilities: distances between entities, body checks, interpolation and spline fitting,
// and the kernel's own XML storage of bodies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Math.h"
#include "platform/geomkernel/Topols.h"

namespace RGK {
namespace Utils {

class DistanceCalculator {
public:
    // A body, face, edge or vertex (optionally moved by a map), or a bare point.
    class Entity {
    public:
        Entity() = default;
        explicit Entity(const Topols::Topol& topol) : m_topol(topol) {}
        Entity(const Topols::Topol& topol, const Math::AffineMap3D& map) : m_topol(topol), m_map(map) {}
        explicit Entity(const Math::Vector3D& point) : m_point(point) {}
        bool IsEmpty() const { return m_topol.IsEmpty() && !m_point; }
        const Topols::Topol& GetTopol() const { return m_topol; }
        const std::optional<Math::AffineMap3D>& GetMap() const { return m_map; }
        const std::optional<Math::Vector3D>& GetPoint() const { return m_point; }

    private:
        Topols::Topol m_topol;
        std::optional<Math::AffineMap3D> m_map;
        std::optional<Math::Vector3D> m_point;
    };
    class Data {
    public:
        Data(const Entity& first, const Entity& second, double accuracy)
            : first(first), second(second), accuracy(accuracy)
        {
        }
        Entity first, second;
        double accuracy;
    };
    class Report {
    public:
        double GetDistance() const { return distance; }
        const Math::Vector3D& GetPoint1() const { return point1; }
        const Math::Vector3D& GetPoint2() const { return point2; }
        double distance = 0.0;
        Math::Vector3D point1, point2;
    };
    // The global minimum distance; 0 with points inside one another for overlapping solids is
    // not detected: the distance of their boundaries is given.
    static Common::Result FindGlobal(const Common::Context& c, const Data& data, Report& report);
};

class Check {
public:
    // Error types: 1 an invalid shape, 21 two faces of the body cross each other, 120 a face or
    // edge crosses itself.
    class CheckError {
    public:
        explicit CheckError(int type) : m_type(type) {}
        int GetType() const { return m_type; }

    private:
        int m_type;
    };
    class Data {
    public:
        explicit Data(const Topols::Topol& topol) : m_topol(topol) {}
        void SetCheckIntersections(bool on) { m_intersections = on; }
        void SetCheckSelfIntersections(bool on) { m_selfIntersections = on; }
        const Topols::Topol& GetTopol() const { return m_topol; }
        bool CheckIntersections() const { return m_intersections; }
        bool CheckSelfIntersections() const { return m_selfIntersections; }

    private:
        Topols::Topol m_topol;
        bool m_intersections = false;
        bool m_selfIntersections = false;
    };
    class Report {
    public:
        const std::vector<CheckError>& GetErrors() const { return m_errors; }
        void Add(int type) { m_errors.emplace_back(type); }

    private:
        std::vector<CheckError> m_errors;
    };
    static Common::Result DoCheck(const Common::Context& c, const Data& data, Report& report);
};

class NURBSInterpolationBuilder {
public:
    // A surface through a grid given row after row: rows of pointsPerRow points, pointsPerColumn
    // rows. Degrees (1 or more, lowered to fit the counts) per direction; u runs across rows.
    static Common::Result CreateSurfaceGlobalInt(const Common::Context& c, unsigned pointsPerColumn,
                                                 unsigned pointsPerRow, const Math::Vector3DArrayView& points,
                                                 std::vector<double>& knotsU, std::vector<double>& knotsV,
                                                 double precision, Geometry::NURBSSurface& surface, int degreeU,
                                                 int degreeV);
};

class CubicSplineInterpolation {
public:
    class Data {
    public:
        Data(const Math::VectorFunction& f, const Math::Interval& interval) : function(&f), interval(interval) {}
        const Math::VectorFunction* function;
        Math::Interval interval;
        double tolerance = 1e-7;
    };
    class Report {
    public:
        const std::vector<Geometry::Curve>& GetSplines() const { return m_splines; }
        std::vector<Geometry::Curve>& Splines() { return m_splines; }

    private:
        std::vector<Geometry::Curve> m_splines;
    };
    // Cubic splines over the interval with the function's own parameter, within the tolerance of
    // the function at the check points. A failing evaluation ends the fit with its result.
    static Common::Result Run(const Common::Context& c, const Data& data, Report& report);
};

}  // namespace Utils

namespace Common {
// Byte streams of the program: read returns the count read (-1 when nothing was read); write returns
// the count written (-1 on failure); flush returns 0 when all went out.
class InputStream {
public:
    using ReadFunction = std::function<std::int64_t(char* buffer, std::int64_t count)>;
    explicit InputStream(ReadFunction read) : m_read(std::move(read)) {}
    std::int64_t Read(char* buffer, std::int64_t count) const { return m_read ? m_read(buffer, count) : -1; }

private:
    ReadFunction m_read;
};
class OutputStream {
public:
    using WriteFunction = std::function<std::int64_t(const char* buffer, std::int64_t count)>;
    using FlushFunction = std::function<int()>;
    OutputStream(WriteFunction write, FlushFunction flush) : m_write(std::move(write)), m_flush(std::move(flush)) {}
    std::int64_t Write(const char* buffer, std::int64_t count) const { return m_write ? m_write(buffer, count) : -1; }
    int Flush() const { return m_flush ? m_flush() : 0; }

private:
    WriteFunction m_write;
    FlushFunction m_flush;
};
}  // namespace Common

namespace Utils {

// The kernel's storage: an XML document of our own holding a document name and one part per body
// (its body type, its attributes and its shape as BRep text).
class Storage {
public:
    class ReadData {
    public:
        ReadData(const Common::InputStream& stream, int format = 0) : stream(stream), format(format) {}
        Common::InputStream stream;
        int format;
    };
    class ReadReport {
    public:
        const std::vector<Topols::Body>& GetParts() const { return m_parts; }
        const std::string& GetDocumentName() const { return m_documentName; }
        // Why a read was refused (empty after success).
        const std::string& GetMessage() const { return m_message; }
        std::vector<Topols::Body> m_parts;
        std::string m_documentName;
        std::string m_message;
    };
    class WriteData {
    public:
        void SetFormat(int format) { m_format = format; }
        void SetDocumentName(const std::string& name) { m_documentName = name; }
        void AddPart(const Topols::Body& body) { m_parts.push_back(body); }
        void SetStream(const Common::OutputStream& stream) { m_stream = stream; }
        const std::vector<Topols::Body>& GetParts() const { return m_parts; }
        const std::string& GetDocumentName() const { return m_documentName; }
        const std::optional<Common::OutputStream>& GetStream() const { return m_stream; }

    private:
        int m_format = 0;
        std::string m_documentName;
        std::vector<Topols::Body> m_parts;
        std::optional<Common::OutputStream> m_stream;
    };
    class WriteReport {
    public:
        std::uint64_t GetBytesWritten() const { return bytes; }
        std::uint64_t bytes = 0;
    };

    static Common::Result Read(const Common::Context& c, const ReadData& data, ReadReport& report);
    static Common::Result Write(const Common::Context& c, const WriteData& data, WriteReport& report);
    // File forms: the save goes to a temporary file in the same folder, renamed over the target.
    static Common::Result ReadFile(const Common::Context& c, const std::string& path, ReadReport& report);
    static Common::Result WriteFile(const Common::Context& c, const WriteData& data, const std::string& path,
                                    WriteReport& report);
};

}  // namespace Utils
}  // namespace RGK
