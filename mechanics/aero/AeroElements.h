// The aerodynamic force elements: the load that one medium puts on one body, from the motion of a point of
// the body relative to the medium and from aerodynamic coefficients. They share a frame (dmsAeroElement):
// the medium and the body, the sample point, the cut-off of the relative velocity, the object sensors
// through which the angles, the speed and the Mach number are read, and the evaluation guards. Elements
// 1 to 4 and 9 take their coefficients from functions of the model, element 10 from a data file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mechanics/aero/Media.h"
#include "mechanics/forces/dmsForceElement.h"
#include "model/core/Semantic.h"
#include "model/variables/ValueSource.h"
#include "model/variables/dmsSensor.h"
#include "solver/core/Wrench.h"

class dmsAeroElement;
class dmsTable2Function;
class dmsTableFunction;
class dmsBaseVariable;
class Table;
class TableFamily;
struct TableData;

// One output of an element as a sensor: a child of the element, computed by the element's air state.
class dmsAeroSensor : public dmsSensor {
public:
    dmsAeroSensor(dmsAeroElement* owner, int channel);
    void Compute() override;
    // The design value goes back into the element's output too.
    void ReleaseFixation() override;
    int Channel() const { return channel_; }

private:
    dmsAeroElement* owner_;
    int channel_;
};

namespace aero {
// Unit kinds of the sensor rows.
enum class OutputUnit { Radian, Velocity, Dimensionless };
struct SensorRow {
    const char* name;
    const char* description;  // UTF-8
    OutputUnit unit;
};
// How the relative velocity is cut off: the inflow form keeps w = v_m − v_p only while it has a
// component along the flow above 1e-8, the outrun form drops it only when it runs against the flow
// by more than 1e-8.
enum class CutOff { Inflow, Outrun };
}  // namespace aero

class dmsAeroElement : public dmsForceElement {
public:
    dmsAeroElement(int methodCode, int paramCount, std::vector<aero::SensorRow> rows);
    ~dmsAeroElement() override;

    // The object sensors are made at the first call; then Verify.
    bool Update() override;
    // The air-relative kinematics of the current state: sample point, axes, relative velocity, speed,
    // Mach number, density, the element's angles (and, where the element has them, the coefficient
    // arguments and the centre of pressure). False when the medium gives no value or a function fails.
    virtual bool UpdateAirState() = 0;

    // The output of a channel (the order of the sensor rows).
    double Output(int channel) const { return *channels_[static_cast<std::size_t>(channel)]; }
    void SetOutput(int channel, double value) { *channels_[static_cast<std::size_t>(channel)] = value; }
    int OutputCount() const { return static_cast<int>(rows_.size()); }
    dmsAeroSensor* Sensor(int channel) const
    {
        return channel < static_cast<int>(sensors_.size()) ? sensors_[static_cast<std::size_t>(channel)] : nullptr;
    }

    double AirSpeed() const { return airSpeed_; }
    double Mach() const { return mach_; }
    double AirDensity() const { return airDensity_; }
    const Vector3& RelativeVelocity() const { return relativeVelocity_; }
    const Vector3& SamplePoint() const { return samplePoint_; }
    const Vector3& PressureCentre() const { return pressureCentre_; }
    Mekvora::Medium::MediumState* Medium() const { return medium_; }
    // The interaction point (key "pointFlow") the last check found, and whether there is one.
    bool HasInteractionPoint() const { return hasInteractionPoint_; }
    dmsPassport* InteractionPoint() const { return interactionPoint_; }

protected:
    bool EvaluateActiveForces() override;
    // The element's load about the attachment point, global; false after (19,51) or a medium failure.
    virtual bool Compose(Wrench& load) = 0;

