// The factory of interpolators and the operations shared by all kinds.
#include "solver/interpolation/Interpolation.h"

#include "solver/interpolation/InterpolationImpl.h"

#include <array>

namespace {

// These counts size the tables below and bound the factory's index checks. A new spline kind needs
// an entry in kMinPoints, in kFallback and in kMakers; one left out would be silently zero-filled,
// giving a null maker.
constexpr int kSplineKinds = 5;
constexpr int kExtrapolationKinds = 4;

// Fewest points each spline kind needs, and the kind tried instead with fewer (-1: none).
constexpr std::array<std::size_t, kSplineKinds> kMinPoints = {2, 4, 5, 3, 5};
// The fallbacks chain: with 3 points, kind 2 goes to 1, which needs 4, and then to 3, which fits.
// With a single point every chain ends at -1.
constexpr std::array<int, kSplineKinds> kFallback = {-1, 3, 1, 0, 3};

using Maker = std::shared_ptr<Interpolation> (*)();

template <int kx, int ky>
std::shared_ptr<Interpolation> Make()
{
    return std::make_shared<InterpolationImpl<kx, ky>>();
}

// Expands to one Make instance per extrapolation kind, so that kinds known only at run time can
// select a template instance by table lookup.
template <int kx, std::size_t... ky>
constexpr std::array<Maker, kExtrapolationKinds> MakersOf(std::index_sequence<ky...>)
{
    return {&Make<kx, static_cast<int>(ky)>...};
}

const std::array<std::array<Maker, kExtrapolationKinds>, kSplineKinds> kMakers = {
    MakersOf<0>(std::make_index_sequence<kExtrapolationKinds>{}),
    MakersOf<1>(std::make_index_sequence<kExtrapolationKinds>{}),
    MakersOf<2>(std::make_index_sequence<kExtrapolationKinds>{}),
    MakersOf<3>(std::make_index_sequence<kExtrapolationKinds>{}),
    MakersOf<4>(std::make_index_sequence<kExtrapolationKinds>{}),
};

// Absolute tolerance on the order of the arguments.
constexpr double kOrderTolerance = 2.220446049250313e-16;

}  // namespace

// Returns a null pointer for an unknown kind, too few points, arguments out of order or a row of
// the wrong length.
std::shared_ptr<Interpolation> CreateInterpolation(int splineKind, int extrapolationKind,
                                                   const std::vector<double>& arguments,
                                                   const std::vector<std::vector<double>>& rows)
{
    int kind = splineKind;
    while (kind >= 0 && kind < kSplineKinds && arguments.size() < kMinPoints[static_cast<std::size_t>(kind)])
        kind = kFallback[static_cast<std::size_t>(kind)];
    if (kind < 0 || kind >= kSplineKinds)
        return {};
    if (extrapolationKind < 0 || extrapolationKind >= kExtrapolationKinds)
        return {};
    // Equal neighbouring arguments pass; only a decrease beyond the tolerance is refused.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i - 1] - kOrderTolerance > arguments[i])
            return {};
    for (const auto& row : rows)
        if (row.size() != arguments.size())
            return {};
    std::shared_ptr<Interpolation> result =
        kMakers[static_cast<std::size_t>(kind)][static_cast<std::size_t>(extrapolationKind)]();
    // Preparation waits for EnsurePrepared. Code that changes the arguments or rows later must
    // clear this flag again, or the old preparation stays in use.
    result->prepared = false;
    result->arguments = arguments;
    result->rows = rows;
    return result;
}

// A failed Prepare leaves the flag false, so the next call tries again.
bool Interpolation::EnsurePrepared()
{
    if (!prepared)
        prepared = Prepare();
    return prepared;
}

// Sizes `out` to one value per row before the kind's own code fills it, and returns that same
// vector. Neither this nor the derivative versions call EnsurePrepared.
std::vector<double>& Interpolation::ValuesAt(double x, std::vector<double>& out) const
{
    out.resize(rows.size());
    Values(x, out);
    return out;
}

std::vector<double>& Interpolation::Derivatives1At(double x, std::vector<double>& out) const
{
    out.resize(rows.size());
    Derivatives1(x, out);
    return out;
}

std::vector<double>& Interpolation::Derivatives2At(double x, std::vector<double>& out) const
{
    out.resize(rows.size());
    Derivatives2(x, out);
    return out;
}
