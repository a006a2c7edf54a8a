// Field arithmetic modulo p = 2^255 - 19 in sixteen signed 16-bit limbs (a
// product fits int64 with room for the carries), points in extended
// twisted-Edwards coordinates (X, Y, Z, T) with the unified addition that
// also doubles. The curve constants are derived at first use from their
// definitions rather than typed in: d = -121665/121666, sqrt(-1) =
// 2^((p-1)/4), and the base point from its standard encoding (y = 4/5).
#include "updater/Ed25519.h"

#include "updater/Sha512.h"

#include <array>
#include <cstring>

namespace zem::tovens
{
namespace
{
using Fe = std::array<std::int64_t, 16>;
using Bytes32 = std::array<std::uint8_t, 32>;

struct Point
{
    // The affine point is (x / z, y / z), and t must stay x * y / z. addPoints relies on it, so
    // changing x or y alone breaks later additions.
    Fe x, y, z, t;
};

constexpr Fe feZero {};
constexpr Fe feOne { 1 };

// One pass brings each limb but the first into 0..65535 and moves the excess upward; a negative
// limb borrows, so -1 becomes 65535 and takes 1 from the next. The wrap from limb 15 reaches limb
// 0 after that limb was reduced, which is why callers run more than one pass.
void carry (Fe& o) noexcept
{
    for (int i = 0; i < 16; ++i)
    {
        const auto c = o[(size_t) i] >> 16;   // arithmetic shift: floor division
        o[(size_t) i] -= c * 65536;
        if (i < 15)
            o[(size_t) i + 1] += c;
        else
            o[0] += 38 * c;   // 2^256 = 38 (mod p)
    }
}

// Leaves the limbs uncarried, as does sub, where they may also turn negative. mul and pack do the
// carrying, so only a few sums may be chained before one of them.
Fe add (const Fe& a, const Fe& b) noexcept
{
    Fe o;
    for (size_t i = 0; i < 16; ++i)
        o[i] = a[i] + b[i];
    return o;
}

Fe sub (const Fe& a, const Fe& b) noexcept
{
    Fe o;
    for (size_t i = 0; i < 16; ++i)
        o[i] = a[i] - b[i];
    return o;
}

// Column i + j has weight 2^(16(i + j)), so columns 16 to 30 fold onto 0 to 14 with a factor of
// 38, and column 15 has no partner. The second carry takes up what the first wrapped into limb 0.
Fe mul (const Fe& a, const Fe& b) noexcept
{
    std::int64_t t[31] = {};
    for (size_t i = 0; i < 16; ++i)
        for (size_t j = 0; j < 16; ++j)
            t[i + j] += a[i] * b[j];
    for (size_t i = 0; i < 15; ++i)
        t[i] += 38 * t[i + 16];
    Fe o;
    for (size_t i = 0; i < 16; ++i)
        o[i] = t[i];
    carry (o);
    carry (o);
    return o;
}

Fe square (const Fe& a) noexcept { return mul (a, a); }

/** a^e with e given as 32 little-endian bytes. */
Fe power (const Fe& a, const Bytes32& e) noexcept
{
    Fe r = feOne;
    for (int bit = 255; bit >= 0; --bit)
    {
        r = square (r);
        if ((e[(size_t) bit / 8] >> (bit & 7)) & 1)
            r = mul (r, a);
    }
    return r;
}

// Builds exponents of the form 2^n minus a small number, whose middle bytes are all 0xff. For p -
// 2 = 2^255 - 21 the low byte is 0xeb and the high byte 0x7f.
Bytes32 exponentBytes (std::uint8_t low, std::uint8_t high) noexcept
{
    Bytes32 e;
    e.fill (0xff);
    e[0] = low;
    e[31] = high;
    return e;
}

// Inversion by Fermat's little theorem; zero gives zero rather than an error.
Fe invert (const Fe& a) noexcept { return power (a, exponentBytes (0xeb, 0x7f)); }            // a^(p-2)
Fe powP58 (const Fe& a) noexcept { return power (a, exponentBytes (0xfd, 0x0f)); }            // a^((p-5)/8)

Bytes32 pack (const Fe& n) noexcept
{
    Fe t = n;
    carry (t);
    carry (t);
    carry (t);
    // Two conditional subtractions of p leave the canonical value below p.
    for (int pass = 0; pass < 2; ++pass)
    {
        Fe m;
        m[0] = t[0] - 0xffed;
        for (size_t i = 1; i < 15; ++i)
        {
            m[i] = t[i] - 0xffff - ((m[i - 1] >> 16) & 1);
            m[i - 1] &= 0xffff;
        }
        m[15] = t[15] - 0x7fff - ((m[14] >> 16) & 1);
        // A set bit 16 means the subtraction went below zero, so t was already under p and is
        // kept. For p + 1 the first pass leaves 1, and the second borrows and keeps it.
        const bool borrow = ((m[15] >> 16) & 1) != 0;
        m[14] &= 0xffff;
        if (! borrow)
            t = m;
    }
    Bytes32 o;
    for (size_t i = 0; i < 16; ++i)
    {
        o[2 * i] = (std::uint8_t) (t[i] & 0xff);
        o[2 * i + 1] = (std::uint8_t) ((t[i] >> 8) & 0xff);
    }
    return o;
}

Fe unpack (const std::uint8_t* n) noexcept
{
    Fe o;
    for (size_t i = 0; i < 16; ++i)
        o[i] = n[2 * i] + ((std::int64_t) n[2 * i + 1] << 8);
    // Bit 255 holds the sign of x and is no part of y. Values from p to 2^255 - 1 still pass here;
    // decodePoint refuses them.
    o[15] &= 0x7fff;
    return o;
}

// One field value has many limb forms, so equality and parity are decided on the packed bytes.
bool equal (const Fe& a, const Fe& b) noexcept { return pack (a) == pack (b); }
int parity (const Fe& a) noexcept { return pack (a)[0] & 1; }

struct Constants
{
    Fe d, d2, sqrtMinusOne;
    Point base;
};

bool decodePoint (Point& p, const std::uint8_t* encoded, const Constants& k) noexcept;

const Constants& constants() noexcept
{
    static const Constants k = [] {
        Constants c;
        Fe n121666 {};
        n121666[0] = 121666 & 0xffff;
        n121666[1] = 121666 >> 16;
        Fe n121665 {};
        n121665[0] = 121665 & 0xffff;
        n121665[1] = 121665 >> 16;
        c.d = sub (feZero, mul (n121665, invert (n121666)));
        c.d2 = add (c.d, c.d);
        Fe two {};
        two[0] = 2;
        c.sqrtMinusOne = power (two, exponentBytes (0xfb, 0x1f));   // 2^((p-1)/4)
        std::uint8_t baseEncoding[32];
        std::memset (baseEncoding, 0x66, sizeof (baseEncoding));
        baseEncoding[0] = 0x58;
        // Decoding reads d and sqrtMinusOne from c, so both must be set by now. The top byte 0x66
        // has a clear sign bit, which selects the even x.
        decodePoint (c.base, baseEncoding, c);
        return c;
    }();
    return k;
}

Point addPoints (const Point& p, const Point& q, const Constants& k) noexcept
{
    const auto a = mul (sub (p.y, p.x), sub (q.y, q.x));
    const auto b = mul (add (p.y, p.x), add (q.y, q.x));
    const auto c = mul (mul (p.t, q.t), k.d2);
    const auto dd = mul (p.z, q.z);
    const auto d = add (dd, dd);
    const auto e = sub (b, a);
    const auto f = sub (d, c);
    const auto g = add (d, c);
    const auto h = add (b, a);
    // These products keep t = x * y / z, since (e f)(h g) / (g f) = e h. The formula also holds
    // for the neutral element, so scalarMultiply can start from it without a special case.
    return { mul (e, f), mul (h, g), mul (g, f), mul (e, h) };
}

/** [scalar]q for a 256-bit little-endian scalar; variable time (public data only). */
Point scalarMultiply (const Point& q, const std::uint8_t* scalar, const Constants& k) noexcept
{
    Point r { feZero, feOne, feOne, feZero };
    for (int bit = 255; bit >= 0; --bit)
    {
        r = addPoints (r, r, k);
        if ((scalar[bit / 8] >> (bit & 7)) & 1)
            r = addPoints (r, q, k);
    }
    return r;
}

Bytes32 encodePoint (const Point& p) noexcept
{
    const auto zInverse = invert (p.z);
    auto out = pack (mul (p.y, zInverse));
    out[31] ^= (std::uint8_t) (parity (mul (p.x, zInverse)) << 7);
    return out;
}

bool decodePoint (Point& p, const std::uint8_t* encoded, const Constants& k) noexcept
{
    const int sign = encoded[31] >> 7;
    const auto y = unpack (encoded);

    // y must be given below p.
    auto canonical = pack (y);
    // Puts the sign bit back so that the comparison tests y alone. An encoding of y = p packs to
    // 0, differs and is refused.
    canonical[31] |= (std::uint8_t) (sign << 7);
    if (std::memcmp (canonical.data(), encoded, 32) != 0)
        return false;

    // x^2 = u / v with u = y^2 - 1, v = d y^2 + 1; candidate x = u v^3 (u v^7)^((p-5)/8).
    const auto y2 = square (y);
    const auto u = sub (y2, feOne);
    const auto v = add (mul (k.d, y2), feOne);
    const auto v3 = mul (square (v), v);
    const auto v7 = mul (square (v3), v);
    auto x = mul (mul (u, v3), powP58 (mul (u, v7)));

    const auto vx2 = mul (v, square (x));
    if (! equal (vx2, u))
    {
        // When a root exists, v x^2 is u or -u, and multiplying x by sqrt(-1) turns the second
        // case into the first. If neither holds, no curve point has this y.
        if (! equal (vx2, sub (feZero, u)))
            return false;
        x = mul (x, k.sqrtMinusOne);
    }

    // Zero is its own negative, so a set sign bit would be a second encoding of the same point.
    if (equal (x, feZero) && sign == 1)
        return false;
    // p is odd, so a nonzero x and p - x differ in parity and exactly one matches the sign.
    if (parity (x) != sign)
        x = sub (feZero, x);

    p = { x, y, feOne, mul (x, y) };
    return true;
}

// The group order L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::uint8_t groupOrder[32] = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
};

bool isBelowGroupOrder (const std::uint8_t* s) noexcept
{
    for (int i = 31; i >= 0; --i)
    {
        if (s[i] != groupOrder[i])
            return s[i] < groupOrder[i];
    }
    return false;
}

/** x mod L for a 512-bit little-endian x, by shift and subtract (33 bytes of remainder). */
Bytes32 reduceModOrder (const std::uint8_t* x64) noexcept
{
    std::uint8_t r[33] = {};
    for (int bit = 511; bit >= 0; --bit)
    {
        // r = 2r + bit; r stays below 2L < 2^254, so 33 bytes never overflow.
        int carryBit = (x64[bit / 8] >> (bit & 7)) & 1;
        for (int i = 0; i < 33; ++i)
        {
            const int v = (r[i] << 1) | carryBit;
            r[i] = (std::uint8_t) (v & 0xff);
            carryBit = v >> 8;
        }
        // if r >= L: r -= L
        bool geq = r[32] != 0;
        if (! geq)
        {
            geq = true;
            for (int i = 31; i >= 0; --i)
            {
                if (r[i] != groupOrder[i])
                {
                    geq = r[i] > groupOrder[i];
                    break;
                }
            }
        }
        if (geq)
        {
            int borrow = 0;
            for (int i = 0; i < 33; ++i)
            {
                // A negative difference gets 256 back and borrows from the next byte: 5 - 0xed =
                // -232 is stored as 24 with a borrow of 1.
                int v = r[i] - (i < 32 ? groupOrder[i] : 0) - borrow;
                borrow = v < 0 ? 1 : 0;
                r[i] = (std::uint8_t) (v + (borrow << 8));
            }
        }
    }
    Bytes32 out;
    std::memcpy (out.data(), r, 32);
    return out;
}
} // namespace