    // ---- Verify steps ----
    // dmsImage check, the medium of slot 0 ((4,12) when it names no medium), the body of slot 1 ((4,12)
    // when it names no body).
    bool VerifyFrame();
    // (5,103) when the scalar of the slot does not measure the unit.
    bool CheckParameterUnit(int slot, const char* unit);
    // The reference area, and the reference length when given, above zero: (19,201) naming the value otherwise.
    bool CheckReferences(double area, const double* length = nullptr) const;
    // The sensors of the list slot become the trailing coefficient arguments; units are the leading
    // units followed by each sensor's unit.
    bool BindSensorList(int slot, std::vector<Unit> leading);
    // A coefficient function of the slot with the expected result unit and the argument units of the list.
    bool BindCoefficient(int slot, const Unit& result);
    bool ReadScalar(int slot, double& out);
    // The tabulated elements' inputs: the sensor list of listSlot after the angle and the Mach number, the
    // coefficients of slots first .. listSlot - 1 (dimensionless; per radian from perRadian on, the damping
    // derivatives), then the reference area and length of areaSlot and areaSlot + 1.
    bool BindCoefficientTable(int first, int perRadian, int listSlot, int areaSlot);
    // The interaction point (key "pointFlow") when given.
    void BindInteractionPoint();
    // Binds the body of slot 1 at the attachment, sets up the active state and marks the element ready;
    // true.
    bool BindBody(const ::AttachmentPoint& attachment);
    // The slot of a key parameter of this element's class; −1 when it has none.
    int KeySlot(int key) const;

    // ---- air state steps ----
    // Sample point, axes, medium velocity (vm) and the cut-off relative velocity.
    bool SampleFlow(aero::CutOff form, Vector3& vm);
    bool ReadSoundSpeed(double& a);
    // Elements 1 and 2: the flow with the cut-off of the form, the speed, the angle of attack between the axis and
    // the flow (reversed in the outrun form), the Mach number, the density, the arguments (angle, Mach number, the
    // listed sensors) and the pressure centre on the axis at coefficient 2 times centreScale.
    bool AxialAirState(aero::CutOff form, double centreScale);
    // The flow sampled with the outrun cut-off (relativeVelocity_), then the speed of sound a; false when either
    // cannot be had.
    bool OutrunFlow(double& a);
    // Whether the key in the slot (-1: none) is given and its variable is on (beyond 1e-8 of 0).
    bool SwitchedOn(int slot) const;
    // The unit direction of the flow's part across ex_; ey_ along the axis or when that part has no length.
    Vector3 CrossFlowDirection(bool alongAxis) const;
    // With the data file's tables in: the interaction point and the body of slot 2 bound, loaded set.
    bool BindLoaded(bool& loaded);
    bool ReadDensity();
    // The Mach number of airSpeed_ against the medium's speed of sound, then the density; false when either
    // cannot be had.
    bool ReadMachAndDensity();
    // Arguments first.. := the listed sensors' values; false when one has none.
    bool FillListedArguments(std::size_t first);
    // Coefficient k on the argument vector; (19,51) and false when it gives no value.
    bool Coefficient(std::size_t k, double& out);
    // The medium frame's angular velocity at the sample point minus the body's.
    bool RelativeRotation(Vector3& omega);
    // The body's angular velocity less the medium frame's at the sample point: the rate a damping derivative
    // (negative, 1/rad) multiplies, so that its moment opposes the body's turn in the medium.
    bool RotationInMedium(Vector3& omega);
    bool CannotEvaluate();
    const Vector3& AttachmentPoint();
    // The text of a string parameter.
    std::string StringParameter(int slot) const;
    // The data file of the slot: in a packed project the archive entry of that name (time unknown), else
    // the resolved path and its last write time; false when the name does not resolve (reported).
    bool DataFileIdentity(int slot, std::string& path, std::int64_t& time) const;
    // The data file of the slot, read by `read` only when nothing is loaded or its path or last write time
    // differs from the cached one; a read that went through updates the cache and sets `loaded`, a failed
    // one calls `undo`. False after a failed read or a name that does not resolve.
    bool RefreshDataFile(int slot, std::string& cachedPath, std::int64_t& cachedTime, bool& loaded,
                         const std::function<bool(const std::string&)>& read, const std::function<void()>& undo);
    // RefreshDataFile of slot 3, then `check` of what is loaded; `release` undoes a failed read or check.
    bool RefreshCheckedDataFile(std::string& cachedPath, std::int64_t& cachedTime, bool& loaded,
                                const std::function<bool(const std::string&)>& read, const std::function<bool()>& check,
                                const std::function<void()>& release);

