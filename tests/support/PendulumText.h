// The pendulum the run tests read from model text: a 1 kg link with central inertia 1e-3 kg m2 on a hinge
// "hinge" about y ("axis") at the ground's "pivot" (0, 0, 0), its centre "centre" 1 m below the pivot
// unless the test puts it elsewhere, under gravity "earth" along -z ("down") unless told otherwise; the
// ground body is "base", the link "arm", its mass node "cm" and its mass "bob". The text is put together
// step by step: testmodels::Pendulum().Swung(0.05).Tail("command run = ...;\n").Text().
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace testmodels {

class Pendulum {
public:
    // The link's centre in metres (y = 0).
    Pendulum& Centre(double x, double z)
    {
        x_ = x;
        z_ = z;
        return *this;
    }
    // The link's centre 1 m from the pivot at the angle (rad) from the downward vertical, towards -x.
    Pendulum& Swung(double angle) { return Centre(-std::sin(angle), -std::cos(angle)); }
    // Lines right after the pivot (more points of the ground).
    Pendulum& AtPivot(std::string lines)
    {
        atPivot_ = std::move(lines);
        return *this;
    }
    // Lines right after the hinge in place of the gravity along -z.
    Pendulum& Field(std::string lines)
    {
        field_ = std::move(lines);
        return *this;
    }
    // Lines after those, before "set ground = base;" (sensors, forces).
    Pendulum& Extra(std::string lines)
    {
        extra_ = std::move(lines);
        return *this;
    }
    // Lines after "set ground = base;" (commands).
    Pendulum& Tail(std::string lines)
    {
        tail_ = std::move(lines);
        return *this;
    }

    std::string Text() const
    {
        return "body base = body();\n"
               "body arm = body();\n"
               "point pivot = point(0 [m], 0 [m], 0 [m]);\n" +
               atPivot_ +
               "vector axis = vector(0, 1, 0);\n"
               "body base < (pivot, axis);\n"
               "point centre = point(" +
               Number(x_) + " [m], 0 [m], " + Number(z_) +
               " [m]);\n"
               "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
               "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
               "MIP bob = massNode(cm, 1 [kg], inertia);\n"
               "body arm < (centre, cm, bob);\n"
               "joint hinge = rotational(base, arm, pivot, axis);\n" +
               field_ + extra_ + "set ground = base;\n" + tail_;
    }

private:
    // The shortest text that reads back as the same number.
    static std::string Number(double v)
    {
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        return std::string(text, end);
    }

    double x_ = 0, z_ = -1;
    std::string atPivot_;
    std::string field_ = "vector down = vector(0, 0, -1);\n"
                         "gravity earth = parallel(down);\n";
    std::string extra_, tail_;
};

}  // namespace testmodels
