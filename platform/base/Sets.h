// TSet<E, Bits>: a set of the members of a small enumeration, stored as a bit mask of the
// given unsigned type (member ordinal n is bit n), with the usual set operators.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace qvx {

template <typename E, typename Bits> class TSet {
    static_assert(std::is_unsigned_v<Bits>, "a set is stored in an unsigned mask");

public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members) {
        for (E m : members)
            m_bits = static_cast<Bits>(m_bits | Bit(m));
    }
    static constexpr TSet FromMask(Bits bits) {
        TSet s;
        s.m_bits = bits;
        return s;
    }

    constexpr bool Contains(E member) const { return (m_bits & Bit(member)) != 0; }
    constexpr Bits Mask() const { return m_bits; }
    constexpr bool Empty() const { return m_bits == 0; }

    constexpr TSet operator+(TSet other) const {
        return FromMask(static_cast<Bits>(m_bits | other.m_bits));
    }
    constexpr TSet operator-(TSet other) const {
        return FromMask(static_cast<Bits>(m_bits & ~other.m_bits));
    }
    constexpr TSet operator*(TSet other) const {
        return FromMask(static_cast<Bits>(m_bits & other.m_bits));
    }
    constexpr TSet operator+(E member) const { return *this + TSet{member}; }
    constexpr TSet operator-(E member) const { return *this - TSet{member}; }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr Bits Bit(E member) {
        return static_cast<Bits>(Bits{1} << static_cast<unsigned>(member));
    }
    Bits m_bits = 0;
};

} // namespace qvx