    std::vector<aero::SensorRow> rows_;
    std::vector<dmsAeroSensor*> sensors_;
    std::vector<double*> channels_;
    bool sensorsCreated_ = false;
    // Set by a Verify that went through: the argument vector and the attachment are in place.
    bool ready_ = false;

    Mekvora::Medium::MediumState* medium_ = nullptr;
    std::vector<std::unique_ptr<ValueSource>> coefficients_;
    std::vector<dmsBaseVariable*> listed_;
    std::vector<Unit> argumentUnits_;
    std::vector<double> arguments_;
    double area_ = 0, length_ = 0;
    dmsPassport* interactionPoint_ = nullptr;
    bool hasInteractionPoint_ = false;
    Vector3 samplePoint_, ex_, ey_, ez_;
    Vector3 relativeVelocity_, pressureCentre_;
    double airDensity_ = 0, airSpeed_ = 0, mach_ = 0;
    double alpha_ = 0, beta_ = 0, alphaSpace_ = 0;
};

// Element 1: axial and lateral force of a body of revolution, centre of pressure offset in metres
// (inflow form).
class dmsAerodynamics1 : public dmsAeroElement, public Mekvora::Semantic<dmsAerodynamics1> {
public:
    dmsAerodynamics1();
    bool Verify() override;
    bool UpdateAirState() override;
    double Alpha() const { return alpha_; }

protected:
    bool Compose(Wrench& load) override;
};

// Element 2: the same with a characteristic length, a relative offset and damping (outrun form).
class dmsAerodynamics2 : public dmsAeroElement, public Mekvora::Semantic<dmsAerodynamics2> {
public:
    dmsAerodynamics2();
    bool Verify() override;
    bool UpdateAirState() override;
    double Alpha() const { return alpha_; }

protected:
    bool Compose(Wrench& load) override;
};

// Element 3: planar model on a node: axial and normal force, centre of pressure in the x-z plane, roll
// and pitch damping, optional symmetry in the angle of attack (outrun form).
class dmsAerodynamics3 : public dmsAeroElement, public Mekvora::Semantic<dmsAerodynamics3> {
public:
    dmsAerodynamics3();
    bool Verify() override;
    bool UpdateAirState() override;
    double Alpha() const { return alpha_; }
    double Beta() const { return beta_; }

protected:
    bool Compose(Wrench& load) override;

private:
    bool symmetric_ = false;
};

// Element 4: full model on a node: three force, three moment and three damping coefficients, optional
// symmetry (inflow form).
class dmsAerodynamics4 : public dmsAeroElement, public Mekvora::Semantic<dmsAerodynamics4> {
public:
    dmsAerodynamics4();
    bool Verify() override;
    bool UpdateAirState() override;

protected:
    bool Compose(Wrench& load) override;

private:
    bool symmetric_ = false;
};

// Element 9: drag along the medium's own flow direction (inflow form, no moment).
class dmsAerodynamics9 : public dmsAeroElement, public Mekvora::Semantic<dmsAerodynamics9> {
public:
    dmsAerodynamics9();
    bool Verify() override;
    bool UpdateAirState() override;
    const Vector3& FlowDirection() const { return direction_; }

protected:
    bool Compose(Wrench& load) override;

private:
    Vector3 direction_;
};

// Element 10: axisymmetric body whose Cx, Cn and mb come from an "Aero_Part" data file over the spatial
// angle of attack and the Mach number (outrun form); the load acts on the axis, x metres from the base
// point.
class dmsAerodynamics10 : public dmsAeroElement, public Mekvora::Semantic<dmsAerodynamics10> {
public:
    dmsAerodynamics10();
    ~dmsAerodynamics10() override;
    bool Verify() override;
    bool UpdateAirState() override;
    void GetFileNames(std::vector<std::string>& names) const override;
    // Reads the data file of the resolved path (the archive entry of that name in a packed project).
    bool ReadDataFile();

