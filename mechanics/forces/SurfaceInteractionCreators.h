// The creators of the soil interaction models that the soil-contact force elements make anew at
// every fixation: one per model kind, taking the element's common data, its per-kind surface record
// as a type-erased value and its sensor-value record. The soil types come from the soil subsystem
// through a traits type, which names for kind N the record (Record<N>) and the model (Model<N>), the
// model base (Base), the common data (Common) and the sensor values (Sensors). The model's
// constructor copies the common data and the record and keeps a reference to the sensor values.
#pragma once

#include <any>
#include <array>
#include <memory>

template <class Soil>
using InteractionModelCreator = std::unique_ptr<typename Soil::Base> (*)(const typename Soil::Common& common,
                                                                         const std::any& surfaceData,
                                                                         typename Soil::Sensors& sensors);

// The model of kind N from a record of exactly kind N; std::bad_any_cast for an empty value or one of
// any other type (another kind's record included), and nothing is made.
template <class Soil, int N>
std::unique_ptr<typename Soil::Base> CreateSurfaceInteractionModel(const typename Soil::Common& common,
                                                                   const std::any& surfaceData,
                                                                   typename Soil::Sensors& sensors)
{
    const auto& record = std::any_cast<const typename Soil::template Record<N>&>(surfaceData);
    return std::make_unique<typename Soil::template Model<N>>(common, record, sensors);
}

// The table by model kind: 0 for point contact, 1 for surface contact, 2 kept for the third kind.
template <class Soil>
const std::array<InteractionModelCreator<Soil>, 3>& SurfaceInteractionCreators()
{
    static const std::array<InteractionModelCreator<Soil>, 3> table{&CreateSurfaceInteractionModel<Soil, 0>,
                                                                    &CreateSurfaceInteractionModel<Soil, 1>,
                                                                    &CreateSurfaceInteractionModel<Soil, 2>};
    return table;
}
