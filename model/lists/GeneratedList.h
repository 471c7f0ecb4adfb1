// The elements that generated and computed lists make and own ("range", "rangeLg", "listValueSI",
// "adamarProd", "listMxV", "listSLAE"): scalars known when the model is checked and sensors
// recomputed during a run, named "[i]" in the list, and the regeneration these kinds share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsSensor.h"

class dmsGeneratedList;

// "[n]": the name of element n (1-based) in its list.
std::string ListElementName(std::uint64_t n);

// A scalar element (type 1021, method 11) whose value the list sets.
class dmsObjectScalar : public dmsStoredVariable {
public:
    dmsObjectScalar(dmsGeneratedList* list, std::uint64_t index);
    dmsGeneratedList* List() const { return list_; }
    std::uint64_t Index() const { return index_; }
    void SetIndex(std::uint64_t index) { index_ = index; }
    void SetValue(double value) { value_ = value; }
    bool Update() override { return Verify(); }

private:
    dmsGeneratedList* list_;
    std::uint64_t index_;
};

// A sensor element (type 1015, method 11): its list computes its value for each calculation state.
class dmsObjectSensor : public dmsSensor {
public:
    dmsObjectSensor(dmsGeneratedList* list, std::uint64_t index);
    dmsGeneratedList* List() const { return list_; }
    std::uint64_t Index() const { return index_; }
    void SetIndex(std::uint64_t index) { index_ = index; }
    void Compute() override;
    // Stores a computed value, its validity, and marks the cache current.
    void Store(double value, bool valid);

private:
    dmsGeneratedList* list_;
    std::uint64_t index_;
};

// The base of the list kinds that make their elements themselves.
class dmsGeneratedList : public dmsObjList {
public:
    // Lists longer than this are refused: a generating step that small is taken for a mistake.
    static constexpr std::uint64_t kMaxElements = 1000000;

    dmsGeneratedList(int method, int slots);
    bool Update() override { return Verify(); }
    // Computes the sensor element e for the current state (the list kinds with sensors override it).
    virtual void ComputeSensor(dmsObjectSensor& e) { e.Store(0.0, false); }

protected:
    // How element i is made: its unit and, for scalars, its value (false: no value, the build stops),
    // for sensors its channel.
    struct ElementSpec {
        bool sensors = false;
        std::function<Unit(std::size_t)> unit;
        std::function<bool(std::size_t, double&)> value;
        std::function<std::uint64_t(std::size_t)> channel;
    };
    // Regenerates n elements: refuses (5,58) to shrink while any element has users, drops and deletes
    // the elements past n, reuses the ones of the same kind by name, makes the rest; then "size".
    bool Regenerate(std::size_t n, const ElementSpec& spec);
    // Stores n elements without the shrinking check, reusing what sits at each position (the matrix
    // kinds); elements of the other kind are replaced.
    bool Resize(std::size_t n, const ElementSpec& spec);
    // The "size" member follows the element count.
    void UpdateSize();

private:
    dmsPassport* TakeOrMake(std::size_t i, const ElementSpec& spec);
    void Drop(dmsPassport* element, std::string_view name);
    dmsObjectScalar* size_ = nullptr;
};
