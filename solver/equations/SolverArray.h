// SolverArray: an array of doubles that either owns its values or holds them in a run of a store shared with
// other arrays. The mechanism solver reads the solver rows of all its constraint objects in every pass over
// them; placed one after another in one store, in the order the passes walk them, they are read as one stream
// instead of one small allocation after another. The store lives as long as an array placed in it, so an
// array outlives the solver that placed it. It answers the parts of the std::vector interface the solver uses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class SolverArray {
public:
    SolverArray() = default;
    // A copy owns its values (a moved array is copied too: the store's runs are not handed over).
    SolverArray(const SolverArray& other) : owned_(other.begin(), other.end()) { Own(); }
    SolverArray& operator=(const SolverArray& other)
    {
        if (this != &other) {
            std::vector<double> values(other.begin(), other.end());
            owned_ = std::move(values);
            Own();
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    double* data() { return data_; }
    const double* data() const { return data_; }
    double* begin() { return data_; }
    double* end() { return data_ + size_; }
    const double* begin() const { return data_; }
    const double* end() const { return data_ + size_; }
    double& operator[](std::size_t i) { return data_[i]; }
    const double& operator[](std::size_t i) const { return data_[i]; }

    // n copies of value; an array of another size leaves its store for values of its own.
    void assign(std::size_t n, double value)
    {
        if (n == size_) {
            std::fill(data_, data_ + size_, value);
            return;
        }
        owned_.assign(n, value);
        Own();
    }

    // Moves the values to [at, at + size()) of the store, which the array then keeps alive.
    void Place(const std::shared_ptr<double[]>& store, double* at)
    {
        std::copy(data_, data_ + size_, at);
        store_ = store;
        data_ = at;
        owned_.clear();
        owned_.shrink_to_fit();
    }
    bool Placed() const { return store_ != nullptr; }

private:
    void Own()
    {
        store_.reset();
        data_ = owned_.data();
        size_ = owned_.size();
    }

    std::vector<double> owned_;
    std::shared_ptr<double[]> store_;
    double* data_ = nullptr;
    std::size_t size_ = 0;
};
