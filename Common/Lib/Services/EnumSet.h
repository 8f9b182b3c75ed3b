/*
 * Stores membership of an enumeration with N ordinals as bits in kWords 64-bit words. Ordinal i
 * sits at bit i%64 of word i/64. Every single-member operation goes through Index, which throws
 * std::out_of_range for an ordinal at or above N. The set operators combine the sets word by word.
 * The nested iterator walks ordinals 0 .. N-1 and skips absent ones, so a range-for visits members
 * in ascending order.
 */
#pragma once
// A set over an enumeration with ordinals 0 .. N-1 (Delphi's "set of"), walked in ascending
// ordinal order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

namespace tesk {

template <class E, size_t N>
class TEnumSet {
    // Rounds up to whole words: N = 13 gives one word, N = 64 one, N = 65 two.
    static constexpr size_t kWords = (N + 63) / 64;

public:
    static constexpr size_t kSize = N;

    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> members) {
        for (E m : members) Include(m);
    }
    // The set with bit n standing for ordinal n (bits above N-1 are ignored).
    static constexpr TEnumSet FromBits(uint64_t bits) {
        TEnumSet s;
        // Only the first word is filled from bits. When N is under 64 the mask clears everything
        // from bit N up, so N = 13 keeps bits 0 to 12.
        s.words_[0] = bits & LowMask();
        return s;
    }
    static constexpr TEnumSet All() {
        TEnumSet s;
        // Goes through Include, so the result has exactly the bits 0 .. N-1 set and no bit above N
        // in the last word.
        for (size_t i = 0; i < N; ++i) s.Include(static_cast<E>(i));
        return s;
    }
    // The low 64 ordinals as bits.
    constexpr uint64_t Bits() const { return words_[0]; }

    constexpr bool Contains(E m) const {
        const size_t i = Index(m);
        // Ordinal 70 is bit 6 of word 1.
        return (words_[i / 64] >> (i % 64)) & 1u;
    }
    constexpr TEnumSet& Include(E m) {
        const size_t i = Index(m);
        words_[i / 64] |= uint64_t{1} << (i % 64);
        return *this;
    }
    constexpr TEnumSet& Exclude(E m) {
        const size_t i = Index(m);
        words_[i / 64] &= ~(uint64_t{1} << (i % 64));
        return *this;
    }
    constexpr bool Empty() const {
        for (uint64_t w : words_)
            if (w) return false;
        return true;
    }
    constexpr size_t Count() const {
        size_t n = 0;
        // __builtin_popcountll counts the set bits of each word; bits above N are never set by any
        // operation here, so the count equals the number of members.
        for (uint64_t w : words_) n += static_cast<size_t>(__builtin_popcountll(w));
        return n;
    }

    constexpr TEnumSet operator|(const TEnumSet& o) const {
        TEnumSet r;
        for (size_t i = 0; i < kWords; ++i) r.words_[i] = words_[i] | o.words_[i];
        return r;
    }
    constexpr TEnumSet operator&(const TEnumSet& o) const {
        TEnumSet r;
        for (size_t i = 0; i < kWords; ++i) r.words_[i] = words_[i] & o.words_[i];
        return r;
    }
    constexpr TEnumSet operator-(const TEnumSet& o) const {
        TEnumSet r;
        // Set difference: the members of this set with every member of o cleared.
        for (size_t i = 0; i < kWords; ++i) r.words_[i] = words_[i] & ~o.words_[i];
        return r;
    }
    constexpr TEnumSet operator+(E m) const { return TEnumSet(*this).Include(m); }
    constexpr TEnumSet operator-(E m) const { return TEnumSet(*this).Exclude(m); }
    constexpr TEnumSet& operator|=(const TEnumSet& o) { return *this = *this | o; }
    constexpr TEnumSet& operator+=(E m) { return Include(m); }
    constexpr TEnumSet& operator-=(E m) { return Exclude(m); }
    // Compares the whole word arrays.
    friend constexpr bool operator==(const TEnumSet&, const TEnumSet&) = default;

    // Ascending ordinal order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = E;
        using difference_type = std::ptrdiff_t;
        using pointer = const E*;
        using reference = E;
        constexpr const_iterator() = default;
        // Skip moves the start to the first member, so begin() of an empty set already equals
        // end().
        constexpr const_iterator(const TEnumSet* s, size_t i) : set_(s), i_(i) { Skip(); }
        constexpr E operator*() const { return static_cast<E>(i_); }
        constexpr const_iterator& operator++() {
            ++i_;
            Skip();
            return *this;
        }
        constexpr const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        // Only positions are compared, so iterators are meant to come from the same set; a default
        // iterator sits at N and compares equal to end().
        friend constexpr bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }

    private:
        constexpr void Skip() {
            while (i_ < N && !set_->Contains(static_cast<E>(i_))) ++i_;
        }
        const TEnumSet* set_ = nullptr;
        size_t i_ = N;
    };
    constexpr const_iterator begin() const { return {this, 0}; }
    constexpr const_iterator end() const { return {this, N}; }

private:
    // A shift by 64 or more would be undefined, so from N = 64 on the full mask is taken instead.
    static constexpr uint64_t LowMask() { return N >= 64 ? ~uint64_t{0} : (uint64_t{1} << N) - 1; }
    static constexpr size_t Index(E m) {
        const auto i = static_cast<size_t>(m);
        // In a constant expression, reaching this throw makes the expression fail to compile
        // rather than throw.
        if (i >= N) throw std::out_of_range("enumeration ordinal outside its set");
        return i;
    }
    std::array<uint64_t, kWords> words_{};
};

} // namespace tesk
