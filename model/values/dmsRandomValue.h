// Random values (type 155): the random parameters of the Monte Carlo analysis. Each names a scalar
// of the model (parameter 0, the source) and the parameters of its distribution; its check validates
// them and stores the distribution's numbers, and Draw produces values from the object's own PCG32
// stream. The method code selects the distribution.
#pragma once

#include <cstdint>
#include <utility>

#include "base/Unit.h"
#include "model/core/dmsPassport.h"
#include "model/values/Pcg32.h"

inline constexpr int kRandomValueType = 155;
enum RandomDistribution : int {
    kUniformDistribution = 123,
    kNormalDistribution = 124,
    kLogNormalDistribution = 125,
    kChiSquaredDistribution = 126,
    kCauchyDistribution = 127,
    kExponentialDistribution = 128,
};

class dmsRandomValue : public dmsPassport {
public:
    // A value of the distribution with that method code; null for other codes.
    static dmsRandomValue* Create(int methodCode);

    dmsRandomValue(int methodCode, int parameterSlots, double p1, double p2);

    // The common check: a named source that is no bound formal parameter of its assembly.
    bool Verify() override;
    bool Update() override { return Verify(); }
    // One value of the distribution with the numbers stored by the last successful check.
    virtual double Draw() = 0;

    Pcg32& Generator() { return generator_; }
    // Starts the stream again from that generator state, dropping a normal value drawn ahead, so a
    // series seeded alike draws alike.
    void Restart(const Pcg32& start)
    {
        generator_ = start;
        normalWaiting_ = false;
    }
    dmsPassport* Source() const { return source_; }
    double P1() const { return p1_; }
    double P2() const { return p2_; }

protected:
    // The tolerance of the distribution checks.
    static constexpr double kCheckTolerance = 1e-8;

    bool IsSource(int slot) const;
    double ParameterValue(int slot) const;
    bool HasSourceDimension(int slot) const;
    bool IsDimensionless(int slot) const;
    // Logs (26, code) and answers false.
    static bool Refuse(int code);
    // A standard normal value by the polar method; the second value of each pair waits for the next call.
    double StandardNormal();
    void ForgetNormal() { normalWaiting_ = false; }
    // One step of the polar method: two independent standard normal values.
    std::pair<double, double> PolarPair();
    // A canonical number drawn again while it is 0.
    double NonZeroUnit();
    // A gamma value of that shape and scale.
    double Gamma(double shape, double scale);

    Pcg32 generator_;
    dmsPassport* source_ = nullptr;
    double p1_ = 0.0;
    double p2_ = 0.0;
    double waitingNormal_ = 0.0;
    bool normalWaiting_ = false;
};

class dmsUniformValue : public dmsRandomValue {
public:
    dmsUniformValue() : dmsRandomValue(kUniformDistribution, 3, 0.0, 1.0) {}
    bool Verify() override;
    double Draw() override;
};

class dmsNormalValue : public dmsRandomValue {
public:
    dmsNormalValue() : dmsRandomValue(kNormalDistribution, 3, 0.0, 1.0) {}
    bool Verify() override;
    double Draw() override;

protected:
    explicit dmsNormalValue(int methodCode) : dmsRandomValue(methodCode, 3, 0.0, 1.0) {}
};

// The logarithm of the value is normal with the stored mean and deviation.
class dmsLogNormalValue : public dmsNormalValue {
public:
    dmsLogNormalValue() : dmsNormalValue(kLogNormalDistribution) {}
    double Draw() override;
};

class dmsChiSquaredValue : public dmsRandomValue {
public:
    dmsChiSquaredValue() : dmsRandomValue(kChiSquaredDistribution, 2, 1.0, 0.0) {}
    bool Verify() override;
    double Draw() override;
};

class dmsCauchyValue : public dmsRandomValue {
public:
    dmsCauchyValue() : dmsRandomValue(kCauchyDistribution, 3, 0.0, 1.0) {}
    bool Verify() override;
    double Draw() override;
};

class dmsExponentialValue : public dmsRandomValue {
public:
    dmsExponentialValue() : dmsRandomValue(kExponentialDistribution, 2, 1.0, 0.0) {}
    bool Verify() override;
    double Draw() override;
};
