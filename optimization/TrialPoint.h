// One point of the flexible polyhedron: normalised coordinates and, once evaluated, the model's values
// there. Points are ordered by their key: the objective in the search, the violation in the restoration.
#pragma once

#include <cstddef>
#include <vector>

namespace vdopt {

struct TrialPoint {
    std::vector<double> u;
    double violation = 0.0;
    std::vector<double> equalityValues;
    std::vector<double> inequalityValues;
    double objective = 0.0;
    bool evaluated = false;
    bool byObjective = true;

    TrialPoint() = default;
    TrialPoint(std::size_t n, std::size_t equalityCount, std::size_t inequalityCount, bool byObjective)
        : u(n, 0.0), equalityValues(equalityCount, 0.0), inequalityValues(inequalityCount, 0.0),
          byObjective(byObjective)
    {
    }
    TrialPoint(const TrialPoint&) = default;

    // Takes the other point's coordinates, and its values only when they belong to them; the ordering
    // (byObjective) stays this point's own.
    TrialPoint& operator=(const TrialPoint& other)
    {
        if (this == &other)
            return *this;
        u = other.u;
        if (equalityValues.size() != other.equalityValues.size())
            equalityValues.assign(other.equalityValues.size(), 0.0);
        if (inequalityValues.size() != other.inequalityValues.size())
            inequalityValues.assign(other.inequalityValues.size(), 0.0);
        evaluated = other.evaluated;
        if (other.evaluated) {
            violation = other.violation;
            objective = other.objective;
            equalityValues = other.equalityValues;
            inequalityValues = other.inequalityValues;
        }
        return *this;
    }

    double key() const { return byObjective ? objective : violation; }

    void scale(double factor)
    {
        for (double& v : u)
            v *= factor;
        evaluated = false;
    }
    void addScaled(double factor, const TrialPoint& other)
    {
        for (std::size_t i = 0; i < u.size(); ++i)
            u[i] += factor * other.u[i];
        evaluated = false;
    }
};

}  // namespace vdopt