bool ed25519Verify (const std::uint8_t* signature64, const std::uint8_t* message, std::size_t messageBytes,
                    const std::uint8_t* publicKey32) noexcept
{
    if (signature64 == nullptr || publicKey32 == nullptr || (message == nullptr && messageBytes > 0))
        return false;

    const auto& k = constants();
    const std::uint8_t* r = signature64;
    const std::uint8_t* s = signature64 + 32;
    // S + L would satisfy the same equation as S, so only the reduced scalar is accepted.
    if (! isBelowGroupOrder (s))
        return false;

    Point a;
    if (! decodePoint (a, publicKey32, k))
        return false;

    Sha512 hasher;
    hasher.update (r, 32);
    hasher.update (publicKey32, 32);
    hasher.update (message, messageBytes);
    const auto digest = hasher.finish();
    const auto h = reduceModOrder (digest.data());

    // Negating x and t negates the point, so the sum below is [S]B - [h]A, which equals R for a
    // valid signature.
    const Point minusA { sub (feZero, a.x), a.y, a.z, sub (feZero, a.t) };
    const auto check = addPoints (scalarMultiply (k.base, s, k), scalarMultiply (minusA, h.data(), k), k);
    const auto encoded = encodePoint (check);
    return std::memcmp (encoded.data(), r, 32) == 0;
}

} // namespace zem::tovens