    bool Loaded() const { return loaded_; }
    double ReferenceLength() const { return La_; }
    double ReferenceArea() const { return Sa_; }
    double Offset() const { return x_; }
    const std::shared_ptr<dmsTable2Function>& Function(int slot) const
    {
        return functions_[static_cast<std::size_t>(slot)];
    }
    // How many times the data file was read successfully (the reload rule).
    int ReadCount() const { return readCount_; }

protected:
    bool Compose(Wrench& load) override;

private:
    std::shared_ptr<dmsTable2Function> functions_[3];
    double La_ = 0, Sa_ = 0, x_ = 0;
    std::string path_, cachedPath_;
    std::int64_t time_ = 0, cachedTime_ = 0;
    bool loaded_ = false;
    int readCount_ = 0;
};

// Elements 5 to 8: coefficients from the tables of a data file named by slot 3, read again when its path or
// its time changes.
class dmsAeroFileElement : public dmsAeroElement {
public:
    dmsAeroFileElement(int methodCode, int paramCount, std::vector<aero::SensorRow> rows);
    ~dmsAeroFileElement() override;
    void GetFileNames(std::vector<std::string>& names) const override;
    bool Loaded() const { return loaded_; }

protected:
    // The file's one-argument table, its line in the file, and the coefficient functions over its columns.
    std::unique_ptr<Table> table_;
    int tableLine_ = 0;
    std::vector<std::unique_ptr<dmsTableFunction>> functions_;
    // The file's reference length and area, and the Mach range of its tables.
    double La_ = 0, Sa_ = 0, machMin_ = 0, machMax_ = 0;
    // The file as last read.
    std::string cachedPath_;
    std::int64_t cachedTime_ = 0;
    bool loaded_ = false;
};

// Element 5: a slender body of revolution whose coefficients come from an "Aero_S1" (one-argument tables
// of the Mach number) or "Aero_S2" (two-argument tables over the spatial angle of attack and the Mach
// number) data file (outrun form).
class dmsAerodynamics5 : public dmsAeroFileElement, public Mekvora::Semantic<dmsAerodynamics5> {
public:
    enum class Variant { S1_9, S1_10, S2_mB, S2_xd };
    dmsAerodynamics5();
    ~dmsAerodynamics5() override;
    bool Verify() override;
    bool UpdateAirState() override;
    bool ReadDataFile(const std::string& path);
    bool CheckData();
    bool EvaluateCoefficients();
    void ReleaseData();

    Variant LayoutVariant() const { return variant_; }
    double ReferenceLength() const { return La_; }
    double ReferenceArea() const { return Sa_; }
    int FunctionCount() const { return static_cast<int>(functions_.size()); }
    double PhiS() const { return phiS_; }
    // Cx, Cxb, mxw, mbw, Cn, mX, mB of the last evaluation.
    const double* Coefficients() const { return c_; }

protected:
    bool Compose(Wrench& load) override;

private:
    Variant variant_ = Variant::S1_9;
    std::unique_ptr<dmsTable2Function> two_[3];
    double phiS_ = 0;
    double c_[7] = {0, 0, 0, 0, 0, 0, 0};
    int bottomSlot_ = -1;
};

// Element 6: element 5's body with nR control fins; Cx, Cn, Cb, mx, mn, mb from base tables and 24
// deflection families of an "Aero_SR" file, over the roll, normal-plane and binormal-plane deflections and
// the aerodynamic roll angle (outrun form).
class dmsAerodynamics6 : public dmsAeroFileElement, public Mekvora::Semantic<dmsAerodynamics6> {
public:
    dmsAerodynamics6();
    ~dmsAerodynamics6() override;
    bool Verify() override;
    bool UpdateAirState() override;
    bool ReadDataFile(const std::string& path);
    bool CheckData();
    void ReleaseData();
    bool EvaluateCoefficients();

