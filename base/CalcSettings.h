// The user-adjustable numerical parameters of every calculation: tolerances, solver limits, event
// precision, implicit methods, contact search and co-simulation. Kept in CalcSettings.json.
#pragma once

#include <cstdint>
#include <filesystem>

struct CalcSettings {
    bool corrPos = true;
    bool corrVel = true;
    bool autoDoLinksKinematic = true;
    bool endParkDelta = false;
    bool endParkAV = false;
    bool endParkAVDelta = true;
    bool flagNumCalcForceJac_ALL = false;
    bool is_use_rgk_distance_calculator = false;
    bool is_check_global_minimum_distance = false;
    bool setOptimalValues = false;

    std::int32_t NLT_iterNoG = 3;
    std::int32_t NLT_maxIter = 16;
    std::int32_t maxIterAddDiag = 3;
    std::int32_t maxIterVel = 4;
    std::int32_t iterParkMax = 64;
    std::int32_t NStepEqtnStabilization = 16;
    std::int32_t distance_max_iter = 1000;
    std::int32_t start_n_branches = 2;
    std::int32_t start_n_tree_iterations = 10;
    std::int32_t n_global_minimum_check_time_step_factor = 5;
    std::int32_t FlowVisionCosim_port = 3739;

    double zero = 1e-12;
    double geom_zero = 1e-6;
    double minAtomMass = 1e-9;
    double maxVel = 1e8;
    double maxAcc = 1e8;
    double ERR_VDC_PosPrecision = 1e-5;
    double ERR_VDC_VelPrecision = 0.001;
    double TEqtnStabilization = 0.1;
    double ksiEqtnStabilization = 0.4;
    double AbsAccStabilizationLimit = 1;
    double RelAccStabilizationLimit = 0.001;
    double limitDeviation_GM = 1e-24;
    double NLT_goalPrecision = 1e-10;
    double goalPrecisionVel = 1e-8;
    double d1_AddDiagRel = 1e-10;
    double limitDeviation_FJ = 1e-24;
    double k_link = 1e8;
    double damp_link = 0.0001;
    double precisionP = 1e-6;
    double dX = 1e-6;
    double absErrDeltaPark = 1e-10;
    double relErrDeltaPark = 1e-10;
    double absErrAVPark = 0.001;
    double relErrAVPark = 1e-5;
    double distance_tolerance = 1e-6;
    double superellipsoid_parameter = 0.5;
    double bounding_box_min_size_factor = 0.05;
    // The most memory (MB) one table, grid or mesh built from model values may take; 0: the memory free when
    // it is built. Written to the file only when set.
    double table_memory_limit_MB = 0;
    // How long a flow-solver co-simulation waits, in seconds, for the solver to connect (when no box lets the
    // user cancel the wait) and for its answer to one exchange step; 0 or less waits without a limit. Written
    // to the file only when changed.
    double FlowVisionCosim_acceptLimit = 3600;
    double FlowVisionCosim_answerLimit = 3600;
    // How long a library-coupled (Engee) co-simulation tries to connect, in seconds, when no box lets the user
    // cancel the wait; 0 or less tries without a limit. Written to the file only when changed.
    double EngeeCosim_connectLimit = 3600;
};

// The process-wide record; holds the defaults from program start.
CalcSettings& calcSettings();
double zeroTolerance();
double geomZeroTolerance();

// -tolerance <= x <= tolerance; a negative tolerance or a NaN is never within.
bool IsWithinTolerance(double x, double tolerance);
// -z <= x <= z with z the general zero tolerance ("zero"), read at each call.
bool IsWithinZeroTolerance(double x);
// The same with the geometric zero tolerance ("geom_zero"), read at each call.
bool IsWithinGeomZeroTolerance(double x);

// The bytes one table, grid or mesh built from model values may take: table_memory_limit_MB when set, else the
// memory free at the call.
double tableMemoryLimitBytes();
// CalcSettings.json in the user data folder.
void loadCalcSettings();
void saveCalcSettings();

// The same for a given file and record (the file's name is the caller's).
void loadCalcSettings(const std::filesystem::path& file, CalcSettings& settings);
bool saveCalcSettings(const std::filesystem::path& file, const CalcSettings& settings);
