// Our SHA-512 and Ed25519 check against libsodium and the published vectors.
#include "updater/Ed25519.h"
#include "updater/Sha512.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using zem::tovens::ed25519Verify;
using zem::tovens::Sha512;

namespace
{
// Turns two digits at a time into a byte, so "af82" gives 0xaf, 0x82 and an empty string gives no
// bytes. A single digit left at the end is ignored, and std::stoi throws if a pair doesn't start
// with a hex digit.
std::vector<std::uint8_t> fromHex (const std::string& hex)
{
    std::vector<std::uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back ((std::uint8_t) std::stoi (hex.substr (i, 2), nullptr, 16));
    return out;
}

std::string toHex (const std::uint8_t* p, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i)
    {
        // High half first: 0xaf gives index 10 and then 15, hence "af".
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

struct SodiumInit
{
    // sodium_init() returns 0 on the first call, 1 if the library was already set up and -1 on
    // failure, so 1 is accepted too.
    SodiumInit() { EXPECT_GE (sodium_init(), 0); }
};
// Built during static initialisation, which puts libsodium's setup ahead of the tests that call
// it.
const SodiumInit sodiumInit;
} // namespace

TEST (Sha512, MatchesPublishedVectors)
{
    struct Case { std::string message, digest; };
    const Case cases[] = {
        { "", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e" },
        { "abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f" },
        { "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
          "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909" },
    };
    // The lengths are 0, 3 and 112 bytes. Padding adds at least one byte and a 16 byte length: 111
    // + 17 = 128 still fits one block, while 112 + 17 = 129 needs a second.
    for (const auto& c : cases)
    {
        const auto d = Sha512::of (c.message.data(), c.message.size());
        EXPECT_EQ (toHex (d.data(), d.size()), c.digest) << "message of " << c.message.size() << " bytes";
    }
}

TEST (Sha512, AgreesWithLibsodiumForEveryLengthAndSplit)
{
    // A fixed seed makes each run use the same data and cuts, so a failure can be repeated.
    std::mt19937 rng (12345);
    std::vector<std::uint8_t> data (1200);
    for (auto& b : data)
        b = (std::uint8_t) rng();

    // Goes up in single steps to 300, which passes the first two block edges, and then in steps of
    // 37 up to 1188.
    for (size_t length = 0; length <= data.size(); length += (length < 300 ? 1 : 37))
    {
        std::uint8_t reference[crypto_hash_sha512_BYTES];
        crypto_hash_sha512 (reference, data.data(), length);

        // Split at a length-dependent point and once more in small pieces: block edges at 112/128 matter.
        const size_t cut = length == 0 ? 0 : (size_t) rng() % length;
        Sha512 hasher;
        // The cut lies between 0 and length - 1, so the first update may be empty and the second
        // is empty only when the length is 0.
        hasher.update (data.data(), cut);
        hasher.update (data.data() + cut, length - cut);
        const auto split = hasher.finish();
        ASSERT_EQ (toHex (split.data(), 64), toHex (reference, 64)) << "length " << length << " cut " << cut;

        // Since 7 doesn't divide 128, pieces cross block edges: the nineteenth covers bytes 126 to
        // 132. The last piece is cut to what remains, and with length 0 finish() runs without any
        // update.
        for (size_t i = 0; i < length; i += 7)
            hasher.update (data.data() + i, std::min<size_t> (7, length - i));
        const auto pieces = hasher.finish();   // the hasher is ready again after finish
        ASSERT_EQ (toHex (pieces.data(), 64), toHex (reference, 64)) << "length " << length;
    }
}

TEST (Ed25519, AcceptsRfc8032VectorsAndTheyMatchLibsodium)
{
    struct Case { std::string seed, publicKey, message, signature; };
    const Case cases[] = {
        { "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
          "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
          "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b" },
        { "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
          "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
          "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00" },
        { "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
          "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
          "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a" },
    };
    for (const auto& c : cases)
    {
        const auto seed = fromHex (c.seed), key = fromHex (c.publicKey), msg = fromHex (c.message),
                   sig = fromHex (c.signature);

        // The vectors themselves, recomputed by libsodium from the seed.
        std::uint8_t pk[32], sk[64], refSig[64];
        crypto_sign_seed_keypair (pk, sk, seed.data());
        // Ed25519 signing is deterministic: the same seed and message give the same 64 bytes, so
        // the signature can be compared with the vector directly.
        crypto_sign_detached (refSig, nullptr, msg.data(), msg.size(), sk);
        EXPECT_EQ (toHex (pk, 32), c.publicKey);
        EXPECT_EQ (toHex (refSig, 64), c.signature);

        EXPECT_TRUE (ed25519Verify (sig.data(), msg.data(), msg.size(), key.data()));
        auto bad = sig;
        // Byte 10 belongs to R, the first 32 bytes of the signature. The copy leaves the valid
        // signature untouched.
        bad[10] ^= 0x01;
        EXPECT_FALSE (ed25519Verify (bad.data(), msg.data(), msg.size(), key.data()));
    }
}

TEST (Ed25519, AgreesWithLibsodiumOnSignedAndTamperedMessages)
{
    std::mt19937 rng (777);
    for (int round = 0; round < 150; ++round)
    {
        std::uint8_t seed[32], pk[32], sk[64], sig[64];
        for (auto& b : seed)
            b = (std::uint8_t) rng();
        crypto_sign_seed_keypair (pk, sk, seed);
        // Lengths run from 0 to 299, so an empty message can occur and is handled separately
        // below.
        std::vector<std::uint8_t> msg ((size_t) rng() % 300);
        for (auto& b : msg)
            b = (std::uint8_t) rng();
        crypto_sign_detached (sig, nullptr, msg.data(), msg.size(), sk);
        // The untouched signature has to pass first; otherwise a verifier that refuses everything
        // would satisfy the checks below.
        ASSERT_TRUE (ed25519Verify (sig, msg.data(), msg.size(), pk)) << "round " << round;

        // One flipped bit in the signature, the key or the message: both libraries must refuse.
        std::uint8_t badSig[64], badKey[32];
        std::memcpy (badSig, sig, 64);
        std::memcpy (badKey, pk, 32);
        auto badMsg = msg;
        // The 150 rounds are shared evenly, 50 each for signature, key and message. The mask 1 <<
        // 0..7 is never zero, so the XOR always changes something. An empty message has no bit to
        // flip and gets a zero byte appended instead.
        const int where = round % 3;
        if (where == 0)
            badSig[rng() % 64] ^= (std::uint8_t) (1u << (rng() % 8));
        else if (where == 1)
            badKey[rng() % 32] ^= (std::uint8_t) (1u << (rng() % 8));
        else if (! badMsg.empty())
            badMsg[rng() % badMsg.size()] ^= (std::uint8_t) (1u << (rng() % 8));
        else
            badMsg.push_back (0);

        // libsodium returns 0 for a valid signature and -1 for a refused one, hence the
        // comparison.
        const bool sodiumAccepts = crypto_sign_verify_detached (badSig, badMsg.data(), badMsg.size(), badKey) == 0;
        EXPECT_FALSE (sodiumAccepts);
        EXPECT_FALSE (ed25519Verify (badSig, badMsg.data(), badMsg.size(), badKey)) << "round " << round;
    }
}

TEST (Ed25519, RefusesMalleableScalarAndUndecodableKeys)
{
    // Key and signature of the first vector above, whose message is empty. That is why the checks
    // below pass a null message with length 0.
    const auto key = fromHex ("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const auto sig = fromHex ("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");

    // S + L describes the same point equation but is not the canonical scalar.
    const auto order = fromHex ("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    auto malleable = sig;
    int carry = 0;
    // S fills bytes 32 to 63 with its lowest byte first, so the addition runs upwards. The first
    // step is 0x5f + 0xed = 0x14c: 0x4c is stored and 1 is carried.
    for (size_t i = 0; i < 32; ++i)
    {
        const int v = malleable[32 + i] + order[i] + carry;
        malleable[32 + i] = (std::uint8_t) v;
        carry = v >> 8;
    }
    // S is below L and L is just above 2^252, so the sum fits in 32 bytes. A carry left over would
    // mean that the value stored isn't S + L.
    ASSERT_EQ (carry, 0);
    EXPECT_NE (crypto_sign_verify_detached (malleable.data(), nullptr, 0, key.data()), 0);
    EXPECT_FALSE (ed25519Verify (malleable.data(), nullptr, 0, key.data()));

    // y = p (not below p) and a y with no x on the curve.
    auto notCanonical = fromHex ("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
    // Read from the lowest byte, the key is 2^255 - 19, which is p itself. The top bit of the last
    // byte, the sign of x, is clear.
    EXPECT_FALSE (ed25519Verify (sig.data(), nullptr, 0, notCanonical.data()));
    // y = 2 has no x on the curve.
    std::vector<std::uint8_t> two (32, 0);
    // The encoding is little-endian, so the value 2 goes into the first byte.
    two[0] = 2;
    EXPECT_FALSE (ed25519Verify (sig.data(), nullptr, 0, two.data()));
    // A missing signature must be answered with a refusal, not a read through the null pointer.
    EXPECT_FALSE (ed25519Verify (nullptr, nullptr, 0, key.data()));
}
