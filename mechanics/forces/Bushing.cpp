/*
 * Implements a force element between two bodies whose six force and moment components each follow
 * a curve over one relative displacement or rotation, less a linear damping term. Verify reads the
 * XML file through LoadCurves, which fills the damping values, the tables and the functions over
 * them, then binds both bodies to one node. EvaluateActiveForces computes the wrenches, and
 * ComputeForceJacobianAnalytic differentiates the same law, so the two must be changed together.
 * Both need curvesLoaded_ to evaluate the law, and Verify alone sets it, after a complete load.
 */
#include "mechanics/forces/Bushing.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <pugixml.hpp>
#include <string_view>
#include <system_error>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/forces/LineForceJacobian.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/OwnedParts.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/functions/dmsTableFunctions.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"

using namespace forceparams;

namespace {

constexpr int kBody1 = 0, kNode = 1, kBody2 = 2, kFile = 3, kSlots = 7;
// The position in both lists is the component index used by functions_, tables_ and damping: 0 to
// 2 are forces along the axes, 3 to 5 moments about them.
constexpr const char* kCurveNames[6] = {"Fx_Curve", "Fy_Curve", "Fz_Curve", "Mx_Curve", "My_Curve", "Mz_Curve"};
constexpr const char* kDampingNames[6] = {"Fx_damping", "Fy_damping", "Fz_damping",
                                          "Mx_damping", "My_damping", "Mz_damping"};

int CurveIndex(const char* name)
{
    for (int i = 0; i < 6; ++i)
        if (std::string_view(name) == kCurveNames[i])
            return i;
    return -1;
}

// "<number> [<unit>]" with the unit of the expected dimension, in SI; false otherwise.
bool ParseValueWithUnit(std::string_view text, const Unit& expected, double& out)
{
    std::size_t start = 0;
    while (start < text.size() &&
           (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
        ++start;
    const std::size_t bracket = text.find('[', start);
    if (bracket == std::string_view::npos)
        return false;
    const std::string number(text.substr(start, bracket - start));
    std::size_t used = 0;
    double value = 0;
    try {
        // std::stod stops at the first character it cannot use and throws on text without a number
        // or out of range; the loop below lets only blanks follow, so "12x [N]" is refused.
        value = std::stod(number, &used);
    } catch (const std::exception&) {
        return false;
    }
    for (std::size_t i = used; i < number.size(); ++i)
        if (number[i] != ' ' && number[i] != '\t')
            return false;
    // The factor takes a value in SI to the written unit: the written number is divided by it.
    double factor = 1;
    bool parsed = false;
    if (!sameDimensionFactor(expected, text.substr(bracket), factor, parsed) || !parsed || !(factor != 0))
        return false;
    // For example, 2 written in a kilonewton-based unit has the factor 0.001, and 2 / 0.001 gives
    // 2000 in SI.
    out = value / factor;
    // std::stod also accepts "inf" and "nan", and the division can overflow; neither may reach the
    // damping values.
    return std::isfinite(out);
}

// A curve file named in the bushing file, as the model's 8-bit path text: relative names count from the
// bushing file's folder (`bushingFile` is the model's 8-bit text). The XML reader gives the element's text in
// UTF-8; a file declared in an 8-bit code page passes its bytes unchanged, and they are taken as the model's
// 8-bit text.
std::string CurvePath(const std::string& bushingFile, const std::string& text)
{
    const std::filesystem::path name = isUtf8Text(text) ? pathFromText(fromUtf8(text)) : pathFromText(text);
    if (name.is_absolute())
        return textFromPath(name.lexically_normal());
    return textFromPath((pathFromText(bushingFile).parent_path() / name).lexically_normal());
}

}  // namespace

dmsSilentBlock::dmsSilentBlock() : dmsForceElement(2, methodcode::SILENTBLOCK, kSlots) {}

dmsSilentBlock::~dmsSilentBlock()
{
    FreeCurves();
    DropDrawObject();
}

void dmsSilentBlock::FreeCurves()
{
    // Each function was made over the table of the same index, so it is released before that
    // table.
    for (int i = 0; i < 6; ++i) {
        functions_[i].reset();
        tables_[i].reset();
    }
    curvesLoaded_ = false;
}

bool dmsSilentBlock::LoadCurves()
{
    std::string text;
    if (!functionsupport::SlotText(this, kFile, text))
        return false;
    std::string path = ResolvePath(text);
    if (path.empty())
        path = text;
    const std::string name = FullDottedName(this);

    // The path is a text of the model (8-bit); the system takes its file name. Messages show the text.
    const std::filesystem::path file = pathFromText(path);
    std::error_code ec;
    // A folder is no file: its stream's end lies at no real size, which the XML reader would try to hold.
    if (std::filesystem::is_directory(file, ec)) {
        logErrorArgs2(5, 101, path, "Path names a folder, not a file");
        return false;
    }
    const auto size = std::filesystem::file_size(file, ec);
    // A file whose size cannot be read, a missing one included, passes this test and is reported
    // by the XML reader with its own description.
    if (!ec && size > kMaxFileBytes) {
        logErrorArgs2(5, 101, path, "file too large");
        return false;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result loaded = doc.load_file(file.c_str());
    if (!loaded) {
        logErrorArgs2(5, 101, path, loaded.description());
        return false;
    }
    // By default pugixml makes no nodes for the declaration and comments, so the first child is
    // the root element.
    const pugi::xml_node root = doc.first_child();
    if (std::string_view(root.name()) != "SilentBlock") {
        logError(19, 163);
        addMessageArg(name);
        addMessageArg(root.name());
        addMessageArg(path);
        return false;
    }
    // The values go to a local array first, so a missing or malformed attribute leaves the damping
    // of the last good load in place.
    std::array<double, 6> coefficients{};
    for (int i = 0; i < 6; ++i) {
        const pugi::xml_attribute attribute = root.attribute(kDampingNames[i]);
        const Unit& unit = UnitOf(i < 3 ? "[N s / m]" : "[N m s / rad]");
        if (!attribute || !ParseValueWithUnit(attribute.value(), unit, coefficients[i])) {
            logErrorArg(19, 187, name);
            return false;
        }
    }
    damping = coefficients;
    // Tables of an earlier load must go first, or the test for a repeated element below would take
    // them for duplicates.
    if (curvesLoaded_)
        FreeCurves();

    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const int index = CurveIndex(child.name());
        if (index < 0) {
            FreeCurves();
            logError(19, 163);
            addMessageArg(name);
            addMessageArg(child.name());
            addMessageArg(path);
            return false;
        }
        if (tables_[index]) {
            FreeCurves();
            logErrorArgs2(5, 102, name, child.name());
            return false;
        }
        const std::string curveFile = CurvePath(path, child.text().get());
        tables_[index] = std::make_unique<Table>();
        Table& table = *tables_[index];
        // A file changed on disk must not be answered from the text cache.
        saMapFile::ForgetCachedText(curveFile);
        saMapFile source(curveFile);
        const bool read = table.Read(source);
        // The function below reads columns 0 and 1, so two are needed apart from an argument
        // column; three columns including one such pass as two.
        const int columns = table.ColumnCount() - (table.HasArgumentColumn() ? 1 : 0);
        if (!read || columns < 2) {
            FreeCurves();
            logErrorArg(19, 158, name);
            return false;
        }
        const std::int64_t rows = table.RowCount();
        // The arguments must rise by more than 1e-8 from row to row: 0, 0.5, 0.5 is refused, and
        // so are 0 and 5e-9. Comparing every pair costs time quadratic in the rows. The negated
        // comparison also refuses NaN.
        for (std::int64_t i = 0; i + 1 < rows; ++i) {
            for (std::int64_t j = i + 1; j < rows; ++j) {
                if (!(table.Value(0, i) < table.Value(0, j) - 1e-8)) {
                    logError(19, 188);
                    addMessageArg(name);
                    addMessageArg(path);
                    addMessageArg(child.name());
                    FreeCurves();
                    return false;
                }
            }
        }
        // The function is given the table's address; the table lives on the heap behind tables_,
        // so that address holds until FreeCurves.
        functions_[index] = MakeOwnedPart<dmsTableFunction>(&table, 0, 1);
        if (!functions_[index]->Verify()) {
            FreeCurves();
            logErrorArg(19, 51, name);
            return false;
        }
    }
    // The law needs every curve: a file that leaves one out is refused here, not at the first step.
    for (int i = 0; i < 6; ++i) {
        if (!functions_[i]) {
            FreeCurves();
            logErrorArg(19, 158, name);
            return false;
        }
    }
    return true;
}

bool dmsSilentBlock::Verify()
{
    if (!dmsImage::Verify() || !LoadCurves())
        return false;
    curvesLoaded_ = true;
    // Both bodies take the same node, so at binding their frames coincide and every curve starts
    // at argument 0.
    const AttachmentPoint node = AttachmentPoint::OfNode(GetParam(kNode));
    BodyBinding().Bind({GetParam(kBody1), GetParam(kBody2)}, {node, node});
    InitActiveState();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsSilentBlock::Update()
{
    // Dropping the drawing first keeps Verify from redrawing it, so it is rebuilt once, after the
    // check has passed; a failed update leaves none.
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsSilentBlock::DeclareForceDependencies()
{
    DeclareFullDependence(*this);
    analyticDerivatives = 1;
    return true;
}

bool dmsSilentBlock::CurveWithSlope(int i, double x, double& value, double& slope) const
{
    dmsTableFunction& curve = *functions_[static_cast<std::size_t>(i)];
    if (!curve.Calc(&value, x, 0, 0, 0, 0))
        return false;
    // The curve's own derivative is preferred; the central difference stands in when that call
    // fails. For a curve 1000x at 0, the two samples are 0.001 and -0.001, and 0.002 * 0.5 / 1e-6
    // gives 1000.
    if (curve.CalcD1(&slope, 0, x, 0, 0, 0, 0))
        return true;
    constexpr double h = 1e-6;
    double plus = 0;
    double minus = 0;
    if (!curve.Calc(&plus, x + h, 0, 0, 0, 0) || !curve.Calc(&minus, x - h, 0, 0, 0, 0))
        return false;
    slope = (plus - minus) * 0.5 / h;
    return true;
}

bool dmsSilentBlock::ComputeForceJacobianAnalytic()
{
    using lineforce::Cross;
    using lineforce::ToEigen;
    using Wrench12 = Eigen::Matrix<double, 6, 12>;
    using Matrix3d = Eigen::Matrix3d;
    // Index 0 and 1 are the wrenches on the first and second body, force in the upper three rows
    // and moment in the lower. The twelve columns are position and turn of the first body, then of
    // the second. An inactive element stores these zeros.
    Wrench12 pose[2] = {Wrench12::Zero(), Wrench12::Zero()};
    Wrench12 velocity[2] = {Wrench12::Zero(), Wrench12::Zero()};
    if (VDCFlags::Test(flags, vdcobject::kActive)) {
        if (!curvesLoaded_)
            return CannotEvaluate(*this);
        const VDCBodyBlock& b1 = Block(0);
        const VDCBodyBlock& b2 = Block(1);
        const Matrix3& axes = b2.globalFrame().axes;
        // The matrix is stored row by row while Eigen defaults to columns; without the RowMajor
        // map r2 would be transposed.
        const Matrix3d r2 = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(axes.m);
        const Matrix3d r2T = r2.transpose();
        const Eigen::Vector3d p1 = ToEigen(b1.globalFrame().origin);
        const Eigen::Vector3d p2 = ToEigen(b2.globalFrame().origin);
        const Eigen::Vector3d r = r2T * (p1 - p2);
        Vector3 rotation;
        matrixToRotationVector(axes.transposed() * b1.globalFrame().axes, rotation);
        const Eigen::Vector3d theta = ToEigen(rotation);
        const Eigen::Vector3d omega2 = ToEigen(b2.angularVelocity());
        const Eigen::Vector3d relative = ToEigen(b2.globalVelocity() - b1.globalVelocity()) - omega2.cross(p2 - p1);
        const Eigen::Vector3d spin = ToEigen(b2.angularVelocity() - b1.angularVelocity());
        const Eigen::Vector3d a = r2T * relative;
        const Eigen::Vector3d b = r2T * spin;
        const double args[6] = {r.x(), r.y(), r.z(), theta.x(), theta.y(), theta.z()};
        const double rates[6] = {a.x(), a.y(), a.z(), b.x(), b.y(), b.z()};
        Eigen::Matrix<double, 6, 1> local;
        Eigen::Matrix<double, 6, 1> slopes;
        for (int i = 0; i < 6; ++i) {
            double value = 0;
            double slope = 0;
            if (!CurveWithSlope(i, args[i], value, slope))
                return CannotEvaluate(*this);
            // The arguments measure the first body from the second, but the rates the second
            // against the first; hence the minus sign opposes the second body's motion. Curve 5,
            // damping 10 and rate 0.2 give 3.
            local(i) = value - damping[static_cast<std::size_t>(i)] * rates[i];
            slopes(i) = slope;
        }
        const Eigen::Vector3d force = r2 * local.head<3>();
        const Eigen::Vector3d moment = r2 * local.tail<3>();
        const Matrix3d slopeF = slopes.head<3>().asDiagonal();
        const Matrix3d slopeM = slopes.tail<3>().asDiagonal();
        const Matrix3d dampF = Eigen::Vector3d(damping[0], damping[1], damping[2]).asDiagonal();
        const Matrix3d dampM = Eigen::Vector3d(damping[3], damping[4], damping[5]).asDiagonal();
        // The arguments against (δp0, δφ0, δp1, δφ1): a turn δφ1 of the second frame turns its
        // transpose, δ(R1ᵀ x) = R1ᵀ [x]× δφ1; ρ = rotvec(R1ᵀ R0) takes a turn R1ᵀ(δφ0 − δφ1) on its left.
        Eigen::Matrix<double, 3, 12> dr = Eigen::Matrix<double, 3, 12>::Zero();
        dr.block<3, 3>(0, 0) = r2T;
        dr.block<3, 3>(0, 6) = -r2T;
        dr.block<3, 3>(0, 9) = r2T * Cross(p1 - p2);
        const Matrix3d jInverse = lineforce::InverseLeftJacobian(theta) * r2T;
        Eigen::Matrix<double, 3, 12> dtheta = Eigen::Matrix<double, 3, 12>::Zero();
        dtheta.block<3, 3>(0, 3) = jInverse;
        dtheta.block<3, 3>(0, 9) = -jInverse;
        // The rates against the poses (only the second frame's turn) and the velocities.
        Eigen::Matrix<double, 3, 12> daPose = Eigen::Matrix<double, 3, 12>::Zero();
        // Moving p1 by d changes -omega2 × (p2 - p1) by omega2 × d, and moving p2 by d changes it
        // by the opposite.
        daPose.block<3, 3>(0, 0) = r2T * Cross(omega2);
        daPose.block<3, 3>(0, 6) = -r2T * Cross(omega2);
        daPose.block<3, 3>(0, 9) = r2T * Cross(relative);
        Eigen::Matrix<double, 3, 12> dbPose = Eigen::Matrix<double, 3, 12>::Zero();
        dbPose.block<3, 3>(0, 9) = r2T * Cross(spin);
        Eigen::Matrix<double, 3, 12> dVelocity = Eigen::Matrix<double, 3, 12>::Zero();
        dVelocity.block<3, 3>(0, 0) = -r2T;
        dVelocity.block<3, 3>(0, 6) = r2T;
        dVelocity.block<3, 3>(0, 9) = r2T * Cross(p2 - p1);
        Eigen::Matrix<double, 3, 12> dSpin = Eigen::Matrix<double, 3, 12>::Zero();
        dSpin.block<3, 3>(0, 3) = -r2T;
        dSpin.block<3, 3>(0, 9) = r2T;
        // Force and moment on the second body: R1·local, turning with the second frame.
        Eigen::Matrix<double, 3, 12> forcePose = r2 * (slopeF * dr - dampF * daPose);
        // The turn adds δφ × F, which equals -F × δφ; it comes on top of the slope and damping
        // terms because those hold the output axes fixed.
        forcePose.block<3, 3>(0, 9) -= Cross(force);
        Eigen::Matrix<double, 3, 12> momentPose = r2 * (slopeM * dtheta - dampM * dbPose);
        momentPose.block<3, 3>(0, 9) -= Cross(moment);
        const Eigen::Matrix<double, 3, 12> forceVelocity = -r2 * dampF * dVelocity;
        const Eigen::Matrix<double, 3, 12> momentVelocity = -r2 * dampM * dSpin;
        pose[1].topRows<3>() = forcePose;
        pose[1].bottomRows<3>() = momentPose;
        velocity[1].topRows<3>() = forceVelocity;
        velocity[1].bottomRows<3>() = momentVelocity;
        // The first body: −F and −(M + (p1 − p0) × F), the lever moving with both points.
        const Eigen::Vector3d lever = p2 - p1;
        pose[0].topRows<3>() = -forcePose;
        pose[0].bottomRows<3>() = -momentPose - Cross(lever) * forcePose;
        // The moment -(p2 - p1) × F changes with the lever by F × (δp2 - δp1), which gives the
        // minus on the first body's columns and the plus on the second's.
        pose[0].block<3, 3>(3, 0) -= Cross(force);
        pose[0].block<3, 3>(3, 6) += Cross(force);
        velocity[0].topRows<3>() = -forceVelocity;
        // The lever does not depend on velocity, so this block has no lever term of its own.
        velocity[0].bottomRows<3>() = -momentVelocity - Cross(lever) * forceVelocity;
    }
    lineforce::StoreWrenches(*this, pose, velocity);
    return true;
}

bool dmsSilentBlock::EvaluateActiveForces()
{
    if (!curvesLoaded_)
        return CannotEvaluate(*this);
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    const Matrix3& r2 = b2.globalFrame().axes;
    const Matrix3 r2T = r2.transposed();
    const Vector3 p1 = b1.globalFrame().origin;
    const Vector3 p2 = b2.globalFrame().origin;
    // Displacement and rotation are expressed in the second body's frame, so the curves turn with
    // that body and a motion both share leaves them at the same arguments.
    const Vector3 r = r2T * (p1 - p2);
    Vector3 theta;
    matrixToRotationVector(r2T * b1.globalFrame().axes, theta);
    // The rates as the second body sees them: a turn the two bodies share moves neither relative to
    // the other and is not damped.
    const Vector3 a = r2T * (b2.globalVelocity() - b1.globalVelocity() - cross(b2.angularVelocity(), p2 - p1));
    const Vector3 b = r2T * (b2.angularVelocity() - b1.angularVelocity());
    const double args[6] = {r.x, r.y, r.z, theta.x, theta.y, theta.z};
    const double rates[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
    double local[6];
    for (int i = 0; i < 6; ++i) {
        double value = 0;
        if (!functions_[i]->Calc(&value, args[i], 0, 0, 0, 0))
            return CannotEvaluate(*this);
        local[i] = value - damping[i] * rates[i];
    }
    const Vector3 force = r2 * Vector3{local[0], local[1], local[2]};
    const Vector3 moment = r2 * Vector3{local[3], local[4], local[5]};
    Assign(b2, force, moment);
    // The added lever term makes the pair balance about p1. With p1 at the origin, p2 at (1,0,0),
    // F = (0,2,0) and M = 0, the first body gets the force (0,-2,0) and the moment (0,0,-2).
    Assign(b1, -1.0 * force, -1.0 * (moment + cross(p2 - p1, force)));
    return true;
}

void RegisterBushing()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::SILENTBLOCK,
                               []() -> dmsPassport* { return new dmsSilentBlock(); });
}
