// Open-addressing hash table keyed by a fixed number of force-field type indices; the force
// field keeps its angle and torsion parameters in two of them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace CX
{

template <int N, class Value>
class Hash_table
{
public:
    using Key = std::array<int, N>;

    // What an insertion did: stored the key anew, found it already present, or found no free
    // bucket left.
    enum class Insertion { added, present, full };

    // The capacity is the first listed prime not below n | 1, or n | 1 beyond the list.
    explicit Hash_table(int n)
        : capacity_(capacity_for(n)), keys_(capacity_), values_(capacity_), used_(capacity_, false)
    {
    }

    static int capacity_for(int n)
    {
        static const int primes[] = {7, 11, 13, 101, 211, 307, 401, 503, 701, 1009, 2003, 3001, 4001, 5003};
        const int odd = n | 1;
        for (int p : primes)
            if (p >= odd)
                return p;
        return odd;
    }

    // Sum of the key elements shifted by 8 bits per position, modulo 2^32.
    static std::uint32_t hash(const Key& key)
    {
        std::uint32_t sum = 0;
        for (int i = 0; i < N; ++i)
            sum += static_cast<std::uint32_t>(key[i]) << ((8 * i) % 32);
        return sum;
    }

    int home_bucket(const Key& key) const
    {
        return static_cast<int>(hash(key) % static_cast<std::uint32_t>(capacity_));
    }

    const Value* find(const Key& key) const
    {
        const int bucket = locate(key);
        return bucket >= 0 && used_[bucket] ? &values_[bucket] : nullptr;
    }

    // Stores the value under a new key; a present key keeps its value, which `stored` then
    // points at so that the caller decides how to merge.
    Insertion set(const Key& key, const Value& value, Value** stored = nullptr)
    {
        int probes = 0;
        const int bucket = locate(key, &probes);
        collisions_ += probes;
        if (bucket < 0)
            return Insertion::full;
        if (stored)
            *stored = &values_[bucket];
        if (used_[bucket])
            return Insertion::present;
        keys_[bucket] = key;
        values_[bucket] = value;
        used_[bucket] = true;
        ++count_;
        return Insertion::added;
    }

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int collisions() const { return collisions_; }

private:
    // The bucket that holds the key, or the free bucket where it belongs; -1 when every bucket
    // holds another key. The step capacity - home visits every bucket once for a prime capacity.
    int locate(const Key& key, int* probes = nullptr) const
    {
        const int home = home_bucket(key);
        const int step = home == 0 ? 1 : capacity_ - home;
        int h = home;
        for (int i = 0; i < capacity_; ++i) {
            if (!used_[h] || keys_[h] == key)
                return h;
            if (probes)
                ++*probes;
            h -= step;
            if (h < 0)
                h += capacity_;
        }
        return -1;
    }

    int capacity_;
    int count_ = 0;
    int collisions_ = 0;
    std::vector<Key> keys_;
    std::vector<Value> values_;
    std::vector<bool> used_;
};

} // namespace CX