    // The roll, normal-plane and binormal-plane sums of the fin deflections δ_i, fin i standing at
    // φ0 + 2π·i/nR + φS.
    static void DeflectionSums(const double* deflections, int count, double phi0, double phiS, double& dX, double& dN,
                               double& dB);

    int FinCount() const { return finCount_; }
    double PhiS() const { return phiS_; }
    // dX, dN, dB of the last evaluation.
    const double* Sums() const { return sums_; }
    // Cxb, mxw, mw, Cx, Cn, Cb, mx, mn, mb of the last evaluation.
    const double* Coefficients() const { return c_; }
    int MemberCount(int family) const;

protected:
    bool Compose(Wrench& load) override;

private:
    // The value of deflection family k (with base table k % 6's value `base`) at x.
    bool FamilyValue(int k, double base, double x, bool rollRule, double& out);
    bool RollFactor(int j, double base, double& out);
    std::unique_ptr<TableFamily> base_[6], families_[24];
    double phiS_ = 0, phi0_ = 0;
    int finCount_ = 0;
    std::vector<double> deflectionValues_;
    double sums_[3] = {0, 0, 0};
    double c_[9] = {};
    int bottomSlot_ = -1;
};

// Element 7: a body with control surfaces; Cy, Cz, my, mz from base tables and deflection families of an
// "Aero_SY" file, driven by the pitch, yaw and roll deflections of three sensors (outrun form).
class dmsAerodynamics7 : public dmsAeroFileElement, public Mekvora::Semantic<dmsAerodynamics7> {
public:
    dmsAerodynamics7();
    ~dmsAerodynamics7() override;
    bool Verify() override;
    bool UpdateAirState() override;
    bool ReadDataFile(const std::string& path);
    bool CheckTables();
    void ReleaseData();
    // Coefficient i (Cy, Cz, my, mz) at the deflection, linear between the family's keys and the base
    // table at 0.
    bool DeflectionCoefficient(int i, double deflection, double& out);
    bool EvaluateCoefficients();

    double Alpha() const { return alpha_; }
    double Beta() const { return beta_; }
    // Cx, Cy, Cz, my, mz, mxc of the last evaluation.
    const double* Coefficients() const { return c_; }

protected:
    bool Compose(Wrench& load) override;

private:
    int rollLine_ = 0;
    std::unique_ptr<dmsTable2Function> roll_;
    std::unique_ptr<TableFamily> base_[4], deflection_[4];
    double b_ = 0;
    double deflections_[3] = {0, 0, 0};
    double c_[6] = {0, 0, 0, 0, 0, 0};
    double damping_[3] = {0, 0, 0};
    int bottomSlot_ = -1;
};

// Element 8: six coefficients, each a family of tables over the spatial angle of attack and the
// aerodynamic roll angle, one per Mach number, from an "Aero_XYZ" data file; optional damping (outrun
// form).
class dmsAerodynamics8 : public dmsAeroFileElement, public Mekvora::Semantic<dmsAerodynamics8> {
public:
    dmsAerodynamics8();
    ~dmsAerodynamics8() override;
    bool Verify() override;
    bool UpdateAirState() override;
    bool ReadDataFile(const std::string& path);
    bool CheckTables();
    void ReleaseData();
    // Coefficient i (Cx, Cy, Cz, mx, my, mz) at the current Mach number, linear between the Mach keys.
    bool MachCoefficient(int i, double& out);

    bool HasDamping() const { return damping_; }
    double PhiS() const { return phiS_; }
    int ReadCount() const { return readCount_; }

protected:
    bool Compose(Wrench& load) override;

private:
    std::unique_ptr<TableFamily> families_[6];
    double phiS_ = 0;
    bool damping_ = false;
    int readCount_ = 0;
};

// Fills the force family's slots "aerodynamics1" … "aerodynamics10".
void InstallAeroElements();
