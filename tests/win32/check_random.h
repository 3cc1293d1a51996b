// The Win32 checks are built with the plugin's ABI, which has no C++
// library: a small generator and an owned byte buffer stand in for <random>
// and <vector>.
#pragma once

#include <cstddef>
#include <cstdint>

class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t operator()() {  // xorshift32
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int Between(int low, int high) { return low + static_cast<int>((*this)() % static_cast<uint32_t>(high - low + 1)); }

private:
    uint32_t state_;
};

class Bytes {
public:
    explicit Bytes(size_t size) : data_(new uint8_t[size]()), size_(size) {}
    Bytes(Bytes&& other) noexcept : data_(other.data_), size_(other.size_) { other.data_ = nullptr; }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { delete[] data_; }
    uint8_t* data() { return data_; }
    size_t size() const { return size_; }
    uint8_t& operator[](size_t i) { return data_[i]; }

private:
    uint8_t* data_;
    size_t size_;
};
